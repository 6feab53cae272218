#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/HeldKeys.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace keyboard_focus_e2e {

using namespace test::macKeys;

// The screen once what it shows has settled (the focus moved just before), saved for people to look at.
void saveScreen(const QString& name) {
    const auto grab = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    waitUntilStill(grab, 100, 10000);
    grab().save(test::artifactsDir() + u"/keyboard-focus-"_s + name + u".png"_s);
}

// Presses `keys` as a chord and waits until the reader hears the focus move (or 30 s pass, when the
// keys move nothing a reader is told of); answers the last element heard. A list that takes the focus
// is heard twice, its current item and then the list itself: the move is heard in full with the list,
// and the next press is not answered by its second half.
QString pressAndHear(LiveInput& input, FocusListener& listener, const std::vector<xcb_keycode_t>& keys) {
    const qsizetype before = listener.heard().size();
    input.chord(keys);
    waitUntil([&] {
        const QStringList heard = listener.heard();
        return heard.size() > before && !heard.last().startsWith(u"[list item] "_s);
    }, 30000);
    const QStringList heard = listener.heard();
    return heard.size() > before ? heard.last() : QString();
}

// Presses Tab and answers the next element heard taking the focus other than the one heard last
// before the press: the window given its keys back after a keyboard grab (a recording's) tells the
// focused element again, and on a loaded machine that can come after the press, which would
// otherwise be taken as its answer while the press itself moves on later.
QString tabAndHear(LiveInput& input, FocusListener& listener) {
    const QStringList before = listener.heard();
    const QString from = before.isEmpty() ? QString() : before.last();
    input.chord({key(macTab)});
    QString answer;
    waitUntil([&] {
        const QStringList heard = listener.heard();
        for (qsizetype at = before.size(); at < heard.size(); ++at) {
            if (heard[at] != from && !heard[at].startsWith(u"[list item] "_s)) {
                answer = heard[at];
                return true;
            }
        }
        return false;
    }, 30000);
    return answer;
}

// Tabs until the reader hears `element` ("[role] name") take the focus; false after `limit` presses.
bool tabUntil(LiveInput& input, FocusListener& listener, const QString& element, int limit = 60) {
    for (int presses = 0; presses < limit; ++presses) {
        if (tabAndHear(input, listener) == element) {
            return true;
        }
    }
    return false;
}

// Tabs until the reader has heard `element` ("[role] name") take the focus at any point since the
// first press; false after `limit` presses. For a walk that only shows Tab reaches it: on a loaded
// machine a press's event can come after the wait for it ended on an earlier one, and the next press
// does not answer with it.
bool tabReaches(LiveInput& input, FocusListener& listener, const QString& element, int limit) {
    const qsizetype start = listener.heard().size();
    for (int presses = 0; presses < limit; ++presses) {
        tabAndHear(input, listener);
        if (listener.heard().mid(start).contains(element)) {
            return true;
        }
    }
    return false;
}

std::optional<Menu> storedGlobalMenu(MenuStore& store, const QString& name) {
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        if (profile.appBundleID) {
            continue;
        }
        for (const QUuid& id : profile.menuIDs) {
            if (std::optional<Menu> menu = test::awaitTask(store.menu(id)); menu && menu->name == name) {
                return menu;
            }
        }
    }
    return std::nullopt;
}

bool settingsMapped(EwmhWindowSystem& windows, qint64 pid) {
    for (const WindowInfo& window : windows.clientWindows()) {
        if (window.pid && *window.pid == pid) {
            return true;
        }
    }
    return false;
}

// The program on fresh folders, a reader listening, and Settings opened by a second launch and active.
void openSettingsListening(StartedProgram& started, std::optional<FocusListener>& listener, LiveInput& input) {
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
    listener.emplace(started.bus);
    ASSERT_TRUE(listener->ready()) << qPrintable(listener->output());
    ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
    ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "Settings is active";
    // Settings, once its window is active, gives the first control of its chain the focus; when the
    // reader has heard that, what it hears next answers the next key. (A list may be heard before,
    // while the window still has no focus of its own.)
    ASSERT_TRUE(waitUntil([&] { return listener->heard().contains(u"[push button] サイドバーを隠す"_s); }))
        << qPrintable(listener->output());
}

// Settings opened by a second launch on fresh folders and active, a reader listening.
class KeyboardFocusSettings : public ::testing::Test {
protected:
    void SetUp() override {
        seed();
        ASSERT_NO_FATAL_FAILURE(openSettingsListening(started, heard, input));
    }
    // What the program finds stored when it starts: nothing but the starter menus, unless a test says.
    virtual void seed() {}

