#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/RecentIconsStore.hpp"
#include "Features/Settings/Choosers/SymbolKeywords.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace reader_keys_e2e {

using namespace test::macKeys;

void saveScreen(const QString& name) {
    const auto grab = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    waitUntilStill(grab, 100, 10000);
    grab().save(test::artifactsDir() + u"/reader-keys-"_s + name + u".png"_s);
}

// Prints every element of the application that says it has the focus: "FOCUSED [role] name".
constexpr const char* focusedElementsScript = R"PY(
app_name = sys.argv[1]
for (node, name, role, _) in elements(app_name):
    try:
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            print("FOCUSED [%s] %s" % (role, name))
    except Exception:
        pass
)PY";

// Prints every element of the application on the screen that can take the focus: "[role] name".
constexpr const char* focusableElementsScript = R"PY(
app_name = sys.argv[1]
for (node, name, role, _) in elements(app_name):
    try:
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
            print("[%s] %s" % (role, name))
    except Exception:
        pass
)PY";

// Waits until `element` ("[role] name") is heard after the first `skip` focus events.
bool hears(FocusListener& trail, const QString& element, qsizetype skip) {
    return waitUntil([&] { return trail.heard().mid(skip).contains(element); }, 30000);
}

// Presses Tab until `element` ("[role] name") is heard; false after `limit` presses. Each press is
// heard before the next: a list that takes the focus is heard as the list, then its current row
// (a list without one, only as the list).
bool tabUntil(LiveInput& input, FocusListener& trail, const QString& element, int limit) {
    for (int presses = 0; presses < limit; ++presses) {
        const qsizetype before = trail.heard().size();
        input.chord({key(macTab)});
        waitUntil([&] { return trail.heard().size() > before; }, 30000);
        if (trail.heard().last().startsWith(u"[list] "_s)) {
            waitUntil([&] { return trail.heard().size() > before + 1; }, 3000); // its row, when it has one
        }
        if (trail.heard().mid(before).contains(element)) {
            return true;
        }
    }
    return false;
}

// The focus events that a reader has no name for, or could not read at all.
QStringList nameless(FocusListener& trail) {
    QStringList found = trail.lost();
    for (const QString& line : trail.heard()) {
        if (line.endsWith(u"] "_s)) {
            found << line;
        }
    }
    return found;
}

