#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"

#include "Features/LurelRing/Views/LurelMetrics.hpp"
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace ring_keys_e2e {

using namespace test::macKeys;

void ringKeysScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/ring-keys-e2e-"_s + name + u".png"_s);
}

// What the window in front was given, in order ("+" a press, "-" a release), for a failure to show.
QString keysGiven(const KeyRecorder& front) {
    QStringList given;
    for (const KeyRecorder::Key& k : front.keys) {
        given << (k.press ? u"+"_s : u"-"_s) + QKeySequence(k.key).toString();
    }
    return given.join(u' ');
}

// The keys of the window in front whose release came without their press: what a key the ring took
// would leave behind.
std::vector<int> loneReleases(const KeyRecorder& front) {
    std::map<int, int> down;
    std::vector<int> lone;
    for (const KeyRecorder::Key& k : front.keys) {
        if (k.press) {
            down[k.key] = 1; // a repeat is no second press
        } else if (down[k.key] == 0) {
            lone.push_back(k.key);
        } else {
            down[k.key] = 0;
        }
    }
    return lone;
}

// The real program on fresh folders with its starter menus, a window of another application in
// front that notes every key it is given, and real keys and clicks through XTest.
class RingKeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(waitUntil([&] { return storedMainMenu(menus()).has_value(); })) << "the starter menus are stored";
    }
    void startProgram() {
        program.emplace(QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(program->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(log());
        ASSERT_TRUE(showFocused(front));
    }
    QString log() const { return program ? program->log() : QString(); }
    MenuStore& menus() {
        if (!m_menus) {
            m_menus.emplace(MenusController::makeLiveContainer());
        }
        return *m_menus;
    }

    // The starter's hotkey (Ctrl+Shift+Space) in `mode`, and whatever `alsoChange` does to the menu:
    // stored while the program is stopped, then the program started again.
    void restartWithHotkeyMode(OperationMode mode, const std::function<void(Menu&)>& alsoChange = {}) {
        std::optional<Menu> main = storedMainMenu(menus());
        ASSERT_TRUE(main.has_value());
        if (alsoChange) {
            alsoChange(*main);
        }
        bool found = false;
        for (Trigger& trigger : main->triggers) {
            if (trigger.kind().hotkeyCombo() != nullptr) {
                trigger.setOperationMode(mode);
                found = true;
            }
        }
        ASSERT_TRUE(found) << "the starter menu has its hotkey";
        program.reset();
        test::awaitTask(menus().updateMenu(*main));
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    xcb_connection_t* c() { return input.client().xcb(); }
    std::optional<QRect> ring() { return ringWindow(c(), input.client().root()); }
    bool ringShownAt(QPoint pointer) {
        const std::optional<QRect> at = ring();
        return at && (at->center() - pointer).manhattanLength() <= 2;
    }
    void pointTo(QPoint at) { input.warpPointer(at); }
    void press(const std::vector<std::uint16_t>& keys) {
        for (const std::uint16_t k : keys) {
            input.client().queueKey(XCB_KEY_PRESS, key(k));
        }
        input.client().sync();
    }
    void release(const std::vector<std::uint16_t>& keys) {
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
            input.client().queueKey(XCB_KEY_RELEASE, key(*k));
        }
        input.client().sync();
    }
    // The window in front has been handed everything sent before: a tap of Shift comes after it.
    bool frontCaughtUp() {
        const int before = front.count(Qt::Key_Shift, false);
        input.client().tap({key(macShift)});
        return waitUntil([&] { return front.count(Qt::Key_Shift, false) > before; });
    }
    int copies() const {
        int found = 0;
        for (const KeyRecorder::Key& k : front.keys) {
            found += k.press && k.key == Qt::Key_C && k.modifiers.testFlag(Qt::ControlModifier) ? 1 : 0;
        }
        return found;
    }
    // Presses of `key` the window in front was given with Ctrl and no other modifier.
    int withCtrlAlone(int key) const {
        const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
        return int(std::count_if(front.keys.begin(), front.keys.end(), [&](const KeyRecorder::Key& k) {
            return k.press && k.key == key && (k.modifiers & held) == Qt::ControlModifier;
        }));
    }
    // The window in front has the input focus and is the active window, as the server tells now.
    bool frontHasTheFocus() {
        auto* focus = xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr);
        const bool focused = focus != nullptr && focus->focus == xcb_window_t(front.winId());
        free(focus);
        const std::optional<xcb_window_t> active = input.client().activeWindow();
        return focused && active == xcb_window_t(front.winId());
    }
    // The centre of the shown ring's item at `order`.
    std::optional<QPoint> itemAt(int order) {
        const std::optional<QRect> shown = ring();
        if (!shown) {
            return std::nullopt;
        }
        return shown->center() + LurelRingGeometry::itemOffset(order, LurelMetrics()).toPoint();
    }

    std::optional<ProgramUnderTest> program;
    LiveInput input;
    KeyRecorder front;
    const std::vector<std::uint16_t> hotkey{macCommand, macShift, macSpace};
    const QPoint first{960, 540};
    const QPoint second{700, 450};

private:
    std::optional<MenuStore> m_menus;
};

} // namespace ring_keys_e2e