    // What a failure shows: all a reader heard, then the program's log.
    QString why() { return heard->heard().join(u'\n') + u"\n--- the program's log\n"_s + started.log(); }
    // Clicks the named element once a screen reader finds it.
    void clickFound(const QString& name) {
        QString output;
        const QRect found = started.bus.locate(u"Tessarune"_s, {name}, output).value(name);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(name) << "\n" << qPrintable(output);
        input.click(found.center());
    }
    // Presses `keys` and waits until the reader hears `element` ("[role] name") take the focus last:
    // inside a popover, which a walk from the application does not reach.
    bool pressAndHearLast(const std::vector<xcb_keycode_t>& keys, const QString& element) {
        const qsizetype before = heard->heard().size();
        input.chord(keys);
        return heard->waitForLast(element, before, 30000);
    }
    // Presses `keys` and waits until the element `lookup` ("role=name") has the focus, as a reader
    // finds it.
    bool pressUntilFocused(const std::vector<xcb_keycode_t>& keys, const QString& lookup, QString& output) {
        input.chord(keys);
        return started.bus.waitForStates(u"Tessarune"_s, lookup, {u"focused"_s}, output);
    }
    // The item's kind dropdown with the keyboard focus: a click in the title field, then Tab past
    // "アイコンを変更…", each step waited for.
    void focusKindDropdown() {
        QString output;
        const QRect title = started.bus.locate(u"Tessarune"_s, {u"text=タイトル"_s}, output).value(u"text=タイトル"_s);
        ASSERT_FALSE(title.isEmpty()) << qPrintable(output);
        input.click(title.center());
        ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=タイトル"_s, {u"focused"_s}, output)) << qPrintable(output);
        ASSERT_TRUE(pressUntilFocused({key(macTab)}, u"push button=アイコンを変更…"_s, output)) << qPrintable(output);
        ASSERT_TRUE(pressUntilFocused({key(macTab)}, u"combo box=実行内容"_s, output)) << qPrintable(output);
    }
    // Space, then Return, held on the focused dropdown `name` showing `shown`, each repeating the
    // while: the list opens once and picks nothing (a reader hears it open once, no focus of a row
    // already gone), and Escape gives the dropdown back the keys with its choice unchanged.
    void expectHeldKeysOpenTheListOnce(const QString& name, const QString& shown) {
        ASSERT_EQ(QProcess::execute(u"xset"_s, {u"r"_s, u"on"_s}), 0) << "the server repeats held keys";
        FocusListener& reader = *heard;
        QString output;
        for (const std::uint16_t held : {macSpace, macReturn}) {
            SCOPED_TRACE(held == macSpace ? "Space" : "Return");
            const qsizetype before = reader.heard().size();
            const qsizetype lostBefore = reader.lost().size();
            ASSERT_TRUE(holdKey(input.client(), key(held), 20)) << "the key was held past 20 repeats and let go";
            ASSERT_TRUE(reader.waitForLast(u"[list] "_s + name, before, 30000)) << qPrintable(reader.heard().join(u'\n'));
            saveScreen(u"held-"_s + (held == macSpace ? u"space-"_s : u"return-"_s) + name);
            // Escape closes the list; once the dropdown is heard again, all the hold did has been heard.
            input.chord({key(macEscape)});
            ASSERT_TRUE(reader.waitForLast(u"[combo box] "_s + name, before, 30000)) << qPrintable(reader.heard().join(u'\n'));
            const QStringList since = reader.heard().mid(before);
            EXPECT_EQ(since.count(u"[list] "_s + name), 1) << "opened once\n" << qPrintable(since.join(u'\n'));
            EXPECT_EQ(since.count(u"[combo box] "_s + name), 1) << "never closed before Escape\n" << qPrintable(since.join(u'\n'));
            EXPECT_EQ(reader.lost().size(), lostBefore) << qPrintable(reader.output());
            EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"combo box="_s + name, {u"focused"_s, u"text="_s + shown}, output))
                << qPrintable(output);
        }
    }
    // With the list of the focused dropdown `name` open on its current choice, Down until a reader
    // hears `row`, then a fresh Return picks it: the dropdown shows it with the keys back.
    void pickWithKeys(const QString& name, const QString& row) {
        ASSERT_TRUE(pressAndHearLast({key(macSpace)}, u"[list] "_s + name)) << qPrintable(why());
        QString at;
        for (int presses = 0; presses < 14 && at != u"[list item] "_s + row; ++presses) {
            const qsizetype before = heard->heard().size();
            input.chord({key(macDown)});
            ASSERT_TRUE(waitUntil([&] { return heard->heard().size() > before; }, 30000)) << qPrintable(why());
            at = heard->heard().last();
        }
        ASSERT_EQ(at, u"[list item] "_s + row) << qPrintable(why());
        input.chord({key(macReturn)});
        QString output;
        ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"combo box="_s + name, {u"focused"_s, u"text="_s + row}, output))
            << qPrintable(output);
    }
    // The action of the starter menu's item `title`, once the store holds one that `done` accepts.
    std::optional<MenuItem> storedItemOnce(const QString& title, const std::function<bool(const MenuItem&)>& done) {
        std::optional<MenuItem> found;
        waitUntil([&] {
            found.reset();
            if (const std::optional<Menu> menu = storedMainMenu(started.menus())) {
                for (const MenuItem& item : menu->items) {
                    if (item.title == title) {
                        found = item;
                    }
                }
            }
            return found && done(*found);
        });
        return found;
    }

    StartedProgram started;
    std::optional<FocusListener> heard;
    LiveInput input;
};