// The program on fresh folders (a recent icon among its settings), a reader listening, and Settings
// opened by a second launch with the first stop of its chain focused.
class ReaderKeysSettings : public ::testing::Test {
protected:
    void SetUp() override {
        RecentIconsStore::record(LurelIcon::sfSymbol(u"star.fill"_s));
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        heard.emplace(started.bus);
        ASSERT_TRUE(heard->ready());
        ASSERT_NO_FATAL_FAILURE(
            started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
        ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "Settings is active";
        ASSERT_TRUE(hears(*heard, u"[push button] サイドバーを隠す"_s, 0)) << qPrintable(heard->heard().join(u'\n'));
    }

    StartedProgram started;
    LiveInput input;
    std::optional<FocusListener> heard;
};

// Down and Up through the sidebar: each move is heard once, for the row the keys are on, and nothing
// else says it has the focus.
TEST_F(ReaderKeysSettings, EachMoveThroughTheSidebarIsHeardOnceForTheRowWithTheKeys) {
    FocusListener& trail = *heard;
    const qsizetype entered = trail.heard().size();
    input.chord({key(macTab)});
    ASSERT_TRUE(hears(trail, u"[list item] グローバル 2"_s, entered)) << qPrintable(trail.heard().join(u'\n'));
    EXPECT_EQ(trail.heard().mid(entered), (QStringList{u"[list] プロファイル"_s, u"[list item] グローバル 2"_s}))
        << "Tab into the list is heard as the list, then its row";
    const qsizetype start = trail.heard().size();
    const QStringList rows{u"[list item] ライブラリ 0"_s, u"[list item] グローバル 2"_s, u"[list item] ライブラリ 0"_s,
                           u"[list item] グローバル 2"_s};
    for (qsizetype move = 0; move < rows.size(); ++move) {
        input.chord({key(move % 2 == 0 ? macDown : macUp)});
        ASSERT_TRUE(hears(trail, rows[move], start + move)) << qPrintable(trail.heard().join(u'\n'));
    }
    // A Tab out of the list ends the trail at a known stop: what was heard in between is all there is.
    input.chord({key(macTab)});
    ASSERT_TRUE(hears(trail, u"[list item] Lurel の見た目"_s, start)) << qPrintable(trail.heard().join(u'\n'));
    const QStringList expected = rows + QStringList{u"[list] 設定"_s, u"[list item] Lurel の見た目"_s};
    EXPECT_EQ(trail.heard().mid(start), expected) << qPrintable(trail.heard().join(u'\n'));
    EXPECT_EQ(trail.lost(), QStringList()) << "each row heard is still there when the reader asks";

    // Read as a tree: the row with the keys and its list, nothing else.
    QString output;
    ASSERT_EQ(started.bus.run(focusedElementsScript, {u"Tessarune"_s}, output), 0) << qPrintable(output);
    QStringList focused = output.split(u'\n', Qt::SkipEmptyParts);
    focused.sort();
    EXPECT_EQ(focused, (QStringList{u"FOCUSED [list item] Lurel の見た目"_s, u"FOCUSED [list] 設定"_s})) << qPrintable(output);
}

// The first-run window from the keyboard: its buttons are named Tab stops and nothing else is one;
// Return and Space press the button that has the keys (not only the forward one).
TEST(ReaderKeysEndToEnd, TheFirstRunWindowsButtonsAreNamedStopsThatReturnAndSpacePress) {
    StartedProgram started;
    FocusListener trail(started.bus);
    ASSERT_TRUE(trail.ready());
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    LiveInput input;
    ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "the first-run window is active";
    ASSERT_TRUE(hears(trail, u"[push button] 次へ"_s, 0)) << "the forward button has the keys\n"
                                                          << qPrintable(trail.heard().join(u'\n'));
    QString output;
    ASSERT_EQ(started.bus.run(focusableElementsScript, {u"Tessarune"_s}, output), 0) << qPrintable(output);
    QStringList focusable = output.split(u'\n', Qt::SkipEmptyParts);
    focusable.sort();
    EXPECT_EQ(focusable, (QStringList{u"[push button] 次へ"_s, u"[push button] 閉じる"_s})) << qPrintable(output);

    ASSERT_TRUE(tabUntil(input, trail, u"[push button] 閉じる"_s, 1)) << qPrintable(trail.heard().join(u'\n'));
    saveScreen(u"first-run-close"_s);
    ASSERT_TRUE(tabUntil(input, trail, u"[push button] 次へ"_s, 1)) << qPrintable(trail.heard().join(u'\n'));
    saveScreen(u"first-run-next"_s);
    // Return on the forward button: the permission page, which moves on by itself here (posting is
    // allowed on this display) to the practice page.
    input.chord({key(macReturn)});
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"戻る"_s, {u"showing"_s}, output)) << qPrintable(output);
    input.chord({key(macShift), key(macTab)});
    ASSERT_TRUE(hears(trail, u"[push button] 戻る"_s, 0)) << qPrintable(trail.heard().join(u'\n'));
    saveScreen(u"first-run-back"_s);
    // Return presses the back button that has the keys: the permission page again, whose left
    // button now skips it (the same button, renamed, keeps the keys).
    input.chord({key(macReturn)});
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"後で設定する"_s, {u"focused"_s}, output)) << qPrintable(output);
    saveScreen(u"first-run-skip"_s);
    input.chord({key(macSpace)});
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"戻る"_s, {u"focused"_s}, output)) << qPrintable(output);
    EXPECT_EQ(nameless(trail), QStringList()) << qPrintable(trail.heard().join(u'\n'));
}

