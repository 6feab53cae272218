/*
 * Runs the program as a process of its own over a library file written beforehand, picks a saved
 * entry in Settings and checks that the pick works outside Settings. Named elements are found
 * through the accessibility bus. A picker popover is found by its width, and the point to click in
 * it comes from laying out the same picker in the test process. The fixture holds these shared
 * steps, and its tests follow a trigger to the ring it opens, a keystroke to another window and a
 * text to a terminal.
 */
#include "Live/AtSpiSupport.hpp"
#include "Live/LibraryPickerLayout.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Live/TerminalCopyingToFile.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QLayout>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace library_e2e {

// Command is the Ctrl key here.
using namespace test::macKeys;

QString shot(const QString& name) { return test::artifactsDir() + u"/library-e2e-"_s + name + u".png"_s; }

// Grabs the whole screen, since the popovers and the ring belong to another process and can't be
// rendered from here as widgets.
void saveScreen(const QString& name) { QGuiApplication::primaryScreen()->grabWindow(0).save(shot(name)); }

// The real program on fresh folders whose library file is written before it starts: saving entries
// through the library pane is covered by its own live tests, and driving it here would only slow
// these down. The picks and the presses are real input.
class LibraryEndToEnd : public ::testing::Test {
protected:
    // The save is awaited before the start, so the program finds the finished file. A fatal
    // failure in a helper only leaves that helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void startWithLibrary(const GlobalLibrary& library) {
        GlobalLibraryStore store(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName)));
        test::awaitTask(store.save(library));
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
        ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    }
    // Starts with the saved action and, in Settings, picks it from the library for the starter ring's
    // "コピー" (Ctrl+C, selection key 2).
    void startWithActionForTheCopyItem(const SavedAction& saved) {
        GlobalLibrary library;
        library.savedActions = {saved};
        ASSERT_NO_FATAL_FAILURE(startWithLibrary(library));
        // Kept to recognise the pick later: the wait at the end looks for an action that differs
        // from this one, so the saved action must not equal the item's own Ctrl+C.
        const std::optional<Action> before = storedMainMenuAction(started.menus(), u"コピー"_s);
        ASSERT_TRUE(before);
        ASSERT_NO_FATAL_FAILURE(clickEach({u"コピー"_s, u"ライブラリから選ぶ"_s}));
        std::optional<QRect> popover;
        // The assignment inside the condition keeps the rectangle of the popover that ended the
        // wait.
        ASSERT_TRUE(waitUntil([&] { return (popover = popoverOfWidth(input.client(), ActionLibraryPicker::panelWidth)).has_value(); }));
        saveScreen(u"action-picker"_s);
        // The program's widgets can't be asked for their geometry, so an equal picker with the
        // same entries is measured here. The size check below stops the test if the two layouts
        // differ, as the offset would then miss the row.
        const PickerLayout picker = laidOut(new ActionLibraryPicker(library.savedActions, {}), ActionLibraryPicker::panelWidth);
        ASSERT_EQ(picker.size, popover->size()) << "laid out as the program lays it out";
        // The offset counts from the popover's corner: with the popover at (600, 300) and the
        // first row at (20, 60), the click goes to (620, 360).
        input.click(popover->topLeft() + picker.firstRow);
        ASSERT_TRUE(waitUntil([&] { return !popoverOfWidth(input.client(), ActionLibraryPicker::panelWidth); }));
        ASSERT_TRUE(waitUntil([&] { return storedMainMenuAction(started.menus(), u"コピー"_s) != before; }))
            << "the pick is stored\n" << qPrintable(program->log());
        saveScreen(u"action-picked"_s);
    }
    // Clicks the named elements one after the other, each once it is on the screen.
    void clickEach(const QStringList& names) {
        for (const QString& name : names) {
            // The result is keyed by the name looked up. If the element isn't found the size is 0,
            // and the test stops before found[name] could give an empty rectangle to click.
            const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {name}, output);
            ASSERT_EQ(found.size(), 1) << qPrintable(name) << "\n" << qPrintable(output);
            input.click(found[name].center());
        }
    }
    // Waits until the ring panel is on the screen.
    bool ringShown() {
        // Returns false on a timeout instead of failing the test, so a caller holding keys down
        // can release them first.
        return waitUntil([&] { return ringWindowShown(input.client().xcb(), input.client().root()); });
    }
    void pointAtTheMiddle() {
        // A detail of 0 makes the motion absolute; (960, 540) is the middle of a 1920 by 1080
        // screen.
        xcb_test_fake_input(input.client().xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.client().root(), 960,
                            540, 0);
        input.client().sync();
    }

    // The two references below are bound to members of this object, so it has to be declared
    // before them.
    StartedProgram started;
    AccessibilityBus& bus = started.bus;
    std::optional<ProgramUnderTest>& program = started.program;
    LiveInput input;
    QString output;
};