// Settings opened by a second launch is walked with real Tab presses while a screen reader listens:
// every stop is named (no unnamed scroller), the menu's icon button is on the chain, each stop is
// photographed; then Ctrl+W closes the window.
TEST_F(KeyboardFocusSettings, TheTabChainHasOnlyNamedStopsAndCtrlWClosesSettings) {
    FocusListener& listener = *heard;

    QStringList walk;
    for (int step = 0; step < 40; ++step) {
        const QString heard = pressAndHear(input, listener, {key(macTab)});
        walk << heard;
        saveScreen(u"walk-%1"_s.arg(step, 2, 10, QLatin1Char('0')));
    }
    std::cout << qPrintable(walk.join(u'\n')) << std::endl;
    EXPECT_TRUE(walk.contains(u"[push button] このメニューのアイコンを変更"_s)) << qPrintable(walk.join(u'\n'));
    for (const QString& stop : walk) {
        EXPECT_FALSE(stop.isEmpty() || stop.endsWith(u"] "_s)) << "a stop a reader has no name for: " << qPrintable(stop);
    }

    EwmhWindowSystem windows(std::make_shared<X11Connection>());
    const qint64 pid = started.program->process().processId();
    ASSERT_TRUE(settingsMapped(windows, pid));
    input.chord({key(macCommand), key(macW)});
    EXPECT_TRUE(waitUntil([&] { return !settingsMapped(windows, pid); })) << "Ctrl+W closes Settings";
    EXPECT_TRUE(started.running()) << qPrintable(started.log());
}

// The new-menu sheet, from the keyboard alone: Tab to the record button and Space show the recorder
// with the focus on it, Space arms it, a combination is recorded and the focus stays on the step;
// "作成" stores the menu with that trigger.
TEST_F(KeyboardFocusSettings, TheNewMenuSheetRecordsATriggerFromTheKeyboard) {
    FocusListener& listener = *heard;

    ASSERT_TRUE(tabUntil(input, listener, u"[push button] メニューを追加"_s)) << qPrintable(why());
    saveScreen(u"add-menu"_s);
    EXPECT_EQ(pressAndHear(input, listener, {key(macSpace)}), u"[text] 名前"_s) << "the sheet opens on its name";
    for (const std::uint16_t letter : {macK, macE, macY, macS}) {
        input.chord({key(letter)});
    }
    ASSERT_TRUE(tabUntil(input, listener, u"[push button] ショートカット / マウスボタンを録る"_s, 10))
        << qPrintable(why());
    saveScreen(u"sheet-record-button"_s);
    EXPECT_EQ(pressAndHear(input, listener, {key(macSpace)}), u"[push button] トリガーを録音"_s)
        << "the recorder takes the focus from the record button";
    input.chord({key(macSpace)}); // arms it
    saveScreen(u"sheet-recorder-armed"_s);
    EXPECT_EQ(pressAndHear(input, listener, {key(macCommand), key(macOption), key(macK)}), u"[push button] やり直す"_s)
        << "with a combination the focus stays on the step";
    saveScreen(u"sheet-recorded"_s);
    ASSERT_TRUE(tabUntil(input, listener, u"[push button] 作成"_s, 10)) << qPrintable(why());
    saveScreen(u"sheet-create"_s);
    input.chord({key(macSpace)});

    MenuStore& store = started.menus();
    std::optional<Menu> made;
    EXPECT_TRUE(waitUntil([&] { return (made = storedGlobalMenu(store, u"keys"_s)).has_value(); }))
        << qPrintable(started.log());
    ASSERT_TRUE(made.has_value());
    ASSERT_EQ(made->triggers.size(), 1u);
    EXPECT_TRUE(made->triggers[0].kind().isHotkey());
    EXPECT_TRUE(made->triggers[0].kind().displayLabel().contains(u"K"_s)) << qPrintable(made->triggers[0].kind().displayLabel());
}

// The ring opened by its hotkey tells a reader at once: the focus event names the menu.
TEST(KeyboardFocusEndToEnd, TheRingsFocusEventNamesTheMenuWhenItOpens) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    FocusListener listener(bus);
    ASSERT_TRUE(listener.ready()) << qPrintable(listener.output());
    LiveInput input;
    tapRingHotkey(input.client());
    ASSERT_TRUE(waitUntil([&] { return ringWindowShown(input.client().xcb(), input.client().root()); }));
    EXPECT_TRUE(listener.waitForLast(u"[popup menu] Main Menu"_s)) << qPrintable(listener.output());
    saveScreen(u"ring-open"_s);
}

// With an item chosen, Tab reaches the inspector's "ライブラリから選ぶ"; on the excluded applications'
// pane it reaches "一覧を更新". Every stop on the way is named.
TEST_F(KeyboardFocusSettings, TabReachesTheInspectorsLibraryButtonAndTheReloadButton) {
    FocusListener& listener = *heard;
    QString output;

    const QRect copy = started.bus.locate(u"Tessarune"_s, {u"コピー"_s}, output).value(u"コピー"_s);
    ASSERT_FALSE(copy.isEmpty()) << qPrintable(output);
    input.click(copy.center());
    EXPECT_TRUE(tabReaches(input, listener, u"[push button] ライブラリから選ぶ"_s, 40)) << qPrintable(why());
    saveScreen(u"inspector-library-button"_s);

    const QRect excluded =
        started.bus.locate(u"Tessarune"_s, {u"list item=除外アプリ 0"_s}, output).value(u"list item=除外アプリ 0"_s);
    ASSERT_FALSE(excluded.isEmpty()) << qPrintable(output);
    input.click(excluded.center());
    EXPECT_TRUE(tabReaches(input, listener, u"[push button] 一覧を更新"_s, 20)) << qPrintable(why());
    saveScreen(u"excluded-reload-button"_s);

    for (const QString& stop : listener.heard()) {
        EXPECT_FALSE(stop.endsWith(u"] "_s)) << "a stop a reader has no name for: " << qPrintable(stop);
    }
}

