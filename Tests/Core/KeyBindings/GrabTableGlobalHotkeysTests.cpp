/*
 * Drives the hotkey facility over a fake grab table: tests register handlers, switch names on and
 * off, then fire key events into the table and look at what ran. A combination is grabbed only
 * while its name is enabled and has a handler. Recorded handlers append to one shared list, which
 * shows their order and number. A combination chosen by the user is stored in a settings suite of
 * its own and so outlives the facility object.
 */
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"

#include "Utilities/JsonReader.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Support/MacKeyCodes.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;

namespace {

using namespace test::macKeys;
// The Command bit 0x100000 and the Shift bit 0x20000 together; the facility's log text shows the
// same pair as Ctrl+Shift.
constexpr std::uint64_t commandShift = 0x120000;
constexpr std::uint64_t option = 0x80000;

class GrabTableGlobalHotkeysTest : public ::testing::Test {
protected:
    FakeKeyGrabs grabs;
    // Held by pointer so that a test can destroy the facility and still inspect the table. It is
    // declared after grabs and therefore destroyed before the table it works on.
    std::unique_ptr<GrabTableGlobalHotkeys> hotkeys = std::make_unique<GrabTableGlobalHotkeys>(grabs);
    GlobalHotkeyName ring{QStringLiteral("ring"), KeyCombo(macSpace, commandShift)};
    GlobalHotkeyName other{QStringLiteral("other"), KeyCombo(macJ, option)};
    std::vector<QString> calls;

    // The handler captures the fixture, so it must not run after the test object is gone.
    GlobalHotkeys::Handler record(const QString& label) {
        return [this, label] { calls.push_back(label); };
    }
    bool ringGrabbed() const { return grabs.isGrabbed(macSpace, commandShift); }
};

} // namespace

TEST_F(GrabTableGlobalHotkeysTest, ANameHoldsItsGrabExactlyWhileEnabledWithAHandler) {
    EXPECT_TRUE(hotkeys->isEnabled(ring)) << "a name never mentioned is enabled";
    hotkeys->enable({ring});
    EXPECT_FALSE(ringGrabbed()) << "no handler yet";

    hotkeys->onKeyDown(ring, record(QStringLiteral("first")));
    hotkeys->onKeyDown(ring, record(QStringLiteral("second")));
    hotkeys->onKeyDown(other, record(QStringLiteral("other")));
    ASSERT_TRUE(ringGrabbed());

    // Presses run the name's handlers in order; repeats and releases run nothing.
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    // The answer tells whether the combination is grabbed, not whether a handler ran: repeat and
    // release return true too, yet calls stays at two entries.
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::repeat));
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::release));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));

    hotkeys->disable({ring});
    EXPECT_FALSE(hotkeys->isEnabled(ring));
    EXPECT_TRUE(hotkeys->isEnabled(other));
    EXPECT_FALSE(ringGrabbed());
    EXPECT_FALSE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_TRUE(grabs.isGrabbed(macJ, option)) << "other names keep theirs";

    // Handlers registered while disabled wait for the name to be enabled.
    hotkeys->onKeyDown(ring, record(QStringLiteral("third")));
    EXPECT_FALSE(ringGrabbed());
    // Disabling gave up the grab but kept the first two handlers, so the next press runs all three
    // in the order of registration.
    hotkeys->enable({ring});
    calls.clear();
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));

    hotkeys->removeAllHandlers();
    EXPECT_TRUE(grabs.grabbed().empty());
    // Both names are enabled here but have lost their handlers, and enabling alone takes no grab.
    hotkeys->enable({ring, other});
    EXPECT_TRUE(grabs.grabbed().empty());

    // Still enabled: a new handler takes the grab again; the end of the facility gives it back.
    hotkeys->onKeyDown(ring, record(QStringLiteral("again")));
    EXPECT_TRUE(ringGrabbed());
    hotkeys.reset();
    EXPECT_TRUE(grabs.grabbed().empty());
}

TEST_F(GrabTableGlobalHotkeysTest, AHandlerThatRemovesAllHandlersDoesNotCutThePressShort) {
    hotkeys->onKeyDown(ring, [this] {
        calls.push_back(QStringLiteral("remover"));
        // This removes the handler now running and the one still due. The press already under way
        // must still reach the second one, while the grab is gone by the time fire returns.
        hotkeys->removeAllHandlers();
    });
    hotkeys->onKeyDown(ring, record(QStringLiteral("after")));
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("remover"), QStringLiteral("after")}));
    EXPECT_FALSE(ringGrabbed());
}

