/*
 * Checks the modifier arithmetic of KeyGrabTable without an X connection, then the grab rules of
 * FakeKeyGrabs. An X key grab matches one exact modifier state, so lockVariants() spreads a
 * combination over the lock states before grabbing, and combinationModifiers() strips those locks
 * from an event's state to find the combination again. Both take the mask of locking modifiers as
 * their second argument.
 */
#include "Platform/Linux/KeyGrabTable.hpp"

#include "Platform/Fake/FakeKeyGrabs.hpp"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace tessarune;

TEST(KeyGrabTableTest, EachCombinationIsGrabbedWithTheLockAndNumLockVariants) {
    using V = std::vector<std::uint16_t>;
    const std::uint16_t lock = XCB_MOD_MASK_LOCK;
    const std::uint16_t numLock = XCB_MOD_MASK_2;
    const std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    // With Shift 1, Lock 2, Control 4 and Mod2 16, the combination 5 becomes 5, 7, 21 and 23. The
    // comparison fixes this order as well.
    EXPECT_EQ(KeyGrabTable::lockVariants(ctrlShift, numLock),
              (V{ctrlShift, std::uint16_t(ctrlShift | lock), std::uint16_t(ctrlShift | numLock),
                 std::uint16_t(ctrlShift | lock | numLock)}));
    EXPECT_EQ(KeyGrabTable::lockVariants(0, numLock), (V{0, lock, numLock, std::uint16_t(lock | numLock)}));
    // No NumLock key in the keymap: just the combination and its Lock variant.
    EXPECT_EQ(KeyGrabTable::lockVariants(ctrlShift, 0), (V{ctrlShift, std::uint16_t(ctrlShift | lock)}));
    // NumLock on Mod2 and ScrollLock on Mod3: every mix of the three locks.
    const std::uint16_t scrollLock = XCB_MOD_MASK_3;
    const V all = KeyGrabTable::lockVariants(ctrlShift, numLock | scrollLock);
    // Each lock doubles the count: Lock, NumLock and ScrollLock give 2 * 2 * 2 = 8. Only
    // membership is checked below, not order.
    EXPECT_EQ(all.size(), 8u);
    for (const std::uint16_t extra : {std::uint16_t(0), std::uint16_t(lock | scrollLock), std::uint16_t(numLock | scrollLock),
                                      std::uint16_t(lock | numLock | scrollLock)}) {
        EXPECT_NE(std::find(all.begin(), all.end(), std::uint16_t(ctrlShift | extra)), all.end()) << extra;
    }
}

// If a bit used in combinations counted as a lock, it would be stripped from events, and
// combinations with and without it could no longer be told apart.
TEST(KeyGrabTableTest, LockingModifiersNeverIncludeABitCombinationsAreMadeOf) {
    // NumLock on Mod2, ScrollLock on Mod3, Mode_switch on Mod5.
    EXPECT_EQ(KeyGrabTable::lockingModifiers(XCB_MOD_MASK_2, XCB_MOD_MASK_3, XCB_MOD_MASK_5),
              XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_5);
    // A keymap that puts one of them on Mod1 or Mod4 (Option, Control) or on Lock: that bit stays
    // part of combinations.
    EXPECT_EQ(KeyGrabTable::lockingModifiers(XCB_MOD_MASK_2, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK, XCB_MOD_MASK_4),
              XCB_MOD_MASK_2);
    EXPECT_EQ(KeyGrabTable::lockingModifiers(0, 0, 0), 0);
}

TEST(KeyGrabTableTest, EventStatesMatchWithoutLocksAndButtons) {
    const std::uint16_t numLock = XCB_MOD_MASK_2;
    const std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    // Held mouse buttons share the state field with the modifiers: 5 + 2 + 16 + 256 = 279 comes
    // back as 5.
    EXPECT_EQ(KeyGrabTable::combinationModifiers(ctrlShift | XCB_MOD_MASK_LOCK | numLock | XCB_BUTTON_MASK_1, numLock),
              ctrlShift);
    EXPECT_EQ(KeyGrabTable::combinationModifiers(XCB_MOD_MASK_1 | XCB_MOD_MASK_4, numLock),
              XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
}

TEST(FakeKeyGrabsTest, FollowsTheLiveTableRules) {
    FakeKeyGrabs grabs;
    grabs.takenElsewhere = {{11, 0x100000}};
    std::vector<KeyGrabEvent> events;
    auto context = std::make_unique<QObject>();

    const auto first = grabs.grab(49, 0x120000, context.get(), [&](KeyGrabEvent event) { events.push_back(event); });
    ASSERT_TRUE(first);
    // Bits beyond the four modifiers do not make another combination.
    EXPECT_EQ(grabs.grab(49, 0x120000 | 0x10000, nullptr, {}).refusal, KeyGrabRefusal::alreadyGrabbed);
    EXPECT_EQ(grabs.grab(11, 0x100000, nullptr, {}).refusal, KeyGrabRefusal::grabbedByAnotherClient);
    EXPECT_EQ(grabs.grab(0xffff, 0, nullptr, {}).refusal, KeyGrabRefusal::unsupportedCombination);

    EXPECT_TRUE(grabs.fire(49, 0x120000, KeyGrabEvent::press));
    EXPECT_EQ(events, std::vector<KeyGrabEvent>{KeyGrabEvent::press});
    // Destroying the context object ends its grab, so the same combination can be grabbed again
    // below, this time with no context and an empty callback.
    context.reset();
    EXPECT_FALSE(grabs.isGrabbed(49, 0x120000));
    EXPECT_TRUE(grabs.grab(49, 0x120000, nullptr, {}));
}

TEST(KeyGrabHoldRule, APressContinuesAHoldOnlyWithinTheRepeatTiming) {
    struct Case {
        std::uint32_t sinceLast;
        bool repeats;
        bool continues;
    };
    // With 660 and 40 as the repeat timing, 800 still continues the hold although 660 + 40 is 700,
    // so there is some slack; 811 is past it. A key that does not repeat never continues a hold
    // here, even after 30. The last value is an unsigned difference of -16, a time that went
    // backwards, and it counts as a very long gap.
    for (const Case& c : {Case{30, true, true}, Case{660, true, true}, Case{800, true, true},
                          Case{811, true, false}, Case{5000, true, false}, Case{30, false, false},
                          Case{0xfffffff0u, true, false}}) {
        EXPECT_EQ(KeyGrabTable::continuesHold(c.sinceLast, c.repeats, 660, 40), c.continues) << c.sinceLast;
    }
}