// Each of the other panes, opened from the sidebar, is walked with Tab and photographed at every stop;
// a reader hears a name at each.
TEST_F(KeyboardFocusSettings, EveryPaneIsWalkedWithTabAndEachStopIsNamed) {
    FocusListener& listener = *heard;
    const QStringList panes{u"ライブラリ 0"_s, u"Lurel の見た目"_s, u"権限"_s, u"About"_s};
    for (qsizetype pane = 0; pane < panes.size(); ++pane) {
        SCOPED_TRACE(panes[pane].toStdString());
        QString output;
        const QString row = u"list item="_s + panes[pane];
        const QRect found = started.bus.locate(u"Tessarune"_s, {row}, output).value(row);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(output);
        input.click(found.center());
        for (int step = 0; step < 8; ++step) {
            const QString stop = pressAndHear(input, listener, {key(macTab)});
            EXPECT_FALSE(stop.endsWith(u"] "_s)) << "a stop a reader has no name for: " << qPrintable(stop);
            saveScreen(u"pane-%1-%2"_s.arg(pane).arg(step, 2, 10, QLatin1Char('0')));
        }
    }
    std::cout << qPrintable(why()) << std::endl;
}

// A kind chosen for an item by keyboard puts the new kind's field on the Tab chain where it is
// drawn: Tab from the kind reaches the text field, named by its caption, and the text typed there,
// spaces and all, is the item's text (no button elsewhere is pressed, no popover opens).
TEST_F(KeyboardFocusSettings, AfterAKindChangeTabReachesTheNewKindsFieldAndTypedSpacesStayThere) {
    FocusListener& listener = *heard;
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    ASSERT_NO_FATAL_FAILURE(focusKindDropdown());
    ASSERT_TRUE(pressAndHearLast({key(macSpace)}, u"[list] 実行内容"_s)) << qPrintable(why());
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, u"[list item] テキスト"_s)) << qPrintable(why());
    input.chord({key(macReturn)});
    QString output;
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"combo box=実行内容"_s, {u"focused"_s, u"text=テキスト"_s}, output))
        << qPrintable(output);
    saveScreen(u"kind-text-chosen"_s);

    EXPECT_TRUE(pressUntilFocused({key(macTab)}, u"text=送るテキスト"_s, output)) << qPrintable(output);
    saveScreen(u"kind-text-field"_s);
    for (const std::uint16_t letter : {macA, macSpace, macB, macSpace, macC}) {
        input.chord({key(letter)});
    }
    const std::optional<MenuItem> item =
        storedItemOnce(u"コピー"_s, [](const MenuItem& i) { return i.action == Action::text(u"a b c"_s); });
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->action, Action::text(u"a b c"_s)) << qPrintable(started.log());
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=送るテキスト"_s, {u"focused"_s, u"text=a b c"_s}, output))
        << "the keys stayed in the field\n" << qPrintable(output);
    EXPECT_FALSE(listener.heard().contains(u"[text] 名前"_s)) << "no save popover opened\n" << qPrintable(why());
    saveScreen(u"kind-text-typed"_s);
}

// The kind dropdown by keyboard: a reader meets a combo box named "実行内容" whose text is the kind;
// Space, Return or Alt+Down give its list, named as the dropdown is, the keys at once on the current
// kind (heard as the row, then the list); Up and Down move; Escape closes and the dropdown has the
// keys again; Return picks.
TEST_F(KeyboardFocusSettings, TheKindDropdownIsDrivenByKeysAndNamedByItsLabel) {
    FocusListener& listener = *heard;
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    ASSERT_NO_FATAL_FAILURE(focusKindDropdown());
    const QString face = u"combo box=実行内容"_s;
    QString output;
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, face, {u"text=ショートカット"_s}, output)) << qPrintable(output);

    for (const std::vector<xcb_keycode_t>& opening :
         {std::vector{key(macSpace)}, std::vector{key(macReturn)}, std::vector{key(macOption), key(macDown)}}) {
        const qsizetype before = listener.heard().size();
        ASSERT_TRUE(pressAndHearLast(opening, u"[list] 実行内容"_s)) << qPrintable(why());
        EXPECT_TRUE(listener.heard().mid(before).contains(u"[list item] ショートカット"_s)) << qPrintable(why());
        EXPECT_TRUE(pressAndHearLast({key(macDown)}, u"[list item] テキスト"_s)) << qPrintable(why());
        EXPECT_TRUE(pressAndHearLast({key(macUp)}, u"[list item] ショートカット"_s)) << qPrintable(why());
        input.chord({key(macEscape)});
        EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, face, {u"focused"_s, u"text=ショートカット"_s}, output)) << qPrintable(output);
    }
    saveScreen(u"kind-list-closed"_s);
    ASSERT_TRUE(pressAndHearLast({key(macSpace)}, u"[list] 実行内容"_s)) << qPrintable(why());
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, u"[list item] テキスト"_s)) << qPrintable(why());
    saveScreen(u"kind-list-cursor"_s);
    input.chord({key(macReturn)});
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, face, {u"focused"_s, u"text=テキスト"_s}, output)) << qPrintable(output);
    const std::optional<MenuItem> item =
        storedItemOnce(u"コピー"_s, [](const MenuItem& i) { return i.action.kind() == Action::Kind::text; });
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->action.kind(), Action::Kind::text) << qPrintable(started.log());
}