using namespace ring_keys_e2e;

// In every operation mode the hotkey tapped opens the ring at the pointer, pressed again closes it
// (held until the ring has gone, then let go) and tapped a third time opens it at the pointer again.
// The window in front is handed nothing of the keys the ring took: no release without its press.
TEST_F(RingKeysEndToEnd, TheHotkeyPressedAgainClosesTheRingInEveryMode) {
    for (const OperationMode mode : {OperationMode::releaseOrClick, OperationMode::toggle, OperationMode::click}) {
        const QString name = QString::fromLatin1(rawText(mode).data());
        SCOPED_TRACE(qPrintable(name));
        if (mode != OperationMode::releaseOrClick) {
            ASSERT_NO_FATAL_FAILURE(restartWithHotkeyMode(mode));
        }
        front.keys.clear();
        pointTo(first);
        input.client().tap({key(macCommand), key(macShift), key(macSpace)});
        ASSERT_TRUE(waitUntil([&] { return ringShownAt(first); })) << qPrintable(log());
        ringKeysScreen(name + u"-opened"_s);

        pointTo(second);
        press(hotkey);
        ASSERT_TRUE(waitUntil([&] { return !ring().has_value(); })) << "pressed again, it closes\n"
                                                                   << qPrintable(log());
        release(hotkey);
        ringKeysScreen(name + u"-closed"_s);

        input.client().tap({key(macCommand), key(macShift), key(macSpace)});
        ASSERT_TRUE(waitUntil([&] { return ringShownAt(second); })) << "tapped again, it opens at the pointer\n"
                                                                    << qPrintable(log());
        ringKeysScreen(name + u"-opened-again"_s);
        input.chord({key(macEscape)});
        ASSERT_TRUE(waitUntil([&] { return !ring().has_value(); }));

        ASSERT_TRUE(frontCaughtUp());
        EXPECT_EQ(loneReleases(front), std::vector<int>{}) << qPrintable(keysGiven(front));
        EXPECT_EQ(front.count(Qt::Key_Space, true) + front.count(Qt::Key_Space, false), 0) << qPrintable(keysGiven(front));
        EXPECT_EQ(front.count(Qt::Key_Escape, true) + front.count(Qt::Key_Escape, false), 0)
            << qPrintable(keysGiven(front)) << "\n" << qPrintable(log());
    }
}

