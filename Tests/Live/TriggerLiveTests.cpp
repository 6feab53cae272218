#include "LiveSupport.hpp"

#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/RuntimeHotkeyTap.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11GlobalMouseMonitor.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Platform/ModifierMap.hpp"
#include "Support/RecordingLurelPanel.hpp"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessarune;
using namespace tessarune::live;
using Call = test::RecordingLurelPanel::Call;

namespace {

constexpr std::uint16_t space = 49;
constexpr std::uint16_t jKey = 38;
constexpr std::uint64_t commandShift = 0x120000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t command = 0x100000;

// The registry over the live grab table and mouse monitor, with a focused window of "the
// application in front" that records the keys it receives.
class TriggerLiveTest : public ::testing::Test {
protected:
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    KeyGrabTable table{connection};
    X11GlobalMouseMonitor mouse{connection};
    XTestKeyEventPoster poster{connection};
    test::RecordingLurelPanel panel;
    std::optional<QString> frontmost = QStringLiteral("org.example.Front");
    TriggerRegistry registry{panel, TriggerSources{&table, &mouse, nullptr, [this] { return frontmost; }}};
    Menu menu{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main")};
    std::unique_ptr<MenusController> controller;
    KeyRecorder front;

    void bind(std::vector<Trigger> triggers) {
        menu.triggers = std::move(triggers);
        controller = MenusController::preview({}, {menu});
        registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
        registry.rebind({menu});
    }
    static Trigger hotkey(std::uint16_t key, std::uint64_t modifiers, OperationMode mode = OperationMode::click) {
        return Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(key, modifiers)), mode);
    }
};

bool otherClientGrabs(OtherClient& other, std::uint16_t macKey, std::uint64_t modifiers) {
    xcb_generic_error_t* error = xcb_request_check(
        other.xcb(), xcb_grab_key_checked(other.xcb(), 0, other.root(), ModifierMap::xMask(modifiers),
                                          *KeyCodeMap::xKeycode(macKey), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool granted = error == nullptr;
    free(error);
    return granted;
}

} // namespace

TEST_F(TriggerLiveTest, AGrabbedCombinationNeverReachesTheWindowAndAnUngrabbedOneDoes) {
    ASSERT_TRUE(showFocused(front));
    bind({hotkey(space, commandShift)});
    ASSERT_TRUE(registry.isHotkeyTapRunning());

    ASSERT_TRUE(poster.post(space, commandShift));
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    ASSERT_TRUE(poster.post(jKey, option));
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_J, true) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);
    EXPECT_EQ(front.count(Qt::Key_Space, false), 0);
}

TEST_F(TriggerLiveTest, AnExcludedApplicationReceivesItsKey) {
    ASSERT_TRUE(showFocused(front));
    bind({hotkey(space, commandShift)});
    registry.excludedAppKeys = {*frontmost};

    ASSERT_TRUE(poster.post(space, commandShift));
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_Space, false) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 1);
    const auto spaceKey = std::find_if(front.keys.begin(), front.keys.end(),
                                       [](const KeyRecorder::Key& key) { return key.key == Qt::Key_Space; });
    ASSERT_NE(spaceKey, front.keys.end());
    EXPECT_EQ(spaceKey->modifiers, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel.count(Call::showMenu), 0);

    // Another application in front: the ring takes the key again.
    frontmost = QStringLiteral("org.example.Other");
    ASSERT_TRUE(poster.post(space, commandShift));
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 1);
}

TEST_F(TriggerLiveTest, AHeldKeyRepeatsAsPressesAndEndsWithOneRelease) {
    ASSERT_TRUE(table.hasDetectableAutoRepeat());
    ASSERT_TRUE(showFocused(front));
    RuntimeHotkeyTap tap(table);
    int downs = 0;
    int ups = 0;
    ASSERT_TRUE(tap.start([&](std::uint16_t, std::uint64_t, bool down) {
        ++(down ? downs : ups);
        return true;
    }));
    ASSERT_EQ(tap.setCombinations({KeyCombo(jKey, option)}), 1u);

    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(58);
    const xcb_keycode_t key = *KeyCodeMap::xKeycode(jKey);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    keyboard.fakeKey(XCB_KEY_PRESS, key);
    // The server's repeat delay is 660 ms by default.
    const bool repeated = waitUntil([&] { return downs >= 3; }, 3000);
    keyboard.fakeKey(XCB_KEY_RELEASE, key);
    keyboard.fakeKey(XCB_KEY_RELEASE, alt);
    ASSERT_TRUE(repeated);
    ASSERT_TRUE(waitUntil([&] { return ups == 1; }));
    pump(100); // proves that no second release comes
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(front.count(Qt::Key_J, true), 0);
    EXPECT_EQ(front.count(Qt::Key_J, false), 0);
}