// The item's "表示" dropdown by keyboard: named by its label, Space opens its list on the current
// choice, Down moves (past the divider too), Space picks and the store holds the choice.
TEST_F(KeyboardFocusSettings, TheLabelDisplayDropdownIsDrivenByKeys) {
    FocusListener& listener = *heard;
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    QString output;
    const QRect selectionKey = started.bus.locate(u"Tessarune"_s, {u"text=選択キー"_s}, output).value(u"text=選択キー"_s);
    ASSERT_FALSE(selectionKey.isEmpty()) << qPrintable(output);
    input.click(selectionKey.center());
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=選択キー"_s, {u"focused"_s}, output)) << qPrintable(output);
    const QString face = u"combo box=表示"_s;
    ASSERT_TRUE(pressUntilFocused({key(macTab)}, face, output)) << qPrintable(output);
    const qsizetype opened = listener.heard().size();
    EXPECT_TRUE(pressAndHearLast({key(macSpace)}, u"[list] 表示"_s)) << qPrintable(why());
    EXPECT_TRUE(listener.heard().mid(opened).contains(u"[list item] 全体に合わせる（アイコンのみ）"_s))
        << qPrintable(why());
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, u"[list item] アイコンのみ"_s)) << qPrintable(why());
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, u"[list item] アイコンとタイトル"_s)) << qPrintable(why());
    saveScreen(u"label-display-cursor"_s);
    input.chord({key(macSpace)});
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, face, {u"focused"_s, u"text=アイコンとタイトル"_s}, output))
        << qPrintable(output);
    const std::optional<MenuItem> item = storedItemOnce(u"コピー"_s, [](const MenuItem& i) { return i.labelDisplay.has_value(); });
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->labelDisplay, RingAppearance::LabelDisplay::iconAndText) << qPrintable(started.log());
}

// Space or Return held on the item's kind dropdown, repeating the while, opens its list once and
// picks nothing: a reader hears the list open once (no focus of a row already gone), Escape gives
// the dropdown back the keys with its kind unchanged, and the store keeps the kind.
TEST_F(KeyboardFocusSettings, AKeyHeldOnADropdownOpensItsListOnceAndPicksNothing) {
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    ASSERT_NO_FATAL_FAILURE(focusKindDropdown());
    ASSERT_NO_FATAL_FAILURE(expectHeldKeysOpenTheListOnce(u"実行内容"_s, u"ショートカット"_s));
    const std::optional<Action> action = storedMainMenuAction(started.menus(), u"コピー"_s);
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ(action->kind(), Action::Kind::keystroke) << qPrintable(started.log());
}

