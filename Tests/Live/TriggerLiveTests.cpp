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
#include "Support/FakeBrowserSiteReader.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/RecordingLurelPanel.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessarune;
using namespace tessarune::live;
using Call = test::RecordingLurelPanel::Call;

namespace {

using namespace test::macKeys;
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
    test::NoFrontmostMenus noMenus;
    TriggerRegistry registry{panel,
                             TriggerSources{&table, &mouse, nullptr,
                                            [this] { return FrontmostApp{frontmost, std::nullopt}; }},
                             noMenus.resolver()};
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
    bind({hotkey(macSpace, commandShift)});
    ASSERT_TRUE(registry.isHotkeyTapRunning());

    ASSERT_TRUE(poster.post(macSpace, commandShift));
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    ASSERT_TRUE(poster.post(macJ, option));
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_J, true) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);
    EXPECT_EQ(front.count(Qt::Key_Space, false), 0);
}

// The excluded application holds its key down: it gets the press, the repeats and the release, as
// if the program were not running.
TEST_F(TriggerLiveTest, AnExcludedApplicationReceivesItsKeyItsRepeatsAndItsRelease) {
    ASSERT_TRUE(showFocused(front));
    bind({hotkey(macJ, option)});
    registry.setExcludedAppKeys({*frontmost});
    EXPECT_FALSE(table.isGrabbed(macJ, option));

    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(macOption);
    const xcb_keycode_t key = *KeyCodeMap::xKeycode(macJ);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    keyboard.fakeKey(XCB_KEY_PRESS, key);
    // The server's repeat delay is 660 ms by default.
    const bool repeated = waitUntil([&] { return front.count(Qt::Key_J, true) >= 3; });
    keyboard.fakeKey(XCB_KEY_RELEASE, key);
    keyboard.fakeKey(XCB_KEY_RELEASE, alt);
    EXPECT_TRUE(repeated);
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_J, false) >= 1; }));
    const auto first = std::find_if(front.keys.begin(), front.keys.end(),
                                    [](const KeyRecorder::Key& k) { return k.key == Qt::Key_J; });
    EXPECT_EQ(first->modifiers, Qt::AltModifier);
    EXPECT_EQ(panel.count(Call::showMenu), 0);

    // Another application in front: the ring takes the key again.
    frontmost = QStringLiteral("org.example.Other");
    registry.frontmostChanged();
    EXPECT_TRUE(table.isGrabbed(macJ, option));
    const int presses = front.count(Qt::Key_J, true);
    ASSERT_TRUE(poster.post(macJ, option));
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_J, true), presses);
}

TEST_F(TriggerLiveTest, AHeldKeyRepeatsAsPressesAndEndsWithOneRelease) {
    ASSERT_TRUE(table.hasDetectableAutoRepeat());
    ASSERT_TRUE(showFocused(front));
    RuntimeHotkeyTap tap(table);
    int downs = 0;
    int ups = 0;
    QObject::connect(&tap, &RuntimeHotkeyTap::keyEvent, [&](std::uint16_t, std::uint64_t, bool down) { ++(down ? downs : ups); });
    ASSERT_TRUE(tap.start());
    ASSERT_EQ(tap.setCombinations({KeyCombo(macJ, option)}), 1u);

    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(macOption);
    const xcb_keycode_t key = *KeyCodeMap::xKeycode(macJ);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    keyboard.fakeKey(XCB_KEY_PRESS, key);
    // The server's repeat delay is 660 ms by default.
    const bool repeated = waitUntil([&] { return downs >= 3; });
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
    int calls = 0;
    ASSERT_TRUE(table.grab(macSpace, commandShift, nullptr, [&](KeyGrabEvent) {
        ++calls;
        throw std::runtime_error("broken handler");
    }));
    ASSERT_TRUE(poster.post(macSpace, commandShift));
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
    ASSERT_TRUE(poster.post(macJ, 0));
    EXPECT_TRUE(waitUntil([&] { return front.count(Qt::Key_J, true) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);
}

TEST_F(TriggerLiveTest, ACombinationAnotherApplicationHoldsIsReportedAndTheRestWorks) {
    OtherClient other;
    ASSERT_TRUE(otherClientGrabs(other, macSpace, commandShift));
    ASSERT_TRUE(showFocused(front));
    bind({hotkey(macSpace, commandShift), hotkey(macJ, option)});
    EXPECT_TRUE(connection->isAvailable());
    EXPECT_FALSE(table.isGrabbed(macSpace, commandShift));
    ASSERT_TRUE(table.isGrabbed(macJ, option));

    ASSERT_TRUE(poster.post(macJ, option));
    EXPECT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    xcb_ungrab_key(other.xcb(), XCB_GRAB_ANY, other.root(), XCB_MOD_MASK_ANY);
    other.sync();
    // The next rebind takes the freed combination.
    registry.rebind({menu});
    EXPECT_TRUE(table.isGrabbed(macSpace, commandShift));
}

// No rebind this time: the registry tries again by itself and binds the combination once it is free.
TEST_F(TriggerLiveTest, ACombinationAnotherApplicationLetsGoIsBoundWithoutARebind) {
    using namespace std::chrono_literals;
    test::RecordingLurelPanel retryingPanel;
    TriggerSources sources{&table, &mouse, nullptr, [this] { return FrontmostApp{frontmost, std::nullopt}; }};
    sources.heldElsewhereRetryInterval = 100ms;
    TriggerRegistry retrying(retryingPanel, sources, noMenus.resolver());
    int told = 0;
    QObject::connect(&retrying, &TriggerRegistry::triggerHeldElsewhere, [&told](const TriggerKind&) { ++told; });
    menu.triggers = {hotkey(macSpace, commandShift)};
    controller = MenusController::preview({}, {menu});
    retrying.menuNavigator = std::make_shared<MenuNavigator>(*controller);

    OtherClient other;
    ASSERT_TRUE(otherClientGrabs(other, macSpace, commandShift));
    ASSERT_TRUE(showFocused(front));
    LogCapture log;
    retrying.rebind({menu});
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(table.isGrabbed(macSpace, commandShift));
    EXPECT_TRUE(retrying.isRetryingHeldElsewhere());

    xcb_ungrab_key(other.xcb(), XCB_GRAB_ANY, other.root(), XCB_MOD_MASK_ANY);
    other.sync();
    ASSERT_TRUE(waitUntil([&] { return table.isGrabbed(macSpace, commandShift); }));
    EXPECT_FALSE(retrying.isRetryingHeldElsewhere()) << "nothing left to try";
    EXPECT_EQ(told, 1) << "the tries while it was held said nothing";
    EXPECT_EQ(log.countContaining(QStringLiteral("is free again: bound")), 1);

    // A real press of the combination now opens the ring instead of reaching the window in front.
    ASSERT_TRUE(poster.post(macSpace, commandShift));
    EXPECT_TRUE(waitUntil([&] { return retryingPanel.count(Call::showMenu) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);
}

namespace {

class ButtonRecorder : public QWidget {
public:
    std::vector<Qt::MouseButton> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->button()); }
};

// Moves the pointer to the middle of the widget, as a mouse would.
void pointAt(OtherClient& input, const QWidget& widget) {
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), std::int16_t(centre.x()),
                        std::int16_t(centre.y()), 0);
    input.sync();
}

void clickMiddle(OtherClient& input) {
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
}

} // namespace