// Settings from the keyboard: Return presses the button that has the keys, on the pane and in the
// sheet it opens, where a field keeps its own Return. Each stop is photographed with its ring: the
// rail's button and the item list's add pill among them.
TEST_F(ReaderKeysSettings, ReturnPressesTheFocusedButtonInSettingsAndItsSheet) {
    FocusListener& trail = *heard;
    // The ring shows once the keyboard is used: away and back to the rail's button.
    ASSERT_TRUE(tabUntil(input, trail, u"[list] プロファイル"_s, 1)) << qPrintable(trail.heard().join(u'\n'));
    const qsizetype back = trail.heard().size();
    input.chord({key(macShift), key(macTab)});
    ASSERT_TRUE(hears(trail, u"[push button] サイドバーを隠す"_s, back)) << qPrintable(trail.heard().join(u'\n'));
    saveScreen(u"rail-button"_s);
    ASSERT_TRUE(tabUntil(input, trail, u"[push button] アクションを追加"_s, 30)) << qPrintable(trail.heard().join(u'\n'));
    saveScreen(u"add-pill"_s);
    ASSERT_TRUE(tabUntil(input, trail, u"[push button] メニューを追加"_s, 30)) << qPrintable(trail.heard().join(u'\n'));

    const qsizetype opened = trail.heard().size();
    input.chord({key(macReturn)});
    ASSERT_TRUE(hears(trail, u"[text] 名前"_s, opened)) << "Return opens the new-menu sheet\n"
                                                       << qPrintable(trail.heard().join(u'\n'));
    ASSERT_TRUE(tabUntil(input, trail, u"[push button] キャンセル"_s, 10)) << qPrintable(trail.heard().join(u'\n'));
    saveScreen(u"sheet-cancel"_s);
    const qsizetype cancelled = trail.heard().size();
    input.chord({key(macReturn)});
    EXPECT_TRUE(hears(trail, u"[push button] メニューを追加"_s, cancelled))
        << "Return on the cancel button closes the sheet, the focus back on its button\n"
        << qPrintable(trail.heard().join(u'\n'));
    for (const Profile& profile : test::awaitTask(started.menus().allProfiles())) {
        if (!profile.appBundleID) {
            EXPECT_EQ(profile.menuIDs.size(), 2u) << "no menu made";
        }
    }
    EXPECT_EQ(nameless(trail), QStringList()) << qPrintable(trail.heard().join(u'\n'));
}

// The item list's stop is a list a reader announces; the icon picker, with a recent icon, has only
// named stops: Tab goes round it and back to its search.
TEST_F(ReaderKeysSettings, TheItemListIsAListAndTheIconPickersStopsAreNamed) {
    FocusListener& trail = *heard;
    ASSERT_TRUE(tabUntil(input, trail, u"[list] アクション"_s, 30)) << qPrintable(trail.heard().join(u'\n'));
    ASSERT_TRUE(tabUntil(input, trail, u"[push button] このメニューのアイコンを変更"_s, 40))
        << qPrintable(trail.heard().join(u'\n'));
    const qsizetype opened = trail.heard().size();
    const QString search = u"[text] 記号を検索 (例: doc, arrow)"_s;
    input.chord({key(macSpace)});
    ASSERT_TRUE(hears(trail, search, opened)) << qPrintable(trail.heard().join(u'\n'));
    const qsizetype inside = trail.heard().size();
    ASSERT_TRUE(tabUntil(input, trail, search, 12)) << "Tab goes round the picker\n" << qPrintable(trail.heard().join(u'\n'));
    const QStringList round = trail.heard().mid(inside);
    EXPECT_TRUE(round.contains(u"[push button] "_s + SymbolKeywords::readableName(u"star.fill"_s))) << "the recent icon";
    EXPECT_TRUE(round.contains(u"[radio button] よく使う"_s)) << "a category chip";
    // Tab into the grid is heard as the grid, then the cell the keys land on.
    const qsizetype grid = round.indexOf(u"[panel] シンボル"_s);
    ASSERT_GE(grid, 1) << qPrintable(round.join(u'\n'));
    EXPECT_TRUE(round.value(grid - 1).startsWith(u"[radio button] "_s)) << qPrintable(round.join(u'\n'));
    EXPECT_TRUE(round.value(grid + 1).startsWith(u"[push button] "_s)) << qPrintable(round.join(u'\n'));
    EXPECT_EQ(nameless(trail), QStringList()) << qPrintable(trail.heard().join(u'\n'));
}

// The item list from the keyboard: each Down selects the next item of the main menu, whose row comes
// into view and is heard showing; the column scrolls to the last one.
TEST_F(ReaderKeysSettings, TheItemListKeepsTheRowTheKeysChoseInView) {
    FocusListener& trail = *heard;
    std::vector<MenuItem> items;
    if (const std::optional<Menu> menu = storedMainMenu(started.menus())) {
        items = MenuItem::slotOrdered(menu->items);
    }
    ASSERT_GE(items.size(), 6u) << "the starter main menu";
    ASSERT_TRUE(tabUntil(input, trail, u"[list] アクション"_s, 30)) << qPrintable(trail.heard().join(u'\n'));
    saveScreen(u"item-list-entered"_s);
    for (const MenuItem& item : items) {
        const qsizetype before = trail.heard().size();
        input.chord({key(macDown)});
        ASSERT_TRUE(hears(trail, u"[push button] "_s + item.title, before)) << qPrintable(trail.heard().join(u'\n'));
    }
    saveScreen(u"item-list-last-row"_s);
    EXPECT_EQ(trail.hidden(), QStringList()) << "every row the keys moved to is heard showing\n"
                                             << qPrintable(trail.output());
    QString output;
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, items.back().title, {u"focused"_s, u"showing"_s}, output))
        << qPrintable(output);
}

