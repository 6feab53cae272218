#include "LiveSupport.hpp"
#include "RingPanelLiveSupport.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Support/MacKeyCodes.hpp"

#include <QFile>

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

constexpr std::uint16_t key1 = 18;
using namespace test::macKeys;
constexpr std::uint64_t command = 1ull << 20;
constexpr std::uint64_t shift = 1ull << 17;

TEST(RingPanelKeyboardLiveTest, CapturedKeysTypeWithoutModifiersAndLeaveBoundTriggersAlone) {
    RingPanelPlatform platform;
    XTestKeyEventPoster poster{platform.connection};
    int triggerPresses = 0;
    ASSERT_TRUE(platform.triggers.grab(macSpace, command | shift, nullptr, [&](KeyGrabEvent event) {
        triggerPresses += event == KeyGrabEvent::press ? 1 : 0;
    }));
    std::vector<CapturedKey> keys;
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& key) { keys.push_back(key); }));

    // Command-1 types "1"; Shift still counts ("A"); a bound trigger goes to its own handler.
    ASSERT_TRUE(poster.post(key1, command));
    ASSERT_TRUE(poster.post(macA, shift));
    ASSERT_TRUE(poster.post(macSpace, command | shift));
    ASSERT_TRUE(waitUntil([&] { return triggerPresses == 1; }));
    pump(100); // proves that the trigger's key is not captured as well
    std::vector<QString> typed;
    int capturedSpaces = 0;
    for (const CapturedKey& key : keys) {
        if (key.pressed && !key.characters.isEmpty()) {
            typed.push_back(key.characters);
        }
        capturedSpaces += key.pressed && key.macKeyCode == macSpace ? 1 : 0;
    }
    EXPECT_EQ(typed, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("A")}));
    EXPECT_EQ(capturedSpaces, 0);

    // The key state reads the server, not events.
    OtherClient other;
    const xcb_keycode_t escape = *KeyCodeMap::xKeycode(macEscape);
    EXPECT_FALSE(platform.keyboard.isKeyDown(53));
    other.fakeKey(XCB_KEY_PRESS, escape);
    EXPECT_TRUE(platform.keyboard.isKeyDown(53));
    other.fakeKey(XCB_KEY_RELEASE, escape);
    EXPECT_FALSE(platform.keyboard.isKeyDown(53));

    platform.keyboard.stop();
    EXPECT_FALSE(platform.keyboard.isRunning());
    platform.keyboard.stop(); // twice is fine
}

// A keypad digit types its digit while Num Lock is on, as in any other application, and nothing
// while it is off (the key then moves: KP_End).
TEST(RingPanelKeyboardLiveTest, AKeypadDigitTypesItsDigitOnlyUnderNumLock) {
    RingPanelPlatform platform;
    XTestKeyEventPoster poster{platform.connection};
    std::vector<CapturedKey> keys;
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& key) { keys.push_back(key); }));
    const auto typedBy = [&](std::uint16_t macKeyCode) {
        for (const CapturedKey& key : keys) {
            if (key.pressed && key.macKeyCode == macKeyCode) {
                return std::optional<QString>(key.characters);
            }
        }
        return std::optional<QString>();
    };

    // The poster turns Num Lock on for a keypad digit, as a person with Num Lock on types it.
    ASSERT_TRUE(poster.post(macKeypad1, 0));
    ASSERT_TRUE(waitUntil([&] { return typedBy(macKeypad1).has_value(); }));
    EXPECT_EQ(*typedBy(macKeypad1), QStringLiteral("1"));

    // Pressed by another client with Num Lock off, the same key types nothing.
    keys.clear();
    OtherClient other;
    const xcb_keycode_t keypad2 = *KeyCodeMap::xKeycode(macKeypad2);
    other.fakeKey(XCB_KEY_PRESS, keypad2);
    other.fakeKey(XCB_KEY_RELEASE, keypad2);
    ASSERT_TRUE(waitUntil([&] { return typedBy(macKeypad2).has_value(); }));
    EXPECT_EQ(*typedBy(macKeypad2), QString());
    platform.keyboard.stop();
}