// Held, the hotkey keeps the ring open while it is down: let go over nothing, the ring waits for a
// click and the hotkey pressed again closes it; let go over an item, the item runs and the ring
// closes. A mouse trigger pressed while the ring is shown opens it again at the pointer.
TEST_F(RingKeysEndToEnd, AHeldHotkeyAndAMouseTriggerWhileTheRingIsShown) {
    pointTo(first);
    press(hotkey);
    ASSERT_TRUE(waitUntil([&] { return ringShownAt(first); })) << qPrintable(log());
    release(hotkey);
    // Let go over nothing, it waits for a click, and the hotkey closes it. Had the release closed
    // it, the press would open it again before the close had taken the window away.
    input.client().tap({key(macCommand), key(macShift), key(macSpace)});
    ASSERT_TRUE(waitUntil([&] { return !ring().has_value(); })) << qPrintable(log());

    // Held again, the pointer onto "コピー" (the second item), let go there.
    press(hotkey);
    std::optional<QRect> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = ring()).has_value(); })) << qPrintable(log());
    const LurelMetrics metrics;
    const QPoint copy = shown->center() + LurelRingGeometry::itemOffset(1, metrics).toPoint();
    const int half = int(metrics.itemDiameter / 2) + 8;
    const QRect tile(copy - QPoint(half, half), QSize(2 * half, 2 * half));
    const QImage before = stillScreen(tile);
    pointTo(copy);
    ASSERT_TRUE(waitUntilRedrawn(tile, before)) << "the item lifts under the pointer";
    ringKeysScreen(u"held-over-copy"_s);
    release(hotkey);
    ASSERT_TRUE(waitUntil([&] { return copies() == 1; })) << "the item ran\n"
                                                         << qPrintable(keysGiven(front)) << "\n" << qPrintable(log());
    EXPECT_FALSE(ring().has_value());

    // The ring shown, then the starter's middle button held at another place: the ring opens there.
    pointTo(first);
    input.client().tap({key(macCommand), key(macShift), key(macSpace)});
    ASSERT_TRUE(waitUntil([&] { return ringShownAt(first); })) << qPrintable(log());
    pointTo(second);
    input.client().fakeKey(XCB_BUTTON_PRESS, 2);
    const bool moved = waitUntil([&] { return ringShownAt(second); });
    input.client().fakeKey(XCB_BUTTON_RELEASE, 2);
    ASSERT_TRUE(moved) << "the mouse trigger opens the ring again at the pointer\n" << qPrintable(log());
    ringKeysScreen(u"mouse-again"_s);
    input.chord({key(macEscape)});
    ASSERT_TRUE(waitUntil([&] { return !ring().has_value(); }));
    ASSERT_TRUE(frontCaughtUp());
    EXPECT_EQ(loneReleases(front), std::vector<int>{}) << qPrintable(keysGiven(front));
}

// An item picked by its selection key runs, and the key is the ring's whole: held until the ring has
// gone and let go then, its release reaches the window in front no more than its press did. The
// item's keys reach that window once the key is up.
TEST_F(RingKeysEndToEnd, ASelectionKeyHeldPastThePickIsTheRingsWhole) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        pointTo(first);
        input.client().tap({key(macCommand), key(macShift), key(macSpace)});
        ASSERT_TRUE(waitUntil([&] { return ringShownAt(first); })) << qPrintable(log());
        press({macTwo});
        ASSERT_TRUE(waitUntil([&] { return !ring().has_value(); })) << qPrintable(log());
        release({macTwo});
        ASSERT_TRUE(waitUntil([&] { return copies() == round + 1; })) << "the item's keys arrive\n"
                                                                      << qPrintable(log());
    }
    ASSERT_TRUE(frontCaughtUp());
    EXPECT_EQ(front.count(Qt::Key_2, true) + front.count(Qt::Key_2, false), 0) << qPrintable(keysGiven(front));
    EXPECT_EQ(loneReleases(front), std::vector<int>{}) << qPrintable(keysGiven(front));
}