TEST_F(TriggerLiveTest, ABoundButtonWithModifiersFiresAndNeverReachesTheWindowUnderIt) {
    ButtonRecorder target;
    target.resize(200, 200);
    ASSERT_TRUE(showFocused(target));
    bind({Trigger(QUuid::createUuid(), TriggerKind::mouse(2, command), OperationMode::releaseOrClick)});
    ASSERT_EQ(registry.mouseBindingCount(), 1u);
    ASSERT_EQ(registry.grabbedButtonCount(), 1u);

    OtherClient input;
    pointAt(input, target);
    // Command is the Ctrl key (the window manager keeps Alt with the middle button for itself).
    const xcb_keycode_t ctrl = *KeyCodeMap::xKeycode(macCommand);

    // Without the modifier the click is the window's.
    clickMiddle(input);
    ASSERT_TRUE(waitUntil([&] { return target.presses.size() == 1; }));
    pump(100); // proves that the button alone opens nothing
    EXPECT_EQ(panel.count(Call::showMenu), 0);

    // With it, and with Caps Lock on, the click opens the ring and the window never sees it.
    for (const bool capsLockOn : {false, true}) {
        SCOPED_TRACE(capsLockOn ? "Caps Lock on" : "Caps Lock off");
        const xcb_keycode_t capsLock = *KeyCodeMap::xKeycode(macCapsLock);
        if (capsLockOn) {
            input.tap({capsLock});
        }
        const int shown = panel.count(Call::showMenu);
        input.fakeKey(XCB_KEY_PRESS, ctrl);
        clickMiddle(input);
        input.fakeKey(XCB_KEY_RELEASE, ctrl);
        EXPECT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == shown + 1; }));
        panel.close();
        if (capsLockOn) {
            input.tap({capsLock});
        }
    }
    pump(100); // proves that no further opening comes
    EXPECT_EQ(panel.count(Call::showMenu), 2);
    EXPECT_TRUE(panel.shownMenus.back().releaseUsesMouseUp);
    EXPECT_EQ(target.presses.size(), 1u);
}

// A plain right click stored as a trigger (old or hand-made data): every right click stays the
// window's and opens no ring, and the table grabs a plain left or right click for no one.
TEST_F(TriggerLiveTest, APlainRightClickTriggerLeavesEveryRightClickToTheWindowUnderIt) {
    ButtonRecorder target;
    target.resize(200, 200);
    ASSERT_TRUE(showFocused(target));
    bind({Trigger(QUuid::createUuid(), TriggerKind::mouse(1, 0), OperationMode::releaseOrClick),
          Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick)});
    EXPECT_EQ(registry.grabbedButtonCount(), 1u);

    OtherClient input;
    pointAt(input, target);
    input.fakeKey(XCB_BUTTON_PRESS, 3);
    input.fakeKey(XCB_BUTTON_RELEASE, 3);
    ASSERT_TRUE(waitUntil([&] { return target.presses.size() == 1; }));
    EXPECT_EQ(target.presses[0], Qt::RightButton);
    // The middle button held after it opens the ring once: a ring opened by the right click would
    // have been closed and opened again.
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
    EXPECT_EQ(panel.count(Call::hideImmediately), 0);

    for (const std::int64_t button : {0, 1}) {
        EXPECT_EQ(table.grabButton(button, 0, nullptr, {}).refusal, KeyGrabRefusal::unsupportedCombination) << button;
        EXPECT_FALSE(table.isButtonGrabbed(button, 0)) << button;
    }
}