// The same held keys on a macro step's kind and the library sheet's kind (the server repeating them),
// then a kind picked by fresh presses and the operation group after it reached by one Tab: held Space
// and Return open each list once and pick nothing, the arrows move in the group without picking, and
// the menus' store and the library's hold only what a fresh press picked.
TEST_F(KeyboardFocusSettings, HeldKeysOnAStepsAndTheSheetsPickersStoreOnlyWhatAFreshPressPicked) {
    QString output;
    const auto firstStep = [&]() -> std::optional<Action> {
        const std::optional<Action> macro = storedMainMenuAction(started.menus(), u"全選択してコピー"_s);
        const auto* steps = macro ? macro->as<Action::Macro>() : nullptr;
        return steps && !steps->steps.empty() ? std::optional(steps->steps.front().action) : std::nullopt;
    };
    const QString stepKind = u"ステップ 1 の種類"_s;
    ASSERT_NO_FATAL_FAILURE(clickFound(u"全選択してコピー"_s));
    ASSERT_NO_FATAL_FAILURE(focusKindDropdown());
    ASSERT_TRUE(pressUntilFocused({key(macTab)}, u"combo box="_s + stepKind, output)) << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(expectHeldKeysOpenTheListOnce(stepKind, u"ショートカット"_s));
    ASSERT_TRUE(firstStep().has_value());
    EXPECT_EQ(firstStep()->kind(), Action::Kind::keystroke) << qPrintable(started.log());
    ASSERT_NO_FATAL_FAILURE(pickWithKeys(stepKind, u"システム"_s));
    EXPECT_TRUE(waitUntil([&] { return firstStep() == Action::systemAction(SystemOp::sleep); })) << qPrintable(started.log());
    EXPECT_TRUE(pressAndHearLast({key(macTab)}, u"[radio button] スリープ"_s)) << qPrintable(why());
    ASSERT_TRUE(holdKey(input.client(), key(macReturn), 20));
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, u"[radio button] 画面ロック"_s)) << qPrintable(why());
    ASSERT_TRUE(holdKey(input.client(), key(macSpace), 20));
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"radio button=画面ロック"_s, {u"focused"_s, u"checked"_s}, output))
        << qPrintable(output);
    EXPECT_TRUE(waitUntil([&] { return firstStep() == Action::systemAction(SystemOp::lockScreen); }))
        << qPrintable(started.log());
    saveScreen(u"held-step-system"_s);

    ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=ライブラリ 0"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"アクションを保存"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"text=名前"_s));
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=名前"_s, {u"focused"_s}, output)) << qPrintable(output);
    input.chord({key(macA)});
    ASSERT_TRUE(pressUntilFocused({key(macTab)}, u"combo box=種類"_s, output)) << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(expectHeldKeysOpenTheListOnce(u"種類"_s, u"ショートカット"_s));
    ASSERT_NO_FATAL_FAILURE(pickWithKeys(u"種類"_s, u"システム操作"_s));
    EXPECT_TRUE(pressAndHearLast({key(macTab)}, u"[radio button] スリープ"_s)) << qPrintable(why());
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, u"[radio button] 画面ロック"_s)) << qPrintable(why());
    ASSERT_TRUE(holdKey(input.client(), key(macReturn), 20));
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"radio button=画面ロック"_s, {u"focused"_s, u"checked"_s}, output))
        << qPrintable(output);
    saveScreen(u"held-sheet-system"_s);
    ASSERT_TRUE(saveSheetUntil(started, input, [] { return storedLibrary().savedActions.size() == 1; }))
        << qPrintable(started.log());
    EXPECT_EQ(storedLibrary().savedActions.front().value(), Action::systemAction(SystemOp::lockScreen));
}

// The library's trigger sheet by keys: its operation mode is a dropdown named by its label; a held
// Return opens the list once and picks nothing, Escape gives the face the keys back, Down and a fresh
// Return pick the next mode, and the library file holds the trigger with that mode.
TEST_F(KeyboardFocusSettings, TheTriggerSheetsModeTakesHeldKeysOnceAndStoresAFreshPick) {
    QString output;
    ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=ライブラリ 0"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"開き方を保存"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"text=名前"_s));
    ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"text=名前"_s, {u"focused"_s}, output)) << qPrintable(output);
    input.chord({key(macA)});
    ASSERT_NO_FATAL_FAILURE(clickFound(u"トリガーを録音"_s));
    ASSERT_TRUE(waitUntil([&] { return heard->named().contains(u"[push button] キー / マウスボタンを押してください…（Esc で取消）"_s); }))
        << qPrintable(heard->output());
    input.chord({key(macCommand), key(macOption), key(macM)});
    const QString mode = u"操作モード"_s;
    const QString first = OperationNames::displayName(allCases<OperationMode>()[0]);
    const QString second = OperationNames::displayName(allCases<OperationMode>()[1]);
    ASSERT_TRUE(tabUntil(input, *heard, u"[combo box] "_s + mode, 6)) << qPrintable(why());
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"combo box="_s + mode, {u"focused"_s, u"text="_s + first}, output))
        << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(expectHeldKeysOpenTheListOnce(mode, first));
    ASSERT_NO_FATAL_FAILURE(pickWithKeys(mode, second));
    saveScreen(u"trigger-sheet-mode"_s);
    ASSERT_TRUE(saveSheetUntil(started, input, [] { return storedLibrary().savedTriggers.size() == 1; }))
        << qPrintable(started.log());
    EXPECT_EQ(storedLibrary().savedTriggers.front().operationMode(), allCases<OperationMode>()[1]);
}

// Settings with a saved action or two and a saved trigger in the library.
class KeyboardFocusWithLibrary : public KeyboardFocusSettings {
protected:
    void seed() override {
        GlobalLibrary library;
        library.savedActions = {SavedAction(QUuid::createUuid(), u"署名"_s, Action::text(u"よろしく"_s)),
                                SavedAction(QUuid::createUuid(), u"全画面"_s, Action::windowManagement(WindowOp::maximize))};
        library.savedTriggers = {SavedTrigger(QUuid::createUuid(), u"サイド"_s, TriggerKind::mouse(3, 0), OperationMode::click)};
        test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(library));
    }
};

