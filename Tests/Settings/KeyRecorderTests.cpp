/*
 * Exercises shortcut recording from a click on the recorder to the combination written into a
 * binding, with a fake keyboard and fake key grabs in place of the desktop's. A click asks the
 * shared hub for the keyboard and switches the ring's hotkey off; a key, Escape, a second click,
 * hiding or removal ends the recording and restores both. Part of the release happens on a later
 * turn of the event loop, so many checks first drain events. The last tests cover the tap that
 * turns captured keys into events, and the layout that wraps the recorder's texts.
 */
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Recording/RecorderPieces.hpp"
#include "Features/Settings/ActionEditors/Recording/RecordingEventTap.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;

namespace {

using namespace test::macKeys;
// The command flag is what the Control key produces here: it is shown as Ctrl, and a Control press
// that reaches the window sets it.
constexpr std::uint64_t command = EventFlags::maskCommand;
constexpr std::uint64_t shift = EventFlags::maskShift;
constexpr std::uint64_t option = EventFlags::maskAlternate;

// X keycodes of the US layout, for key events that reach the window (the grab refused).
constexpr quint32 xV = 55;
constexpr quint32 xControlL = 37;
constexpr quint32 xShiftL = 50;

// Members are destroyed in reverse order, which matters here: the hub keeps pointers to the
// keyboard and the hotkeys and goes first, and the hotkeys refer to the grabs and go before them.
// Recorders are locals of the tests, so they die before the hub.
class KeyRecorderTest : public ::testing::Test {
protected:
    FakeKeyboardCapture keyboard;
    FakeKeyGrabs grabs;
    GrabTableGlobalHotkeys hotkeys{grabs};
    std::unique_ptr<KeyRecordingHub> hub;
    // Empty means that nothing was ever written, which is different from a written KeyCombo(0, 0).
    std::optional<KeyCombo> stored;
    // Goes up each time the ring's hotkey fires; it has to stay at zero through the recordings.
    int ringToggles = 0;

    void SetUp() override {
        // Start-up: the ring's toggle hotkey is configured, then switched off.
        RingHotkeySetup::configure(hotkeys, [this] { ++ringToggles; });
        // The hotkey starts out off, so a test that expects it back on has to enable it first.
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, false);
        hub = std::make_unique<KeyRecordingHub>(&keyboard, &hotkeys);
    }

    // Reader and writer both go to the one stored value, so several recorders made from this
    // binding edit the same shortcut.
    KeyRecorderSession::Binding binding() {
        return {[this] { return stored; }, [this](std::optional<KeyCombo> combo) { stored = combo; }};
    }
    bool ringHotkeyOn() const { return hotkeys.isEnabled(RingHotkeySetup::toggleLurelRing()); }
    // What the keyboard reports for a key pressed or released: the flags held before the event.
    void capture(std::uint16_t code, std::uint64_t flagsBefore, bool pressed = true) {
        // A modifier's own press is not yet in its flags: Shift pressed while Command is held is
        // passed with command alone. The assertion only leaves this helper, so a refused key marks
        // the test as failed but does not end it.
        ASSERT_TRUE(keyboard.type({pressed, code, {}, flagsBefore}));
    }
};

} // namespace

