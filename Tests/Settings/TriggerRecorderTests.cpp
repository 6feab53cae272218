/*
 * Drives trigger recorder views with a fake keyboard capture, fake key grabs and hand-made mouse
 * events, then checks the trigger emitted, the hint, the face's texts and the state of the ring
 * hotkey. Clicking a view's face starts its session; the presses that follow either end the
 * recording or leave it listening. Where a test makes several views they share the fixture's one
 * hub, and each is stopped or destroyed before the next is made.
 */
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "Data/Models/TriggerRecording.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;

namespace {

using namespace test::macKeys;
// The masks carry Mac names while the cases and the face say Ctrl for maskCommand and Alt for
// maskAlternate, so command | option below is Ctrl+Alt.
constexpr std::uint64_t command = EventFlags::maskCommand;
constexpr std::uint64_t option = EventFlags::maskAlternate;
constexpr std::uint64_t shift = EventFlags::maskShift;

// Members are destroyed in reverse order, so the hub goes before the keyboard and hotkeys it was
// given pointers to, and hotkeys goes before the grabs it was built on. Keep that order when
// adding members.
class TriggerRecorderTest : public ::testing::Test {
protected:
    FakeKeyboardCapture keyboard;
    FakeKeyGrabs grabs;
    GrabTableGlobalHotkeys hotkeys{grabs};
    std::unique_ptr<KeyRecordingHub> hub;
    // Gathers from each view passed to listen() and is emptied only where a test does so, so its
    // size adds up over several recordings.
    std::vector<TriggerKind> recorded;

    void SetUp() override {
        // The tests only ask whether this hotkey is enabled, so its action can be empty.
        RingHotkeySetup::configure(hotkeys, [] {});
        hub = std::make_unique<KeyRecordingHub>(&keyboard, &hotkeys);
    }
    // Runs before the members are destroyed, so events still queued are handled while the hub and
    // the fakes exist.
    void TearDown() override { test::drainEvents(); }

    bool ringHotkeyOn() const { return hotkeys.isEnabled(RingHotkeySetup::toggleLurelRing()); }
    // flagsBefore holds the modifiers down before this key: pressing Ctrl itself passes 0, and the
    // key after it passes command. A failed ASSERT_TRUE leaves only this helper, and the calling
    // test runs on.
    void capture(std::uint16_t code, std::uint64_t flagsBefore) { ASSERT_TRUE(keyboard.type({true, code, {}, flagsBefore})); }
    void listen(TriggerRecorderView& view) {
        QObject::connect(&view, &TriggerRecorderView::recorded, [this](const TriggerKind& kind) { recorded.push_back(kind); });
    }
    // True when the event was handled and left accepted. That holds for a filter that swallows it
    // and for a button that takes it, so a caller needs another sign, such as a count of presses,
    // to tell the two apart.
    static bool press(QWidget& target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), target.mapToGlobal(QPointF(5, 5)), button, button,
                          modifiers);
        return QApplication::sendEvent(&target, &event) && event.isAccepted();
    }
};

} // namespace

TEST_F(TriggerRecorderTest, KeysEndTheRecordingWithTheRightVerdict) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint64_t>> presses;
        std::vector<TriggerKind> expected;
        bool stillRecording;
        std::optional<QString> hint;
    };
    // Presses of one case belong to one recording: a refused A leaves the session listening, so
    // the Ctrl+A after it can still be recorded.
    const std::vector<Case> cases = {
        {"Ctrl+Alt+M records a hotkey", {{macM, command | option}}, {TriggerKind::hotkey(KeyCombo(macM, command | option))}, false, {}},
        {"a bare M is a valid hotkey", {{macM, 0}}, {TriggerKind::hotkey(KeyCombo(macM, 0))}, false, {}},
        {"A alone keeps listening with its hint", {{macA, 0}}, {}, true, TriggerRecorderSession::plainAHint()},
        {"A alone, then Ctrl+A records", {{macA, 0}, {macA, command}}, {TriggerKind::hotkey(KeyCombo(macA, command))}, false,
         TriggerRecorderSession::plainAHint()},
        {"Escape cancels without a trigger", {{macEscape, 0}}, {}, false, {}},
        {"Escape under modifiers cancels", {{macCommand, 0}, {macEscape, command}}, {}, false, {}},
    };
    for (const Case& c : cases) {
        // Triggers of the previous case would otherwise count towards this one's expected list.
        recorded.clear();
        TriggerRecorderView view(*hub);
        listen(view);
        view.face()->click();
        ASSERT_TRUE(view.session().isRecording()) << c.name;
        for (const auto& [code, flags] : c.presses) {
            capture(code, flags);
        }
        EXPECT_EQ(recorded, c.expected) << c.name;
        EXPECT_EQ(view.session().isRecording(), c.stillRecording) << c.name;
        // A hint outlives the recorded key: after A and then Ctrl+A, the plain A hint is still
        // set.
        EXPECT_EQ(view.session().hint(), c.hint) << c.name;
        // After a lone A the session is still recording here, so it is ended before the next view
        // is made.
        view.session().stop();
        test::drainEvents();
    }
}