// The saved actions in the inspector by keys alone: Space on ライブラリから選ぶ opens them with the
// keys on the first (a list named by the panel, rows named as the library pane names them), Down
// moves, Escape gives the keys back to the button, and Return picks: the item stores the saved action.
TEST_F(KeyboardFocusWithLibrary, TheInspectorsSavedActionsArePickedByKeys) {
    FocusListener& reader = *heard;
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    ASSERT_NO_FATAL_FAILURE(focusKindDropdown());
    QString output;
    for (const QString& stop : {u"push button=Ctrl+C クリックで変更"_s, u"push button=ライブラリに保存"_s,
                                u"push button=ライブラリから選ぶ"_s}) {
        ASSERT_TRUE(pressUntilFocused({key(macTab)}, stop, output)) << qPrintable(output);
    }
    const QString second = u"[list item] 全画面、ウィンドウ操作、最大化"_s;
    const qsizetype before = reader.heard().size();
    ASSERT_TRUE(pressAndHearLast({key(macSpace)}, u"[list] ライブラリから追加"_s)) << qPrintable(reader.heard().join(u'\n'));
    EXPECT_TRUE(reader.heard().mid(before).contains(u"[list item] 署名、テキスト、よろしく"_s)) << qPrintable(reader.heard().join(u'\n'));
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, second)) << qPrintable(reader.heard().join(u'\n'));
    saveScreen(u"library-actions-cursor"_s);
    EXPECT_TRUE(pressUntilFocused({key(macEscape)}, u"push button=ライブラリから選ぶ"_s, output)) << qPrintable(output);
    ASSERT_TRUE(pressAndHearLast({key(macSpace)}, u"[list] ライブラリから追加"_s)) << qPrintable(reader.heard().join(u'\n'));
    EXPECT_TRUE(pressAndHearLast({key(macDown)}, second)) << qPrintable(reader.heard().join(u'\n'));
    input.chord({key(macReturn)});
    // The item keeps its title or takes the saved action's name: it is found by its action.
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Menu> stored = storedMainMenu(started.menus());
        return stored && std::any_of(stored->items.begin(), stored->items.end(), [](const MenuItem& i) {
                   return i.action == Action::windowManagement(WindowOp::maximize);
               });
    })) << qPrintable(started.log());
}

// The saved triggers under 開き方を追加 by keys alone: Space opens them with the keys on the first (a
// list named by the panel, the row named as the library pane names it), and Return adds it to the
// menu, which stores it.
TEST_F(KeyboardFocusWithLibrary, TheMenusSavedTriggersArePickedByKeys) {
    FocusListener& reader = *heard;
    ASSERT_TRUE(tabUntil(input, reader, u"[push button] 開き方を追加"_s)) << qPrintable(reader.heard().join(u'\n'));
    const qsizetype before = reader.heard().size();
    ASSERT_TRUE(pressAndHearLast({key(macSpace)}, u"[list] このメニューの開き方"_s)) << qPrintable(reader.heard().join(u'\n'));
    EXPECT_TRUE(reader.heard().mid(before).contains(u"[list item] サイド、マウス、"_s + TriggerKind::mouse(3, 0).displayLabel()))
        << qPrintable(reader.heard().join(u'\n'));
    saveScreen(u"library-triggers-cursor"_s);
    input.chord({key(macReturn)});
    std::optional<Menu> menu;
    ASSERT_TRUE(waitUntil([&] { return (menu = storedMainMenu(started.menus())) && menu->triggers.size() == 3; }))
        << qPrintable(started.log());
    EXPECT_EQ(menu->triggers[2].kind(), TriggerKind::mouse(3, 0));
}

// 開き方を追加 by keyboard: Space opens its list, and Space on 新しいトリガーを録る there gives the keys
// to the recorder as it appears, in the place of the add button it stands for: Shift+Tab from it
// reaches the last trigger row. Space arms it, a combination is recorded, and the keys stay in the
// section, on 開き方を追加, with the new trigger's row just before it; the store holds the trigger.
TEST_F(KeyboardFocusSettings, TheTriggerRecorderTakesTheKeysAsItAppearsAndGivesThemBackToTheAddButton) {
    FocusListener& reader = *heard;
    // A trigger row's controls, each named after its row's trigger.
    const QRegularExpression rowStop(u"^\\[push button\\] 「.+」(をライブラリに保存|を削除)$|^\\[combo box\\] 「.+」の操作モード$"_s);
    const auto isRowStop = [&](const QString& heard) { return rowStop.match(heard).hasMatch(); };
    ASSERT_TRUE(tabUntil(input, reader, u"[push button] 開き方を追加"_s)) << qPrintable(reader.heard().join(u'\n'));
    // The list has no saved trigger yet: its first control is the one that records a new one.
    ASSERT_TRUE(pressAndHearLast({key(macSpace)}, u"[push button] 新しいトリガーを録る"_s)) << qPrintable(reader.heard().join(u'\n'));
    saveScreen(u"trigger-add-list"_s);
    const qsizetype chosen = reader.heard().size();
    EXPECT_TRUE(pressAndHearLast({key(macSpace)}, u"[push button] トリガーを録音"_s)) << qPrintable(reader.heard().join(u'\n'));
    EXPECT_FALSE(reader.heard().mid(chosen).contains(u"[push button] 開き方を追加"_s))
        << "the hidden add button never has the keys\n" << qPrintable(reader.heard().join(u'\n'));
    EXPECT_TRUE(reader.hidden().isEmpty()) << qPrintable(reader.output());
    saveScreen(u"trigger-recorder"_s);

    const qsizetype back = reader.heard().size();
    input.chord({key(macShift), key(macTab)});
    ASSERT_TRUE(waitUntil([&] { return reader.heard().size() > back; }));
    EXPECT_TRUE(isRowStop(reader.heard().last())) << "the stop before the recorder is a trigger row's\n"
                                                          << qPrintable(reader.heard().join(u'\n'));
    ASSERT_TRUE(pressAndHearLast({key(macTab)}, u"[push button] トリガーを録音"_s)) << qPrintable(reader.heard().join(u'\n'));

    input.chord({key(macSpace)}); // arms it: the face says so once it listens
    ASSERT_TRUE(waitUntil([&] {
        return reader.named().contains(u"[push button] キー / マウスボタンを押してください…（Esc で取消）"_s);
    })) << qPrintable(reader.output());
    EXPECT_TRUE(pressAndHearLast({key(macCommand), key(macOption), key(macK)}, u"[push button] 開き方を追加"_s))
        << "after a recording the keys stay in the section\n" << qPrintable(reader.heard().join(u'\n'));
    saveScreen(u"trigger-recorded"_s);
    std::optional<Menu> menu;
    ASSERT_TRUE(waitUntil([&] { return (menu = storedMainMenu(started.menus())) && menu->triggers.size() == 3; }))
        << qPrintable(started.log());
    EXPECT_TRUE(menu->triggers[2].kind().isHotkey());
    EXPECT_TRUE(menu->triggers[2].kind().displayLabel().contains(u"K"_s)) << qPrintable(menu->triggers[2].kind().displayLabel());

    const qsizetype after = reader.heard().size();
    input.chord({key(macShift), key(macTab)});
    ASSERT_TRUE(waitUntil([&] { return reader.heard().size() > after; }));
    EXPECT_TRUE(isRowStop(reader.heard().last())) << "the new row comes just before the add button\n"
                                                          << qPrintable(reader.heard().join(u'\n'));
}

