/*
 * Exercises a widget that lets the user try a hotkey and reports when the right combination is
 * pressed. Presses arrive by two routes: key events sent to the surrounding window, and notices
 * through a gate that is open only while the practice is showing in the active window. A match
 * marks success at once, while the callback follows about nine tenths of a second later. Much of
 * the testing concerns that gap: what still fires, what is dropped, and that nothing fires twice.
 */
#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "Features/Onboarding/LiveHotkeyPractice.hpp"
#include "Support/TestEnvironment.hpp"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// These bits are combined with OR into the mask the practice compares, so command | shift is
// 0x120000. Key codes passed beside such a mask use their own numbering, in which 49 is Space, 36
// is Return and 18 is the digit 1.
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t command = 0x100000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t capsLock = 0x10000;

// X keycodes (evdev + 8) and Qt's view of the keys.
struct Key {
    quint32 x;
    int qt;
};
// Space is evdev code 57, and 57 + 8 gives 65.
constexpr Key space{65, Qt::Key_Space};
constexpr Key shiftKey{50, Qt::Key_Shift};
constexpr Key controlKey{37, Qt::Key_Control}; // Command
constexpr Key letterA{38, Qt::Key_A};
constexpr Key returnKey{36, Qt::Key_Return};

// A window with the practice in it that records the key presses that reach it.
class PracticeWindow : public QWidget {
public:
    explicit PracticeWindow(HotkeyPracticeGate* gate, bool reduceMotion = false) {
        // The window is the practice's Qt parent and deletes it, so the pointer must not be
        // deleted elsewhere.
        practice = new LiveHotkeyPractice(command | shift, 49, [this] { ++successes; }, reduceMotion, gate, this);
        setFocusPolicy(Qt::StrongFocus);
        resize(400, 300);
    }
    LiveHotkeyPractice* practice;
    int successes = 0;
    // Filled only by presses that get past the practice. A consumed press leaves the size
    // unchanged, which is how the tests tell the two apart.
    std::vector<int> reached;

    // Sends a key event as the platform does: to the window first.
    void key(QEvent::Type type, Key key, Qt::KeyboardModifiers modifiers, quint32 xState = 0) {
        // The key's X code travels as the native scan code and the X state as the native
        // modifiers. The window handle exists only once the window has been created, so show()
        // must come before the first call.
        QKeyEvent event(type, key.qt, modifiers, key.x, 0, xState);
        QCoreApplication::sendEvent(windowHandle(), &event);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { reached.push_back(event->key()); }
};

} // namespace

TEST(LiveHotkeyPracticeTest, LabelsHeldKeysAsEveryCombinationIsWritten) {
    EXPECT_EQ(LiveHotkeyPractice::display(0, std::nullopt), QString());
    // The order of the names is fixed and does not follow the numeric order of the bits.
    EXPECT_EQ(LiveHotkeyPractice::display(command | shift | option | 0x40000, 49),
              QStringLiteral("Ctrl+Alt+Shift+Super+Space"));
    // Caps Lock and the bit 0x800000 are left out of the label, so only Shift remains.
    EXPECT_EQ(LiveHotkeyPractice::display(capsLock | 0x800000 | shift, std::nullopt), QStringLiteral("Shift"));
    EXPECT_EQ(LiveHotkeyPractice::display(command, 36), QStringLiteral("Ctrl+Return"));
    EXPECT_EQ(LiveHotkeyPractice::display(0, 18), QStringLiteral("1"));
}

TEST(LiveHotkeyPracticeTest, KeysOfTheWindowChangeTheLabelAndOnlyTheExactComboIsConsumed) {
    PracticeWindow window(nullptr);
    window.show();
    ASSERT_TRUE(window.practice->isMonitoring());
    LiveHotkeyPractice& practice = *window.practice;
    EXPECT_EQ(practice.cardText(), QStringLiteral("Ctrl+Shift+Space")) << "the target while nothing is held";

    struct Step {
        QEvent::Type type;
        Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 xState;
        const char* label;
        bool reachesWindow; // for presses
    };
    const auto ctrl = Qt::ControlModifier;
    const auto shiftMod = Qt::ShiftModifier;
    const auto alt = Qt::AltModifier;
    // Modifiers describe the state before the event, as X reports it. Pressing Control with Shift
    // held carries only Shift, yet the label must read Ctrl+Shift; releasing it still carries
    // both, yet the label must drop Ctrl. The last two rows are near misses: an extra Alt, and
    // Caps Lock, which the label hides but which still prevents a match.
    const Step steps[] = {
        {QEvent::KeyPress, shiftKey, Qt::NoModifier, 0, "Shift", true},
        {QEvent::KeyPress, controlKey, shiftMod, 0, "Ctrl+Shift", true},
        {QEvent::KeyRelease, controlKey, shiftMod | ctrl, 0, "Shift", false},
        {QEvent::KeyRelease, shiftKey, shiftMod, 0, "", false},
        {QEvent::KeyPress, letterA, shiftMod | ctrl, 0, "Ctrl+Shift+A", true},
        {QEvent::KeyPress, returnKey, Qt::NoModifier, 0, "Return", true},
        {QEvent::KeyPress, space, shiftMod | ctrl | alt, 0, "Ctrl+Alt+Shift+Space", true},
        {QEvent::KeyPress, space, shiftMod | ctrl, 2 /* Lock */, "Ctrl+Shift+Space", true},
    };
    for (const Step& step : steps) {
        const std::size_t before = window.reached.size();
        window.key(step.type, step.key, step.modifiers, step.xState);
        EXPECT_EQ(practice.liveLabel(), QString::fromUtf8(step.label)) << step.label;
        if (step.type == QEvent::KeyPress) {
            EXPECT_EQ(window.reached.size(), before + 1) << step.label << ": passes through";
        }
        EXPECT_FALSE(practice.succeeded()) << step.label;
    }
    EXPECT_EQ(practice.cardText(), QStringLiteral("Ctrl+Shift+Space")) << "the live label, not the target";

    const std::size_t before = window.reached.size();
    // Same key and modifiers as the last row but without the lock state, so this is the first
    // exact match.
    window.key(QEvent::KeyPress, space, shiftMod | ctrl);
    EXPECT_TRUE(practice.succeeded());
    EXPECT_EQ(window.reached.size(), before) << "the matching press is consumed";
    EXPECT_EQ(practice.cardText(), QStringLiteral("開いた！"));
    EXPECT_EQ(practice.instructionText(), QStringLiteral("カーソルの位置に Tessa Rune が出たはず。離して選べば実行されます。"));
    // After success the keys pass through again, repeats of the match included.
    window.key(QEvent::KeyPress, space, shiftMod | ctrl);
    EXPECT_EQ(window.reached.size(), before + 1);
}