TEST_F(TriggerRecorderTest, EveryMousePressInOurWindowsIsTheRecordersWhileItRecords) {
    QWidget window;
    auto* recorderView = new TriggerRecorderView(*hub, &window);
    auto* other = new QPushButton(QStringLiteral("other"), &window);
    int otherClicks = 0;
    // Counts pressed rather than clicked, since press() sends no release.
    QObject::connect(other, &QPushButton::pressed, [&] { ++otherClicks; });
    listen(*recorderView);
    window.show();

    recorderView->face()->click();
    // Plain left and right presses are refused: a hint, still listening, never delivered.
    EXPECT_TRUE(press(*other, Qt::LeftButton));
    EXPECT_TRUE(press(*recorderView->face(), Qt::RightButton));
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(recorderView->session().isRecording()) << "a press on its own face does not stop it";
    EXPECT_EQ(recorderView->session().hint(), TriggerRecording::modifierRequiredHint);
    EXPECT_TRUE(recorded.empty());

    // Ctrl is Command, Super is Control.
    press(*other, Qt::LeftButton, Qt::ControlModifier | Qt::MetaModifier);
    ASSERT_EQ(recorded.size(), 1u);
    // The first argument is the button: 0 for the left one here, 2 for the middle one below.
    EXPECT_EQ(recorded[0], TriggerKind::mouse(0, command | EventFlags::maskControl));
    EXPECT_FALSE(recorderView->session().isRecording());
    EXPECT_EQ(recorderView->session().hint(), TriggerRecording::modifierRequiredHint) << "kept until the next start";

    // Once it has stopped, presses reach their widgets again.
    press(*other, Qt::LeftButton);
    EXPECT_EQ(otherClicks, 1);

    recorderView->face()->click();
    EXPECT_EQ(recorderView->session().hint(), std::nullopt);
    press(*other, Qt::MiddleButton);
    // The list was not cleared, so the middle press makes the second entry.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1], TriggerKind::mouse(2, 0)) << "a middle press needs no modifier";
    EXPECT_EQ(otherClicks, 1);
}

TEST_F(TriggerRecorderTest, PutsTheRingHotkeyBackAsItFoundIt) {
    // Both starting states are needed: with false, a recording that ends by simply switching the
    // hotkey on would fail, and with true, one that leaves it off would.
    for (const bool enabledBefore : {false, true}) {
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, enabledBefore);
        {
            TriggerRecorderView view(*hub);
            view.face()->click();
            EXPECT_FALSE(ringHotkeyOn()) << "silenced while recording";
            capture(macA, 0); // refused: still silenced
            EXPECT_FALSE(ringHotkeyOn());
            // Unlike the A, this ends the recording, so the hotkey must be back while the view
            // still exists.
            capture(macM, command | shift);
            EXPECT_EQ(ringHotkeyOn(), enabledBefore) << "after a recorded key";
            // This second recording is left running, so the view's destruction has to end it.
            view.face()->click();
            EXPECT_FALSE(ringHotkeyOn());
        } // leaving the screen while recording
        test::drainEvents();
        EXPECT_EQ(ringHotkeyOn(), enabledBefore) << "after the view went away";
        EXPECT_FALSE(keyboard.isRunning());
        {
            // This view never recorded, so hiding it must not touch a hotkey it did not silence.
            TriggerRecorderView atRest(*hub);
            atRest.hide();
        }
        EXPECT_EQ(ringHotkeyOn(), enabledBefore) << "a view at rest changes nothing";
    }
}

TEST_F(TriggerRecorderTest, FaceShowsEachState) {
    QWidget window;
    window.resize(380, 120);
    auto* view = new TriggerRecorderView(*hub, &window);
    view->setGeometry(10, 10, 360, 100);
    window.show();
    EXPECT_EQ(view->texts(), QStringList{QStringLiteral("トリガーを録音")});
    view->face()->click();
    EXPECT_EQ(view->texts(), QStringList{QStringLiteral("キー / マウスボタンを押してください…（Esc で取消）")});
    // Called directly so that a failure ends the test, which capture() would not do. A modifier
    // alone does not finish the recording; the face shows it and waits for a key.
    ASSERT_TRUE(keyboard.type({true, macCommand, {}, 0}));
    EXPECT_EQ(view->texts(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("＋キーで確定（Esc で取消）")}));
    // The flags are 0 again, so this counts as a plain A despite the Ctrl typed before it.
    capture(macA, 0);
    EXPECT_EQ(view->texts().last(), TriggerRecorderSession::plainAHint());
    window.grab().save(test::artifactsDir() + QStringLiteral("/trigger-recorder-hint.png"));
}