// The pointer rests on the main menu's second item, its delete cross showing, while the keyboard is
// on the fourth. Down, Up, Space and Return on the list, every Tab stop up to アクションを追加, Delete
// there, and Shift+Tab back to the list never reach the cross and delete nothing; Delete on the list
// then deletes the fourth item alone, and the store keeps every other one.
TEST_F(KeyboardFocusSettings, KeysNeverDeleteTheItemUnderThePointer) {
    FocusListener& listener = *heard;
    const QString app = u"Tessarune"_s;
    std::optional<Menu> before;
    ASSERT_TRUE(waitUntil([&] { return (before = storedMainMenu(started.menus())) && before->items.size() >= 4; }));
    const std::vector<MenuItem> items = MenuItem::slotOrdered(before->items);
    const QString pointed = items[1].title, keyed = items[3].title;
    const QString crossName = u"「"_s + pointed + u"」を削除"_s, cross = u"[push button] "_s + crossName;
    QString output;
    const QMap<QString, QRect> rows = started.bus.locate(app, {pointed, keyed}, output);
    ASSERT_EQ(rows.size(), 2) << qPrintable(output);

    input.click(rows[keyed].center());
    ASSERT_TRUE(started.bus.waitForStates(app, keyed, {u"focused"_s}, output)) << qPrintable(output);
    input.warpPointer(rows[pointed].center());
    ASSERT_TRUE(waitUntil([&] { return !started.bus.locate(app, {crossName}, output).isEmpty(); }))
        << "the cross shows on the row under the pointer\n" << qPrintable(output);
    const qsizetype start = listener.heard().size();

    input.chord({key(macDown)});
    input.chord({key(macUp)});
    ASSERT_TRUE(started.bus.waitForStates(app, keyed, {u"focused"_s}, output)) << qPrintable(output);
    input.chord({key(macSpace)});
    input.chord({key(macReturn)});
    ASSERT_TRUE(tabUntil(input, listener, u"[push button] アクションを追加"_s, 40)) << qPrintable(why());
    saveScreen(u"pointer-on-item-keys-on-add"_s);
    EXPECT_FALSE(listener.heard().mid(start).contains(cross)) << "no Tab stop\n" << qPrintable(why());
    input.chord({key(macForwardDelete)});
    const qsizetype leaving = listener.heard().size();
    for (int presses = 0; presses < 40 && !listener.heard().mid(leaving).contains(u"[list] アクション"_s); ++presses) {
        pressAndHear(input, listener, {key(macShift), key(macTab)});
    }
    ASSERT_TRUE(started.bus.waitForStates(app, keyed, {u"focused"_s}, output))
        << "Shift+Tab comes back to the list\n" << qPrintable(why());
    EXPECT_FALSE(listener.heard().mid(leaving).contains(cross)) << qPrintable(why());

    input.chord({key(macForwardDelete)});
    std::optional<Menu> after;
    EXPECT_TRUE(waitUntil([&] {
        after = storedMainMenu(started.menus());
        return after && after->items.size() < before->items.size();
    })) << qPrintable(started.log());
    ASSERT_TRUE(after.has_value());
    QStringList kept, wanted;
    for (const MenuItem& item : MenuItem::slotOrdered(after->items)) {
        kept << item.title;
    }
    for (const MenuItem& item : items) {
        if (item.title != keyed) {
            wanted << item.title;
        }
    }
    EXPECT_EQ(kept, wanted) << "only the keyboard's item went";
}

} // namespace keyboard_focus_e2e