// In toggle mode a pick runs the item and the ring stays open: the item's keys (a combination, a
// macro's steps, a text pasted) reach the window in front all the same, picked by a selection key
// (held past the keys' arrival) or by a click, also with the hotkey still held. The ring keeps the
// keyboard between the picks: its selection keys and Escape still work, and the window in front is
// handed nothing of the keys the ring took.
TEST_F(RingKeysEndToEnd, InToggleModeTheItemsKeysReachTheWindowInFrontWhileTheRingStaysOpen) {
    ASSERT_NO_FATAL_FAILURE(restartWithHotkeyMode(OperationMode::toggle, [](Menu& main) {
        main.items.emplace_back(QUuid::createUuid(), u"Greeting"_s, u"text.bubble"_s, Action::text(u"hello"_s), 6,
                                u"7"_s);
    }));
    const int copyItem = 1, selectAllAndCopyItem = 3;

    pointTo(first);
    input.client().tap({key(macCommand), key(macShift), key(macSpace)});
    ASSERT_TRUE(waitUntil([&] { return ringShownAt(first); })) << qPrintable(log());
    press({macTwo});
    ASSERT_TRUE(waitUntil([&] { return withCtrlAlone(Qt::Key_C) == 1; }))
        << "picked by its key, the item's Ctrl+C arrives\n" << qPrintable(keysGiven(front)) << "\n" << qPrintable(log());
    release({macTwo});
    EXPECT_TRUE(ringShownAt(first)) << "the ring stays open";
    EXPECT_TRUE(frontHasTheFocus()) << "the ring takes no focus";

    const std::optional<QPoint> macro = itemAt(selectAllAndCopyItem);
    ASSERT_TRUE(macro.has_value());
    input.click(*macro);
    ASSERT_TRUE(waitUntil([&] { return withCtrlAlone(Qt::Key_A) == 1 && withCtrlAlone(Qt::Key_C) == 2; }))
        << "clicked, the macro's Ctrl+A and Ctrl+C arrive\n" << qPrintable(keysGiven(front)) << "\n" << qPrintable(log());
    EXPECT_TRUE(ringShownAt(first));
    EXPECT_TRUE(frontHasTheFocus()) << "a click on the ring takes no focus";
    ringKeysScreen(u"toggle-after-click"_s);

    input.client().tap({key(macSeven)});
    ASSERT_TRUE(waitUntil([&] { return withCtrlAlone(Qt::Key_V) == 1; }))
        << "the text is pasted\n" << qPrintable(keysGiven(front)) << "\n" << qPrintable(log());
    EXPECT_TRUE(ringShownAt(first));
    input.chord({key(macEscape)});
    ASSERT_TRUE(waitUntil([&] { return !ring().has_value(); })) << "Escape still closes it";

    // Opened by the hotkey held, an item clicked while it is still down.
    pointTo(second);
    press(hotkey);
    ASSERT_TRUE(waitUntil([&] { return ringShownAt(second); })) << qPrintable(log());
    const std::optional<QPoint> copy = itemAt(copyItem);
    ASSERT_TRUE(copy.has_value());
    input.click(*copy);
    ASSERT_TRUE(waitUntil([&] { return withCtrlAlone(Qt::Key_C) == 3; }))
        << "clicked with the hotkey held, exactly Ctrl+C arrives\n" << qPrintable(keysGiven(front)) << "\n"
        << qPrintable(log());
    // Let go, the hotkey leaves the ring open (its release is heard before the key pressed next).
    release(hotkey);
    input.client().tap({key(macTwo)});
    ASSERT_TRUE(waitUntil([&] { return withCtrlAlone(Qt::Key_C) == 4; }))
        << "a selection key still picks\n" << qPrintable(keysGiven(front)) << "\n" << qPrintable(log());
    EXPECT_TRUE(ringShownAt(second));
    input.chord({key(macEscape)});
    ASSERT_TRUE(waitUntil([&] { return !ring().has_value(); })) << "Escape still closes it";

    ASSERT_TRUE(frontCaughtUp());
    EXPECT_EQ(loneReleases(front), std::vector<int>{}) << qPrintable(keysGiven(front));
    for (const int taken : {Qt::Key_2, Qt::Key_7, Qt::Key_Escape, Qt::Key_Space}) {
        EXPECT_EQ(front.count(taken, true) + front.count(taken, false), 0) << qPrintable(keysGiven(front));
    }
    EXPECT_EQ(withCtrlAlone(Qt::Key_C), 4) << qPrintable(keysGiven(front));
}