TEST_F(KeyRecorderTest, CommandShiftThenVRecordsKeyNineAndGivesTheKeyboardBackBeforeWritingIt) {
    // Three states: empty if the writer never ran, otherwise whether the keyboard was still held
    // when it did. A plain bool could not tell "not written" from "already released".
    std::optional<bool> heldWhenWritten;
    KeyRecorderView view(*hub, {[this] { return stored; }, [&](std::optional<KeyCombo> combo) {
                                    heldWhenWritten = keyboard.isRunning();
                                    stored = combo;
                                }});
    const QStringList atRest = view.texts();
    view.click();
    ASSERT_TRUE(view.session().isRecording());
    EXPECT_TRUE(view.session().holdsKeyboard());
    EXPECT_TRUE(keyboard.lastOptions.takeBoundTriggers) << "the ring's own hotkey must be recordable";
    EXPECT_EQ(view.texts(), QStringList{QStringLiteral("キーを押してください…（Esc で取消）")});

    capture(macCommand, 0);
    capture(macShift, command);
    // Neither press carried its own bit, so the session has to add it: 0 becomes command, then
    // command becomes command | shift.
    EXPECT_EQ(view.session().liveModifiers(), command | shift);
    ASSERT_EQ(view.texts().size(), 2);
    EXPECT_EQ(view.texts()[0], QStringLiteral("Ctrl+Shift"));
    EXPECT_EQ(view.texts()[1], QStringLiteral("＋キーで確定（Esc で取消）"));

    capture(macV, command | shift);
    // 0x120000 is command, 0x100000, together with shift, 0x20000.
    EXPECT_EQ(stored, KeyCombo(macV, 0x120000));
    EXPECT_FALSE(view.session().isRecording());
    EXPECT_EQ(view.texts(), (QStringList{KeyCombo(macV, 0x120000).displayString(), QStringLiteral("クリックで変更")}));
    EXPECT_EQ(heldWhenWritten, false) << "a key typed once the combination shows would go to the grab";
    // Runs the work put off to the next turn, and checks that it does not leave the keyboard
    // taken.
    test::drainEvents();
    EXPECT_FALSE(keyboard.isRunning());
    EXPECT_NE(atRest, view.texts());
}

TEST_F(KeyRecorderTest, EachKeyEndsTheRecordingAsItShould) {
    struct Case {
        const char* name;
        // Modifier presses come first in each list, with the flags building up as on a real
        // keyboard.
        std::vector<std::pair<std::uint16_t, std::uint64_t>> presses; // code, flags held before
        std::optional<KeyCombo> expected;
        QString shown;
    };
    // A value to start from that no case types, so a cancelled recording can be told from one that
    // wrote something.
    const KeyCombo earlier(macJ, option);
    // The key A has code 0, so A without modifiers equals the empty combination KeyCombo(0, 0) and
    // the recorder shows its unset text, although a value was written. In the last row the two
    // extra bits are masked away and command alone remains.
    const std::vector<Case> cases = {
        {"Escape cancels", {{macEscape, 0}}, earlier, earlier.displayString()},
        {"Escape under modifiers cancels", {{macCommand, 0}, {macEscape, command}}, earlier, earlier.displayString()},
        {"a plain key records with no modifiers", {{macJ, 0}}, KeyCombo(macJ, 0), KeyCombo(macJ, 0).displayString()},
        {"A alone stores the empty combination and reads unset", {{macA, 0}}, KeyCombo(0, 0),
         QStringLiteral("クリックして記録")},
        {"Caps Lock and Function bits are not kept", {{macV, command | EventFlags::maskAlphaShift | 0x800000}},
         KeyCombo(macV, command), KeyCombo(macV, command).displayString()},
    };
    for (const Case& c : cases) {
        // Each case starts again from the same value and with a new recorder, so an earlier case
        // cannot decide a later one.
        stored = earlier;
        KeyRecorderView view(*hub, binding());
        view.click();
        for (const auto& [code, flags] : c.presses) {
            capture(code, flags);
        }
        EXPECT_FALSE(view.session().isRecording()) << c.name;
        EXPECT_EQ(stored, c.expected) << c.name;
        EXPECT_EQ(view.texts().value(0), c.shown) << c.name;
        // The release must be through before the next case takes the keyboard from the same hub.
        test::drainEvents();
        EXPECT_FALSE(keyboard.isRunning()) << c.name;
    }
}

