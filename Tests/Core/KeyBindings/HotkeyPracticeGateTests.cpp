/*
 * Exercises a gate that, while open, takes key events matching one combination, passes them to a
 * handler and answers true; otherwise notice answers false. The object that opened the gate is its
 * owner: a close from another object has no effect, and destroying the owner closes it too.
 */
#include "Core/KeyBindings/HotkeyPracticeGate.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessarune;

namespace {
constexpr std::uint64_t commandShift = 0x120000;
} // namespace

TEST(HotkeyPracticeGateTest, OnlyTheExactCombinationCountsWhileAPracticeHoldsTheGate) {
    HotkeyPracticeGate gate;
    EXPECT_FALSE(gate.notice(49, commandShift)) << "closed: the ring opens as usual";

    QObject practice;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> received;
    gate.open(&practice, 49, commandShift, [&](std::uint16_t key, std::uint64_t flags) { received.emplace_back(key, flags); });
    ASSERT_TRUE(gate.isOpen());

    struct Case {
        std::uint16_t key;
        std::uint64_t flags;
        bool counted;
    };
    const Case cases[] = {
        {49, commandShift, true},
        {49, commandShift | 0x100, true},       // device-dependent bits do not count
        {49, commandShift | 0x10000, false},    // Caps Lock on
        {49, commandShift | 0x80000, false},    // an extra Option
        {49, 0x100000, false},                  // Command alone
        {0, commandShift, false},               // another key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gate.notice(c.key, c.flags), c.counted) << c.key << " " << std::hex << c.flags;
    }
    // The first two cases got through: 0x120100 differs from 0x120000 only in an ignored bit,
    // while 0x130000 adds Caps Lock and is turned away.
    EXPECT_EQ(received.size(), 2u);
}

TEST(HotkeyPracticeGateTest, TheGateClosesForItsOwnerOnlyAndWhenTheOwnerGoes) {
    HotkeyPracticeGate gate;
    auto first = std::make_unique<QObject>();
    QObject second;
    int calls = 0;
    gate.open(first.get(), 49, commandShift, [&](auto, auto) { ++calls; });
    gate.close(&second);
    EXPECT_TRUE(gate.isOpen()) << "another owner cannot close it";

    // The gate was still open a moment ago, so the deletion alone has to close it, without a call
    // to close.
    first.reset();
    EXPECT_FALSE(gate.isOpen());
    EXPECT_FALSE(gate.notice(49, commandShift));

    // A handler that closes the gate while it runs (the practice page goes away) is safe.
    gate.open(&second, 49, commandShift, [&](auto, auto) {
        ++calls;
        gate.close(&second);
    });
    EXPECT_TRUE(gate.notice(49, commandShift));
    EXPECT_FALSE(gate.isOpen());
    // Only the second handler counted; the notice after the first owner's deletion reached
    // nothing.
    EXPECT_EQ(calls, 1);
}