TEST(LiveHotkeyPracticeTest, APressThroughTheGateSucceedsOnceAfterNineTenthsOfASecond) {
    // The window keeps a pointer to the gate, so the gate is declared first and destroyed last.
    HotkeyPracticeGate gate;
    PracticeWindow window(&gate);
    window.show();
    window.activateWindow();
    // Activation is up to the window system and arrives through the event loop. The 60 seconds are
    // only a ceiling, since the wait ends as soon as the gate opens.
    ASSERT_TRUE(test::spinUntil([&] { return gate.isOpen(); }, 60000)) << "open while in the active window";
    EXPECT_EQ(window.practice->instructionText(),
              QStringLiteral("どこでもいいので押してみて。今 Ctrl+Shift+Space を押すと、いまカーソルがある場所にメニューが出ます。"));

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(gate.notice(49, command | shift));
    EXPECT_TRUE(window.practice->succeeded());
    EXPECT_TRUE(gate.notice(49, command | shift)) << "held again: still the practice's, no second success";
    ASSERT_TRUE(test::spinUntil([&] { return window.successes > 0; }, 60000));
    // The bound sits below 900 because a coarse Qt timer may fire 5 percent early, which for 900
    // ms is 855.
    EXPECT_GE(clock.elapsed(), 850);
    // A condition that is never true keeps the event loop running for the full time, long enough
    // for a second callback to show up.
    test::spinUntil([] { return false; }, 1100);
    EXPECT_EQ(window.successes, 1);

    window.hide();
    EXPECT_FALSE(gate.isOpen()) << "leaving the page closes the gate";
    EXPECT_FALSE(window.practice->isMonitoring());
}

TEST(LiveHotkeyPracticeTest, LeavingThePageKeepsTheSuccessButClosingTheWindowDropsIt) {
    auto window = std::make_unique<PracticeWindow>(nullptr);
    int* successes = &window->successes;
    window->show();
    window->practice->handle(command | shift, 49);
    // Hiding ends the watching, but the callback already scheduled by the match must still arrive.
    window->practice->hide(); // the page goes, the window stays
    ASSERT_TRUE(test::spinUntil([&] { return *successes > 0; }, 60000));
    EXPECT_EQ(*successes, 1);

    auto closing = std::make_unique<PracticeWindow>(nullptr);
    bool called = false;
    // A second practice reports to a local variable, because the window's own counter is gone once
    // the window is destroyed.
    auto* practice = new LiveHotkeyPractice(command | shift, 49, [&] { called = true; }, false, nullptr, closing.get());
    closing->show();
    practice->handle(command | shift, 49);
    // Destroyed well within the 900 ms delay, so the callback is still pending here. The 1200 ms
    // that follow outlast it.
    closing.reset();
    test::spinUntil([] { return false; }, 1200);
    EXPECT_FALSE(called);
}

TEST(LiveHotkeyPracticeTest, ReducedMotionKeepsTheCardSizeAndShowingTwiceWatchesOnce) {
    // The arguments are success and reduced motion. The card grows only on success with motion
    // allowed.
    EXPECT_DOUBLE_EQ(LiveHotkeyPractice::cardScale(true, false), 1.04);
    EXPECT_DOUBLE_EQ(LiveHotkeyPractice::cardScale(true, true), 1.0);
    EXPECT_DOUBLE_EQ(LiveHotkeyPractice::cardScale(false, false), 1.0);

    PracticeWindow window(nullptr, true);
    window.show();
    window.practice->show();
    window.practice->handle(command | shift, 49);
    EXPECT_DOUBLE_EQ(window.practice->currentCardScale(), 1.0);
    // One filter only: a key still changes the label once and is not handled twice.
    window.key(QEvent::KeyPress, shiftKey, Qt::NoModifier);
    // The success above does not freeze the label, which goes on following the keys.
    EXPECT_EQ(window.practice->liveLabel(), QStringLiteral("Shift"));
}