TEST_F(KeyRecorderTest, TwoClicksAndRemovalWhileRecordingLeaveTheBindingAndGiveEverythingBack) {
    stored = KeyCombo(macJ, option);
    {
        KeyRecorderView view(*hub, binding());
        view.click();
        // The second click acts as a cancel: it ends the recording without writing.
        view.click();
        EXPECT_FALSE(view.session().isRecording());
        test::drainEvents();
        EXPECT_FALSE(keyboard.isRunning());

        view.click();
        capture(macCommand, 0); // a modifier only: still recording
        ASSERT_TRUE(view.session().isRecording());
    } // removed while recording
    EXPECT_EQ(stored, KeyCombo(macJ, option));
    // The hotkey was off before the recording, so restoring it means off. Switching it on here
    // would enable a hotkey that start-up had disabled.
    EXPECT_FALSE(ringHotkeyOn());
    test::drainEvents();
    EXPECT_FALSE(keyboard.isRunning());
    EXPECT_FALSE(hub->isAnyRecording());

    // Nothing listens to the window's keys any more.
    QWidget target;
    // The X keycode goes in as the native scan code, which identifies the key on the path through
    // the window. If a listener were left behind, this V would overwrite the stored J.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, xV, 0, 0);
    press.ignore();
    QApplication::sendEvent(&target, &press);
    EXPECT_EQ(stored, KeyCombo(macJ, option));
}

TEST_F(KeyRecorderTest, TheRingHotkeyIsOffWhileRecordingThenBackToItsEarlierState) {
    for (const bool earlier : {false, true}) {
        // Both earlier states are tried, because simply switching the hotkey on after a recording
        // would pass for one and fail for the other.
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, earlier);
        KeyRecorderView first(*hub, binding());
        KeyRecorderView second(*hub, binding());
        first.click();
        EXPECT_FALSE(ringHotkeyOn()) << earlier;
        // fire() returns false because no grab for this combination is held while the recording
        // lasts.
        EXPECT_FALSE(grabs.fire(49, command | shift, KeyGrabEvent::press)) << "recording the ring's hotkey opens nothing";

        // One recorder at a time: the second ends the first, and the hotkey stays off.
        second.click();
        EXPECT_FALSE(first.session().isRecording());
        EXPECT_TRUE(second.session().isRecording());
        EXPECT_FALSE(ringHotkeyOn()) << earlier;
        capture(macEscape, 0);
        // The state to restore is the one from before the first recording. Had the second recorder
        // saved what it found, it would have remembered "off" and left the hotkey off when it had
        // been on.
        EXPECT_EQ(ringHotkeyOn(), earlier);

        // A stop at rest switches nothing.
        second.session().stop();
        EXPECT_EQ(ringHotkeyOn(), earlier);
        // Clears the put-off release before the next round changes the hotkey and builds new
        // recorders.
        test::drainEvents();
    }
    EXPECT_EQ(ringToggles, 0);
}

TEST_F(KeyRecorderTest, AFinishedRecordingNeverReleasesTheGrabOfTheRecorderThatFollows) {
    KeyRecorderView first(*hub, binding());
    KeyRecorderView second(*hub, binding());
    first.click();
    capture(macJ, 0); // finishes and gives its grab back; the tap goes on the next turn
    second.click();   // takes the keyboard again in the same turn
    // Now the first recorder's put-off stop runs, while the second holds the keyboard. It has to
    // notice that the grab is no longer its own.
    test::drainEvents();
    EXPECT_TRUE(second.session().isRecording());
    EXPECT_TRUE(keyboard.isRunning());
    capture(macV, command);
    // The first recorder had written J; the V shows that keys still reach the second.
    EXPECT_EQ(stored, KeyCombo(macV, command));
}