// A key pressed while the keyboard is captured is taken whole: stopped with the key still down, the
// capture keeps the keyboard until it comes up, so the window in front gets neither its repeats nor
// its release. A key already down when the capture began keeps its release for the window, and a
// capture started again meanwhile has the key's release.
TEST(RingPanelKeyboardLiveTest, AKeyPressedUnderTheCaptureIsTakenWhole) {
    RingPanelPlatform platform;
    KeyRecorder front;
    ASSERT_TRUE(showFocused(front));
    OtherClient other;
    const xcb_keycode_t seven = key(macSeven), control = key(macCommand), letterA = key(macA);
    other.fakeKey(XCB_KEY_PRESS, control);
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_Control, true) == 1; }));

    std::vector<CapturedKey> keys;
    const auto heard = [&](std::uint16_t macKeyCode, bool pressed) {
        return std::count_if(keys.begin(), keys.end(),
                             [&](const CapturedKey& k) { return k.macKeyCode == macKeyCode && k.pressed == pressed; });
    };
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& k) { keys.push_back(k); }));
    other.fakeKey(XCB_KEY_PRESS, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, true) == 1; }));
    platform.keyboard.stop();
    EXPECT_FALSE(platform.keyboard.isRunning());
    EXPECT_TRUE(platform.keyboard.isHoldingTakenKeys());
    EXPECT_TRUE(other.keysGrabbedElsewhere());
    other.fakeKey(XCB_KEY_PRESS, seven); // a repeat while held
    other.fakeKey(XCB_KEY_RELEASE, seven);
    ASSERT_TRUE(waitUntil([&] { return !platform.keyboard.isHoldingTakenKeys(); }));
    ASSERT_TRUE(waitUntil([&] { return !other.keysGrabbedElsewhere(); })) << "given back";
    other.fakeKey(XCB_KEY_RELEASE, control);
    other.tap({letterA});
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_A, false) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_7, true) + front.count(Qt::Key_7, false), 0) << "nothing of the taken key";
    EXPECT_EQ(front.count(Qt::Key_Control, false), 1) << "the key down before keeps its release";
    EXPECT_EQ(heard(macSeven, true), 1) << "the handler went with the stop";

    // Started again while the taken key is still down, the new capture has its release.
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& k) { keys.push_back(k); }));
    other.fakeKey(XCB_KEY_PRESS, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, true) == 2; }));
    platform.keyboard.stop();
    ASSERT_TRUE(platform.keyboard.isHoldingTakenKeys());
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& k) { keys.push_back(k); }));
    EXPECT_FALSE(platform.keyboard.isHoldingTakenKeys());
    other.fakeKey(XCB_KEY_RELEASE, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, false) == 1; }));
    platform.keyboard.stop();
    EXPECT_FALSE(platform.keyboard.isHoldingTakenKeys()) << "nothing left down: given back at once";
    EXPECT_TRUE(waitUntil([&] { return !other.keysGrabbedElsewhere(); }));
    EXPECT_EQ(front.count(Qt::Key_7, true) + front.count(Qt::Key_7, false), 0);
}

