#include "LiveSupport.hpp"

#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include <QWidget>
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11KeyboardCapture.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

using namespace test::macKeys;
constexpr std::uint64_t command = EventFlags::maskCommand;
constexpr std::uint64_t shift = EventFlags::maskShift;

// The program's display, triggers and keyboard, with a Settings window holding one key recorder.
class KeyRecorderLiveTest : public ::testing::Test {
protected:
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    KeyGrabTable triggers{connection};
    X11KeyboardCapture keyboard{connection, &triggers};
    GrabTableGlobalHotkeys hotkeys{triggers};
    std::unique_ptr<KeyRecordingHub> hub;
    std::optional<KeyCombo> stored;
    std::function<void()> onStored; // runs as the recorder hands over its combination
    QWidget window; // stands in for the Settings window that will host it
    KeyRecorderView* view = nullptr;
    LiveInput input;

    void SetUp() override {
        ASSERT_TRUE(connection->isAvailable());
        RingHotkeySetup::configure(hotkeys, [] {});
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, false);
    }
    void TearDown() override {
        delete view;
        hub.reset();
    }
    void build(KeyboardCapture* capture) {
        hub = std::make_unique<KeyRecordingHub>(capture, &hotkeys);
        view = new KeyRecorderView(*hub, {[this] { return stored; }, [this](std::optional<KeyCombo> c) {
                                                  stored = c;
                                                  if (onStored) {
                                                      onStored();
                                                  }
                                              }},
                                   &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addStretch(1);
        window.resize(520, 420);
        window.show();
        ASSERT_TRUE(waitExposed(window));
    }
    void shoot(const QString& name) {
        EXPECT_TRUE(screenshotTo(window, test::artifactsDir() + QStringLiteral("/key-recorder-%1.png").arg(name)));
    }
};

} // namespace

TEST_F(KeyRecorderLiveTest, CtrlShiftVIsRecordedAndNeverReachesTheFocusedWindow) {
    build(&keyboard);
    shoot(QStringLiteral("empty"));
    KeyRecorder focused;
    ASSERT_TRUE(showFocused(focused));
    view->click(); // the field is clicked while another window has the keyboard focus
    ASSERT_TRUE(view->session().holdsKeyboard());
    shoot(QStringLiteral("waiting"));

    // Ctrl and Shift held show live; V finishes the combination.
    input.client().fakeKey(XCB_KEY_PRESS, key(macCommand));
    input.client().fakeKey(XCB_KEY_PRESS, key(macShift));
    ASSERT_TRUE(waitUntil([&] { return view->session().liveModifiers() == (command | shift); }));
    shoot(QStringLiteral("modifiers"));
    input.client().tap({key(macV)});
    input.client().fakeKey(XCB_KEY_RELEASE, key(macShift));
    input.client().fakeKey(XCB_KEY_RELEASE, key(macCommand));
    ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored, KeyCombo(macV, command | shift));
    EXPECT_TRUE(waitUntil([&] { return !keyboard.isRunning(); }));
    shoot(QStringLiteral("recorded"));
    EXPECT_EQ(focused.count(Qt::Key_V, true), 0);

    // The focused window takes typing again.
    ASSERT_TRUE(showFocused(focused));
    input.chord({key(macA)});
    EXPECT_TRUE(waitUntil([&] { return focused.count(Qt::Key_A, true) == 1; }));
}

TEST_F(KeyRecorderLiveTest, TheRingsHotkeyIsRecordedWithoutOpeningTheRing) {
    int ringOpenings = 0;
    ASSERT_TRUE(triggers.grab(macSpace, command | shift, &window, [&](KeyGrabEvent event) {
        ringOpenings += event == KeyGrabEvent::press ? 1 : 0;
    }));
    build(&keyboard);
    view->click();
    ASSERT_TRUE(view->session().isRecording());
    input.chord({key(macCommand), key(macShift), key(macSpace)});
    ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored, KeyCombo(macSpace, command | shift));
    pump(100); // proves that the recorded hotkey opens no ring
    EXPECT_EQ(ringOpenings, 0);

    // Once the recording is over the trigger works again.
    ASSERT_TRUE(waitUntil([&] { return !keyboard.isRunning(); }));
    input.chord({key(macCommand), key(macShift), key(macSpace)});
    EXPECT_TRUE(waitUntil([&] { return ringOpenings == 1; }));
}

TEST_F(KeyRecorderLiveTest, WithTheGrabRefusedKeysTypedIntoTheWindowStillRecord) {
    FakeKeyboardCapture refusing;
    refusing.refuse = true;
    build(&refusing);
    window.activateWindow();
    view->setFocus();
    ASSERT_TRUE(waitUntil([&] { return view->hasFocus() && window.isActiveWindow(); }));
    input.click(view); // real click: starts recording
    ASSERT_TRUE(view->session().isRecording());
    EXPECT_FALSE(view->session().holdsKeyboard());
    input.chord({key(macCommand), key(macShift), key(macV)});
    ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored, KeyCombo(macV, command | shift));

    // Escape after a second click cancels and keeps the combination.
    input.click(view);
    ASSERT_TRUE(view->session().isRecording());
    input.chord({key(macEscape)});
    EXPECT_TRUE(waitUntil([&] { return !view->session().isRecording(); }));
    EXPECT_EQ(stored, KeyCombo(macV, command | shift));
}

// The recorder lets go of the keyboard before it shows what it recorded: a key typed the moment the
// combination is there (the program's requests so far handled by the server) reaches the window
// that had the focus, which never has to be focused again.
TEST_F(KeyRecorderLiveTest, AKeyTypedAsSoonAsTheCombinationIsRecordedReachesTheFocusedWindow) {
    build(&keyboard);
    KeyRecorder focused;
    ASSERT_TRUE(showFocused(focused));
    view->click();
    ASSERT_TRUE(view->session().holdsKeyboard());
    onStored = [&] {
        connection->sync();
        input.client().tap({key(macA)});
    };
    input.chord({key(macCommand), key(macShift), key(macV)});
    ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored, KeyCombo(macV, command | shift));
    EXPECT_TRUE(waitUntil([&] { return focused.count(Qt::Key_A, true) == 1; })) << "the key typed next was swallowed";
    EXPECT_FALSE(keyboard.isRunning());
    EXPECT_TRUE(focused.isActiveWindow());
}