// A bound click opened the ring during a recording and the ring took the keyboard: keys go to the
// ring, and the recorder's stop leaves the ring's grab where it is.
TEST_F(KeyRecorderTest, AStopAfterTheRingTookTheKeyboardLeavesTheRingsGrab) {
    KeyRecorderView view(*hub, binding());
    view.click();
    ASSERT_TRUE(view.session().isRecording());
    std::vector<std::uint16_t> ringKeys;
    // Starting again hands the keyboard to a new receiver while the recorder still believes it is
    // recording. A key without a known code would be noted as 0.
    ASSERT_TRUE(keyboard.start([&](const CapturedKey& key) { ringKeys.push_back(key.macKeyCode.value_or(0)); }));
    capture(macJ, 0);
    view.session().stop();
    test::drainEvents();
    EXPECT_TRUE(keyboard.isRunning());
    // The recorder did not call stop on the keyboard at all; a stop followed by a new start would
    // leave it running too, but would raise this count.
    EXPECT_EQ(keyboard.stopCount, 0);
    capture(macV, 0);
    EXPECT_EQ(ringKeys, (std::vector<std::uint16_t>{macJ, macV}));
    EXPECT_FALSE(stored.has_value());
}

TEST_F(KeyRecorderTest, WithTheGrabRefusedKeysTypedIntoTheWindowStillRecord) {
    // Set before the click, so the very first attempt to take the keyboard fails and the recorder
    // falls back to the window's key events.
    keyboard.refuse = true;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new KeyRecorderView(*hub, binding(), &window);
    layout->addWidget(view);
    int shortcutRuns = 0;
    // Bound to the same combination that is typed below, so it would compete with the recorder for
    // the key.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutRuns; });
    window.show();
    view->click();
    ASSERT_TRUE(view->session().isRecording());
    EXPECT_FALSE(view->session().holdsKeyboard());

    // Ctrl, then Shift, then V, as Qt delivers them (modifiers flip with the key's own bit).
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, xControlL, 0, 0);
    QApplication::sendEvent(view, &ctrl);
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, xShiftL, 0, 0);
    QApplication::sendEvent(view, &shiftDown);
    EXPECT_EQ(view->session().liveModifiers(), command | shift);

    // The window's own shortcut does not take the key.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, xV, 0, 0);
    override.ignore();
    QApplication::sendEvent(view, &override);
    EXPECT_TRUE(override.isAccepted());
    QKeyEvent v(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, xV, 0, 0);
    QApplication::sendEvent(view, &v);
    EXPECT_EQ(stored, KeyCombo(macV, command | shift));
    EXPECT_EQ(shortcutRuns, 0);
    EXPECT_FALSE(view->session().isRecording());
}

TEST_F(KeyRecorderTest, HidingTheWindowOrAFailingWriteGivesTheKeyboardBack) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new KeyRecorderView(*hub, binding(), &window);
    layout->addWidget(view);
    window.show();
    view->click();
    ASSERT_TRUE(keyboard.isRunning());
    // Closing hides the recorder without destroying it, so the recording has to end on hiding and
    // not just in a destructor.
    window.close();
    EXPECT_FALSE(view->session().isRecording());
    test::drainEvents();
    EXPECT_FALSE(keyboard.isRunning());

    KeyRecorderView throwing(*hub, {[] { return std::optional<KeyCombo>(); },
                                     [](std::optional<KeyCombo>) { throw std::runtime_error("store refused"); }});
    throwing.click();
    // The writer throws while the key is being handled. The exception must not come out of this
    // call, and the recording has to end all the same.
    capture(macV, command);
    EXPECT_FALSE(throwing.session().isRecording());
    // Checked without draining events, so the release may not wait for a later turn.
    EXPECT_FALSE(keyboard.isRunning()) << "released at once by the failure";
}