TEST_F(GrabTableGlobalHotkeysTest, ARefusedCombinationLeavesTheNameWithoutAGrabAndIsLogged) {
    struct Case {
        const char* label;
        std::function<void(FakeKeyGrabs&)> refuse;
        std::function<void(FakeKeyGrabs&)> allow;
        QString logged;
    };
    // Set by the second case's refuse step and read by its allow step, which has to release the
    // very grab it took. Both lambdas refer to this variable, so it must outlive the table of
    // cases.
    KeyGrabId held = 0;
    const std::vector<Case> cases{
        {"another application", [](FakeKeyGrabs& g) { g.takenElsewhere.push_back({macSpace, commandShift}); },
         [](FakeKeyGrabs& g) { g.takenElsewhere.clear(); }, QStringLiteral("held by another application")},
        {"another part of the program",
         [&](FakeKeyGrabs& g) { held = g.grab(macSpace, commandShift, nullptr, {}).id; },
         [&](FakeKeyGrabs& g) { g.ungrab(held); }, QStringLiteral("held by another part of the program")},
        {"no display", [](FakeKeyGrabs& g) { g.available = false; }, [](FakeKeyGrabs& g) { g.available = true; },
         QStringLiteral("no key grabs available")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has its own table and facility, so a refusal arranged for one cannot reach the
        // next.
        FakeKeyGrabs table;
        GrabTableGlobalHotkeys facility(table);
        // The refusal must be in place before onKeyDown, because registering a handler for an
        // enabled name is what attempts the grab.
        c.refuse(table);
        LogCapture log;
        facility.onKeyDown(ring, record(QStringLiteral("ring")));
        EXPECT_EQ(log.count(QStringLiteral("Global hotkey ring: Ctrl+Shift+Space not grabbed, ") + c.logged, QStringLiteral("app")), 1);

        // Nothing of the facility answers the combination; the next change of the name tries again.
        calls.clear();
        // The result is ignored on purpose: in the second case another holder's grab is in the
        // table. What counts is that no handler of the facility ran.
        table.fire(macSpace, commandShift, KeyGrabEvent::press);
        EXPECT_TRUE(calls.empty());
        c.allow(table);
        // The name was enabled all along; repeating it is merely the change that makes the
        // facility try again.
        facility.enable({ring});
        EXPECT_TRUE(table.fire(macSpace, commandShift, KeyGrabEvent::press));
        EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("ring")}));
    }
}

TEST_F(GrabTableGlobalHotkeysTest, TheUsersCombinationIsKeptInTheFacilitysOwnSuiteAndMovesTheGrab) {
    EXPECT_EQ(hotkeys->combination(ring), KeyCombo(macSpace, commandShift));
    hotkeys->onKeyDown(ring, record(QStringLiteral("ring")));

    hotkeys->setCombination(ring, KeyCombo(macJ, option));
    EXPECT_FALSE(ringGrabbed());
    EXPECT_TRUE(grabs.fire(macJ, option, KeyGrabEvent::press));
    EXPECT_EQ(calls.size(), 1u);

    // Kept across launches, apart from the standard suite.
    EXPECT_EQ(GrabTableGlobalHotkeys(grabs).combination(ring), KeyCombo(macJ, option));
    // The entry is keyed by the name's text, so the same key is looked up in both suites.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("ring")));
    EXPECT_TRUE(UserDefaults(QLatin1String(GrabTableGlobalHotkeys::suiteName)).contains(QStringLiteral("ring")));

    // Absent goes back to the default.
    hotkeys->setCombination(ring, std::nullopt);
    EXPECT_EQ(hotkeys->combination(ring), KeyCombo(macSpace, commandShift));
    EXPECT_TRUE(ringGrabbed());
    EXPECT_FALSE(grabs.isGrabbed(macJ, option));
}

TEST_F(GrabTableGlobalHotkeysTest, AnUnreadableStoredCombinationFallsBackToTheDefault) {
    // A bare string cannot be read as a combination. It is written before the handler is
    // registered, so that registration meets it when it works out what to grab.
    UserDefaults(QLatin1String(GrabTableGlobalHotkeys::suiteName)).set(QStringLiteral("ring"), JsonValue("Space"));
    LogCapture log;
    hotkeys->onKeyDown(ring, record(QStringLiteral("ring")));
    EXPECT_TRUE(ringGrabbed());
    EXPECT_EQ(log.countContaining(QStringLiteral("Global hotkey ring: unreadable stored combination")), 1);
}