// The excluded applications from the keyboard: Tab from the search (past its two buttons) into their
// list is heard as the list, then the row the keys land on, and each move through it once, for the row.
TEST_F(ReaderKeysSettings, EachMoveThroughTheExcludedAppsIsHeardOnceForItsRow) {
    for (const auto& [id, name] : {std::pair("kbd-alpha", "Kbd Alpha"), std::pair("kbd-beta", "Kbd Beta"),
                                   std::pair("kbd-gamma", "Kbd Gamma")}) {
        writeDesktopEntry(QString::fromLatin1(id), name);
    }
    FocusListener& trail = *heard;
    ASSERT_TRUE(tabUntil(input, trail, u"[list] 設定"_s, 3)) << qPrintable(trail.heard().join(u'\n'));
    const qsizetype chosen = trail.heard().size();
    input.chord({key(macEnd)});
    input.chord({key(macUp)});
    ASSERT_TRUE(waitUntil([&] {
        const QStringList moved = trail.heard().mid(chosen);
        return !moved.isEmpty() && moved.last().startsWith(u"[list item] 除外アプリ"_s);
    }, 30000)) << qPrintable(trail.heard().join(u'\n'));
    ASSERT_TRUE(tabUntil(input, trail, u"[text] アプリを検索"_s, 4)) << qPrintable(trail.heard().join(u'\n'));
    for (const std::uint16_t letter : {macK, macB, macD}) {
        input.chord({key(letter)});
    }
    QString output;
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"list item=Kbd Gamma"_s, {u"showing"_s}, output))
        << qPrintable(output);

    ASSERT_TRUE(tabUntil(input, trail, u"[push button] 一覧を更新"_s, 3)) << qPrintable(trail.heard().join(u'\n'));
    const qsizetype entered = trail.heard().size();
    input.chord({key(macTab)});
    for (const std::uint16_t move : {macDown, macDown, macUp}) {
        ASSERT_TRUE(waitUntil([&] { return trail.heard().size() > entered + 1; }, 30000))
            << qPrintable(trail.heard().join(u'\n'));
        input.chord({key(move)});
    }
    // A Tab out of the list ends the trail at a stop that is no row of it.
    ASSERT_TRUE(waitUntil([&] { return trail.heard().mid(entered).count(u"[list item] Kbd Beta"_s) >= 2; }, 30000))
        << qPrintable(trail.heard().join(u'\n'));
    input.chord({key(macTab)});
    ASSERT_TRUE(waitUntil([&] { return !trail.heard().last().startsWith(u"[list item] Kbd "_s); }, 30000))
        << qPrintable(trail.heard().join(u'\n'));
    const QStringList heardInList = trail.heard().mid(entered, trail.heard().size() - entered - 1);
    saveScreen(u"excluded-apps-rows"_s);
    EXPECT_EQ(heardInList, (QStringList{u"[list] 除外するアプリ"_s, u"[list item] Kbd Alpha"_s, u"[list item] Kbd Beta"_s,
                                        u"[list item] Kbd Gamma"_s, u"[list item] Kbd Beta"_s}))
        << qPrintable(trail.heard().join(u'\n'));
    EXPECT_EQ(nameless(trail), QStringList()) << qPrintable(trail.heard().join(u'\n'));
}

// A menu renamed in its header by the keys: its row in the menu list tells readers its new name.
TEST_F(ReaderKeysSettings, ARenamedMenusRowTellsReadersItsNewName) {
    FocusListener& trail = *heard;
    ASSERT_TRUE(tabUntil(input, trail, u"[text] メニュー名"_s, 15)) << qPrintable(trail.heard().join(u'\n'));
    input.chord({key(macCommand), key(macA)});
    for (const std::uint16_t letter : {macZ, macE, macD}) {
        input.chord({key(letter)});
    }
    input.chord({key(macReturn)});
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Menu> menu = storedMainMenu(started.menus());
        return menu && menu->name == u"zed"_s;
    })) << qPrintable(started.log());
    EXPECT_TRUE(waitUntil([&] { return trail.named().contains(u"[list item] zed"_s); }, 15000))
        << qPrintable(trail.output());
    saveScreen(u"renamed-menu"_s);
}

} // namespace reader_keys_e2e