TEST(RecordingEventTap, HandsOnKeyDownsAndModifierChangesWithTheStateAfterThem) {
    FakeKeyboardCapture keyboard;
    std::vector<RecordingEventTap::Event> events;
    RecordingEventTap tap(keyboard);
    tap.stop(); // never started: harmless
    ASSERT_TRUE(tap.start([&](const RecordingEventTap::Event& event) {
        events.push_back(event);
        // Returning false does not end the tap: the keys that follow still arrive.
        return false;
    }));
    keyboard.type({true, macCommand, {}, 0});
    keyboard.type({true, macV, {}, command});
    keyboard.type({false, macV, {}, command});     // key-ups are not asked for
    keyboard.type({false, macCommand, {}, command}); // a modifier's release is a change
    keyboard.type({true, 57, {}, 0});               // Caps Lock too
    keyboard.type({true, std::nullopt, {}, 0});     // a key outside the table
    // Six keys go in and four events come out. The flags are the state after the event: pressing
    // Command turns 0 into command, releasing it turns command into 0. Caps Lock is reported as a
    // modifier change but adds no flag.
    const std::vector<RecordingEventTap::Event> expected = {
        {macCommand, command, true}, {macV, command, false}, {macCommand, 0, true}, {57, 0, true}};
    EXPECT_EQ(events, expected);
    tap.stop();
    // A second stop must do nothing, just like the stop before the first start.
    tap.stop();
    EXPECT_FALSE(keyboard.isRunning());

    keyboard.refuse = true;
    RecordingEventTap refused(keyboard);
    EXPECT_FALSE(refused.start([](const RecordingEventTap::Event&) { return true; }));
    EXPECT_FALSE(refused.isRunning());
    refused.stop();
}

// A recorder's texts move to a further line, or break across lines, rather than being cut: every
// character of every text is laid out, and no line is wider than the room.
TEST(RecorderPiecesLayout, WrapsInsteadOfCuttingAtEveryWidth) {
    const QFont large = Typography::font(TextSize::headerTitle, QFont::DemiBold, Typography::Design::monospaced);
    const QFont small = Typography::font(TextSize::caption);
    const std::vector<RecorderPiece> pieces{{QStringLiteral("Ctrl+Alt+Shift+Super+Backspace"), large, Qt::black},
                                            {QStringLiteral("クリックで変更"), small, Qt::gray}};
    // Room is measured with the same fonts that are laid out, so the cases hold whatever fonts the
    // machine has.
    const double comboWidth = QFontMetricsF(large).horizontalAdvance(pieces[0].text);
    const double hintWidth = QFontMetricsF(small).horizontalAdvance(pieces[1].text);
    constexpr double spacing = 9;
    struct Case {
        const char* name;
        double width;
        // Zero means that the number of lines is not checked, since it depends on how the fonts
        // break.
        int lines;
    };
    // One spare unit lets both texts and the gap fit on a line. Without the gap and the hint, the
    // hint moves down, giving 2 lines. Half of the combination's width breaks it into two, and the
    // hint makes 3.
    for (const Case& c : {Case{"one line", comboWidth + spacing + hintWidth + 1, 1},
                          Case{"the hint under the combination", comboWidth + 1, 2},
                          Case{"the combination broken", comboWidth / 2, 3},
                          Case{"narrower than the hint", hintWidth / 2, 0}}) {
        SCOPED_TRACE(c.name);
        const RecorderPiecesLayout layout(pieces, c.width, spacing);
        if (c.lines > 0) {
            EXPECT_EQ(layout.lineCount(), c.lines);
        }
        // Half a unit of slack absorbs rounding in the font measurements.
        EXPECT_LE(layout.width(), c.width + 0.5);
        QStringList laid(int(pieces.size()));
        for (const RecorderPiecesLayout::Fragment& fragment : layout.fragments()) {
            // Fragments are joined again per piece in layout order, so a character that is lost,
            // doubled or out of order shows up in the comparison below.
            laid[fragment.piece] += fragment.text;
            EXPECT_LE(fragment.x + fragment.width, c.width + 0.5) << fragment.text.toStdString();
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(laid[int(i)], pieces[i].text);
        }
        // With several lines the height must reach one and a half large lines, which allows for
        // the smaller font of the hint; an unchecked count is held to a single line.
        EXPECT_GE(layout.height(), QFontMetricsF(large).height() * (c.lines > 1 ? 1.5 : 1.0));
    }
}