// While a grabbed button is held the pointer is the program's and the server sends it no raw events:
// the mouse monitor still reports the motion, the other buttons and the releases, each once.
TEST_F(TriggerLiveTest, TheMouseMonitorFollowsThePointerWhileAGrabbedButtonIsHeld) {
    bind({Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick)});
    ASSERT_EQ(registry.grabbedButtonCount(), 1u);
    std::vector<GlobalMouseEvent> seen;
    const auto token = mouse.add(GlobalMouseMonitor::leftDown | GlobalMouseMonitor::anyUp | GlobalMouseMonitor::moved,
                                 [&](const GlobalMouseEvent& event) { seen.push_back(event); });
    ASSERT_NE(token, 0u);
    OtherClient input;
    const auto moveTo = [&](int x, int y) {
        xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), std::int16_t(x),
                            std::int16_t(y), 0);
        input.sync();
    };
    moveTo(500, 500);
    takeInInput();
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    seen.clear();

    moveTo(540, 460);
    ASSERT_TRUE(waitUntil([&] {
        return !seen.empty() && seen.back().kind == GlobalMouseEvent::Kind::moved && seen.back().globalPosition == QPoint(540, 460);
    }));
    input.fakeKey(XCB_BUTTON_PRESS, 1);
    input.fakeKey(XCB_BUTTON_RELEASE, 1);
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(seen.begin(), seen.end(), [](const auto& e) { return e.kind == GlobalMouseEvent::Kind::up; }) >= 2;
    }));
    pump(100); // proves that nothing more is heard
    std::vector<std::pair<GlobalMouseEvent::Kind, std::int64_t>> buttons;
    for (const GlobalMouseEvent& event : seen) {
        if (event.button) {
            buttons.emplace_back(event.kind, *event.button);
        }
    }
    using K = GlobalMouseEvent::Kind;
    EXPECT_EQ(buttons, (std::vector<std::pair<K, std::int64_t>>{{K::down, 0}, {K::up, 0}, {K::up, 2}}));
    mouse.remove(token);
}

// The default middle-button trigger over a text field: a quick click is given back to the field,
// which pastes the selection, and opens nothing; held, the button opens the ring and pastes nothing;
// the grab is the program's again after a click given back. In an excluded application the click is
// the field's own.
TEST_F(TriggerLiveTest, AQuickMiddleClickPastesAndOnlyAHoldOpensTheRing) {
    QLineEdit field;
    field.resize(300, 40);
    ASSERT_TRUE(showFocused(field));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"), QClipboard::Selection);
    bind({Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick)});
    registry.longPressDurationMS = 60'000; // no press in this test is slow enough to be a hold by chance
    OtherClient input;
    pointAt(input, field);

    clickMiddle(input);
    ASSERT_TRUE(waitUntil([&] { return field.text() == QStringLiteral("pasted"); })) << qPrintable(field.text());
    EXPECT_FALSE(registry.isWaitingForHold());

    registry.longPressDurationMS = 50;
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
    pump(100); // proves that nothing is given back after a hold
    EXPECT_EQ(field.text(), QStringLiteral("pasted"));
    panel.close();

    field.clear();
    registry.setExcludedAppKeys({*frontmost});
    clickMiddle(input);
    EXPECT_TRUE(waitUntil([&] { return field.text() == QStringLiteral("pasted"); }));
    EXPECT_EQ(panel.count(Call::showMenu), 1);
}

// The older named hotkey and a menu trigger on one combination: the trigger gets the key, the older
// hotkey waits, and has it again (still grabbed on the display) once the trigger is gone.
TEST_F(TriggerLiveTest, TheOlderRingHotkeyWaitsWhileATriggerHoldsItsCombination) {
    ASSERT_TRUE(showFocused(front));
    int oldPresses = 0;
    ASSERT_TRUE(table.grab(macSpace, commandShift, nullptr, [&](KeyGrabEvent event) {
        oldPresses += event == KeyGrabEvent::press ? 1 : 0;
    }));
    bind({hotkey(macSpace, commandShift)});
    ASSERT_TRUE(poster.post(macSpace, commandShift));
    ASSERT_TRUE(waitUntil([&] { return panel.count(Call::showMenu) == 1; }));
    EXPECT_EQ(oldPresses, 0);

    registry.rebind({});
    EXPECT_TRUE(table.isGrabbed(macSpace, commandShift));
    ASSERT_TRUE(poster.post(macSpace, commandShift));
    EXPECT_TRUE(waitUntil([&] { return oldPresses == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);
}