// Keys posted while the keyboard is captured reach the focused window, as they would without the
// capture: it gives the keyboard back around them and takes it again. A key taken before keeps its
// release with the capture, also while it drains, and a request made ahead of a start still gives
// the start the keyboard.
TEST(RingPanelKeyboardLiveTest, KeysPostedWhileTheKeyboardIsTakenReachTheFocusedWindow) {
    const auto connection = std::make_shared<X11Connection>();
    KeyGrabTable triggers{connection};
    const auto keyboard = std::make_shared<X11KeyboardCapture>(connection, &triggers);
    XTestKeyEventPoster poster{connection};
    poster.setKeyboardHolder(keyboard);
    KeyRecorder front;
    ASSERT_TRUE(showFocused(front));
    OtherClient other;
    const xcb_keycode_t seven = key(macSeven), letterA = key(macA);
    std::vector<CapturedKey> keys;
    const auto heard = [&](std::uint16_t macKeyCode, bool pressed) {
        return std::count_if(keys.begin(), keys.end(),
                             [&](const CapturedKey& k) { return k.macKeyCode == macKeyCode && k.pressed == pressed; });
    };
    const auto record = [&](const CapturedKey& k) { keys.push_back(k); };
    const auto frontGot = [&](int letter) {
        return std::count_if(front.keys.begin(), front.keys.end(), [&](const KeyRecorder::Key& k) {
            return k.press && k.key == letter && k.modifiers.testFlag(Qt::ControlModifier);
        });
    };

    ASSERT_TRUE(keyboard->start(record));
    other.fakeKey(XCB_KEY_PRESS, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, true) == 1; }));
    ASSERT_TRUE(poster.post(macC, command));
    ASSERT_TRUE(waitUntil([&] { return frontGot(Qt::Key_C) == 1; }));
    EXPECT_TRUE(keyboard->isRunning());
    EXPECT_TRUE(other.keysGrabbedElsewhere()) << "taken again";
    other.fakeKey(XCB_KEY_RELEASE, seven);
    other.tap({letterA});
    ASSERT_TRUE(waitUntil([&] { return heard(macA, true) == 1; })) << "still captured";
    EXPECT_EQ(heard(macSeven, false), 1) << "the taken key's release is the capture's";
    EXPECT_EQ(heard(macC, true), 0);

    // Stopped with a taken key down: posted during the drain, and the drain goes on.
    other.fakeKey(XCB_KEY_PRESS, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, true) == 2; }));
    keyboard->stop();
    ASSERT_TRUE(keyboard->isHoldingTakenKeys());
    ASSERT_TRUE(poster.post(macV, command));
    ASSERT_TRUE(waitUntil([&] { return frontGot(Qt::Key_V) == 1; }));
    EXPECT_TRUE(keyboard->isHoldingTakenKeys());
    EXPECT_TRUE(other.keysGrabbedElsewhere());
    other.fakeKey(XCB_KEY_RELEASE, seven);
    ASSERT_TRUE(waitUntil([&] { return !keyboard->isHoldingTakenKeys(); }));
    ASSERT_TRUE(waitUntil([&] { return !other.keysGrabbedElsewhere(); })) << "given back";

    // Asked for ahead of a start.
    keyboard->prepare();
    ASSERT_TRUE(poster.post(macX, command));
    ASSERT_TRUE(waitUntil([&] { return frontGot(Qt::Key_X) == 1; }));
    ASSERT_TRUE(keyboard->start(record));
    other.tap({letterA});
    ASSERT_TRUE(waitUntil([&] { return heard(macA, true) == 2; }));
    keyboard->stop();
    ASSERT_TRUE(waitUntil([&] { return !other.keysGrabbedElsewhere(); }));

    EXPECT_EQ(front.count(Qt::Key_7, true) + front.count(Qt::Key_7, false), 0);
    EXPECT_EQ(front.count(Qt::Key_A, true) + front.count(Qt::Key_A, false), 0);
}