TEST_F(LibraryEndToEnd, ASavedTriggerPickedForAMenuOpensItsRing) {
    const KeyCombo ctrlAltJ(macJ, EventFlags::maskCommand | EventFlags::maskAlternate);
    GlobalLibrary library;
    library.savedTriggers = {SavedTrigger(QUuid::createUuid(), u"左手の開き方"_s, TriggerKind::hotkey(ctrlAltJ),
                                          OperationMode::releaseOrClick)};
    ASSERT_NO_FATAL_FAILURE(startWithLibrary(library));

    ASSERT_NO_FATAL_FAILURE(clickEach({u"開き方を追加"_s}));
    std::optional<QRect> popover;
    ASSERT_TRUE(waitUntil([&] { return (popover = popoverOfWidth(input.client(), TriggerLibraryPicker::panelWidth)).has_value(); }));
    saveScreen(u"trigger-picker"_s);
    const PickerLayout picker =
        laidOut(new TriggerLibraryPicker(library.savedTriggers, {}, {}), TriggerLibraryPicker::panelWidth);
    ASSERT_EQ(picker.size, popover->size()) << "laid out as the program lays it out";
    input.click(popover->topLeft() + picker.firstRow);
    // The menu's new trigger row.
    const QString row = u"label="_s + TriggerKind::hotkey(ctrlAltJ).displayLabel();
    ASSERT_EQ(bus.locate(u"Tessarune"_s, {row}, output).size(), 1) << qPrintable(output);
    saveScreen(u"trigger-added"_s);

    pointAtTheMiddle();
    // The modifiers go down before J, so the combination is complete at the moment J is pressed.
    for (const std::uint16_t k : {macCommand, macOption, macJ}) {
        input.client().fakeKey(XCB_KEY_PRESS, key(k));
    }
    // Only stored here and checked after the releases: leaving the test at this point would keep
    // Ctrl, Alt and J pressed on the X server for whatever runs next.
    const bool shown = ringShown();
    waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    saveScreen(u"trigger-ring"_s);
    for (const std::uint16_t k : {macJ, macOption, macCommand}) {
        input.client().fakeKey(XCB_KEY_RELEASE, key(k));
    }
    EXPECT_TRUE(shown) << qPrintable(program->log());
}

TEST_F(LibraryEndToEnd, ASavedKeystrokePickedForAnItemReachesTheWindowInFront) {
    // Differs from the item's former Ctrl+C in both key and modifiers, so the window in front can
    // tell the new action from the old one.
    const KeyCombo ctrlShiftK(macK, EventFlags::maskCommand | EventFlags::maskShift);
    ASSERT_NO_FATAL_FAILURE(
        startWithActionForTheCopyItem(SavedAction(QUuid::createUuid(), u"署名を挿入"_s, Action::keystroke(ctrlShiftK))));

    // Another application comes to the front, Settings staying open behind it.
    KeyRecorder front;
    front.setWindowTitle(u"front"_s);
    ASSERT_TRUE(showFocused(front));
    ASSERT_TRUE(openRingAndPick(input.client(), macTwo, shot(u"action-ring"_s))) << qPrintable(program->log());
    // Waits for the K press first; the modifiers and the absence of C and 2 are checked once it
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_K, true) == 1; })) << qPrintable(program->log());
    EXPECT_EQ(front.firstPressModifiers(Qt::Key_K), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(front.count(Qt::Key_C, true), 0) << "the item no longer copies";
    EXPECT_EQ(front.count(Qt::Key_2, true), 0) << "the selection key stayed with the ring";
}

TEST_F(LibraryEndToEnd, ASavedTextPickedForAnItemArrivesWholeInATerminalInFront) {
    // Mixes Japanese, an umlaut and two line breaks, one of them at the very end, so a lost
    // character or a dropped last Return shows up in the comparison.
    const QString greeting = u"日本語 ü\nzweite Zeile\n"_s;
    ASSERT_NO_FATAL_FAILURE(
        startWithActionForTheCopyItem(SavedAction(QUuid::createUuid(), u"挨拶を入力"_s, Action::text(greeting))));

    // A terminal comes to the front, Settings staying open behind it.
    EwmhWindowSystem windows(std::make_shared<X11Connection>());
    TerminalCopyingToFile terminal(u"xterm"_s, {}, false);
    // The terminal has to be ready before the ring is used, because the text goes to whichever
    // window is in front.
    ASSERT_TRUE(terminal.waitReady(windows));
    ASSERT_TRUE(openRingAndPick(input.client(), macTwo, shot(u"text-ring"_s))) << qPrintable(program->log());
    // Compares the entire text, so a part that has arrived so far keeps the wait going, and
    // anything extra makes it fail.
    EXPECT_TRUE(waitUntil([&] { return terminal.typed() == greeting; }))
        << qPrintable(terminal.typed()) << "\n" << qPrintable(program->log());
}

} // namespace library_e2e