TEST_F(TriggerLiveTest, AFailingHandlerNeverLeavesTheKeyboardFrozen) {
    ASSERT_TRUE(showFocused(front));
    RuntimeHotkeyTap tap(table);
    int calls = 0;
    ASSERT_TRUE(tap.start([&](std::uint16_t, std::uint64_t, bool) -> bool {
        ++calls;
        throw std::runtime_error("broken handler");
    }));
    tap.setCombinations({KeyCombo(space, commandShift)});
    ASSERT_TRUE(poster.post(space, commandShift));
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
    ASSERT_TRUE(poster.post(jKey, 0));
    EXPECT_TRUE(waitUntil([&] { return front.count(Qt::Key_J, true) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);
}

TEST_F(TriggerLiveTest, ACombinationAnotherApplicationHoldsIsReportedAndTheRestWorks) {
    OtherClient other;
    ASSERT_TRUE(otherClientGrabs(other, space, commandShift));
    ASSERT_TRUE(showFocused(front));
    bind({hotkey(space, commandShift), hotkey(jKey, option)});
    EXPECT_TRUE(connection->isAvailable());
    EXPECT_FALSE(table.isGrabbed(space, commandShift));
    ASSERT_TRUE(table.isGrabbed(jKey, option));

    ASSERT_TRUE(poster.post(jKey, option));
    EXPECT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    xcb_ungrab_key(other.xcb(), XCB_GRAB_ANY, other.root(), XCB_MOD_MASK_ANY);
    other.sync();
    // The next rebind takes the freed combination.
    registry.rebind({menu});
    EXPECT_TRUE(table.isGrabbed(space, commandShift));
}

namespace {

class ButtonRecorder : public QWidget {
public:
    std::vector<Qt::MouseButton> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->button()); }
};

} // namespace

TEST_F(TriggerLiveTest, ARawButtonWithModifiersFiresAndStillReachesTheWindowUnderIt) {
    ButtonRecorder target;
    target.resize(200, 200);
    ASSERT_TRUE(showFocused(target));
    bind({Trigger(QUuid::createUuid(), TriggerKind::mouse(2, command), OperationMode::releaseOrClick)});
    ASSERT_EQ(registry.mouseBindingCount(), 1u);

    OtherClient input;
    const QPoint centre = target.mapToGlobal(QPoint(100, 100));
    xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), std::int16_t(centre.x()),
                        std::int16_t(centre.y()), 0);
    input.sync();
    ASSERT_TRUE(waitUntil([&] { return target.underMouse(); }));
    // Command is the Ctrl key (the window manager keeps Alt with the middle button for itself).
    const xcb_keycode_t ctrl = *KeyCodeMap::xKeycode(55);

    // Without the modifier the button opens nothing.
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
    ASSERT_TRUE(waitUntil([&] { return target.presses.size() == 1; }));
    pump(100); // proves that the button alone opens nothing
    EXPECT_EQ(panel.count(Call::showMenu), 0);

    // The modifiers are read when the event is handled, so Ctrl stays down until then.
    input.fakeKey(XCB_KEY_PRESS, ctrl);
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
    const bool opened = waitUntil([&] { return panel.count(Call::showMenu) >= 1; });
    input.fakeKey(XCB_KEY_RELEASE, ctrl);
    ASSERT_TRUE(opened);
    // One click fires once (the monitor sees each press once, not once per input device).
    pump(100); // proves that no second opening comes
    EXPECT_EQ(panel.count(Call::showMenu), 1);
    EXPECT_EQ(panel.count(Call::hideImmediately), 0);
    EXPECT_TRUE(panel.shownMenus.back().releaseUsesMouseUp);
    EXPECT_TRUE(waitUntil([&] { return target.presses.size() == 2; }));
    EXPECT_EQ(target.presses.back(), Qt::MiddleButton);
}

// The older named hotkey and a menu trigger on one combination: the trigger gets the key, the older
// hotkey waits, and has it again (still grabbed on the display) once the trigger is gone.
TEST_F(TriggerLiveTest, TheOlderRingHotkeyWaitsWhileATriggerHoldsItsCombination) {
    ASSERT_TRUE(showFocused(front));
    int oldPresses = 0;
    ASSERT_TRUE(table.grab(space, commandShift, nullptr, [&](KeyGrabEvent event) {
        oldPresses += event == KeyGrabEvent::press ? 1 : 0;
    }));
    bind({hotkey(space, commandShift)});
    ASSERT_TRUE(poster.post(space, commandShift));
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    EXPECT_EQ(oldPresses, 0);

    registry.rebind({});
    EXPECT_TRUE(table.isGrabbed(space, commandShift));
    ASSERT_TRUE(poster.post(space, commandShift));
    EXPECT_TRUE(waitUntil([&] { return oldPresses == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);
}