// The X server of this display when the test's own wrapper started it (with-xvfb.sh names the servers
// it started) and it still holds the display's lock; none otherwise: a desktop's own server is never
// stalled.
std::optional<pid_t> privateDisplayServer() {
    const QByteArray display = qgetenv("DISPLAY");
    bool ok = false;
    const int number = display.mid(display.indexOf(':') + 1).split('.').value(0).toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    std::optional<pid_t> started;
    for (const QByteArray& server : qgetenv("TESSARUNE_XVFB_SERVERS").split(' ')) {
        const QList<QByteArray> parts = server.split(':');
        bool numberOk = false;
        bool pidOk = false;
        if (parts.size() == 2 && parts[0].toInt(&numberOk) == number && numberOk) {
            const int pid = parts[1].toInt(&pidOk);
            if (pidOk && pid > 0) {
                started = pid_t(pid);
            }
        }
    }
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
    if (!started || !lock.open(QIODevice::ReadOnly) || lock.readAll().trimmed().toInt() != *started) {
        return std::nullopt;
    }
    return started;
}

// Stops a server and lets it go on however the test leaves the scope.
class StalledServer {
public:
    explicit StalledServer(pid_t server)
        : m_server(server), m_stopped(::kill(server, SIGSTOP) == 0) {}
    ~StalledServer() {
        if (m_stopped) {
            ::kill(m_server, SIGCONT);
        }
    }
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;
    bool stopped() const { return m_stopped; }

private:
    pid_t m_server;
    bool m_stopped;
};

// A held trigger's key stays the program's while the keyboard is captured: stopped with it down, the
// capture keeps the keyboard until its release has come to the trigger. And as no release can go
// elsewhere meanwhile, a repeat that a busy server makes later than any repeat should come is still a
// repeat, not the end of the hold and a new press.
TEST(RingPanelKeyboardLiveTest, AHeldTriggersKeyStaysTheProgramsWhileCaptured) {
    const std::optional<pid_t> server = privateDisplayServer();
    if (!server) {
        GTEST_SKIP() << "stalls only an X server that scripts/with-xvfb.sh started for the test";
    }
    RingPanelPlatform platform;
    ASSERT_TRUE(platform.triggers.hasDetectableAutoRepeat());
    std::vector<KeyGrabEvent> events;
    ASSERT_TRUE(platform.triggers.grab(macSpace, command | shift, nullptr,
                                       [&](KeyGrabEvent event) { events.push_back(event); }));
    OtherClient other;
    const std::vector<xcb_keycode_t> chord{key(macCommand), key(macShift), key(macSpace)};
    const auto press = [&] {
        for (const xcb_keycode_t k : chord) {
            other.fakeKey(XCB_KEY_PRESS, k);
        }
    };
    const auto release = [&] {
        for (auto k = chord.rbegin(); k != chord.rend(); ++k) {
            other.fakeKey(XCB_KEY_RELEASE, *k);
        }
    };
    press();
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    ASSERT_TRUE(platform.keyboard.start([](const CapturedKey&) {}));
    platform.keyboard.stop();
    EXPECT_TRUE(platform.keyboard.isHoldingTakenKeys()) << "the trigger's key is down";
    release();
    ASSERT_TRUE(waitUntil([&] { return !events.empty() && events.back() == KeyGrabEvent::release; }));
    EXPECT_TRUE(waitUntil([&] { return !platform.keyboard.isHoldingTakenKeys(); }));

    events.clear();
    press();
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    ASSERT_TRUE(platform.keyboard.start([](const CapturedKey&) {}));
    // Repeating (the server's delay is 660 ms), then the server stalls past the delay.
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 3; }));
    {
        const StalledServer stalled(*server);
        ASSERT_TRUE(stalled.stopped());
        QThread::msleep(1200); // the stall itself, longer than the delay and its slack
    }
    const size_t before = events.size();
    const bool repeatedAgain = waitUntil([&] { return events.size() > before + 2; });
    release();
    ASSERT_TRUE(repeatedAgain);
    ASSERT_TRUE(waitUntil([&] { return events.back() == KeyGrabEvent::release; }));
    EXPECT_EQ(std::count(events.begin(), events.end(), KeyGrabEvent::press), 1) << "one hold";
    EXPECT_EQ(std::count(events.begin(), events.end(), KeyGrabEvent::release), 1);
    platform.keyboard.stop();
}

} // namespace
