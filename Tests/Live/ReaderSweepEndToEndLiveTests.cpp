#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/SiteMenu.hpp"
#include "Live/StartedProgram.hpp"
#include "Live/WindowResize.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace reader_sweep_e2e {

using namespace test::macKeys;

void saveScreen(const QString& name) {
    const auto grab = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    waitUntilStill(grab, 100, 10000);
    grab().save(test::artifactsDir() + u"/reader-sweep-"_s + name + u".png"_s);
}

// What a reader reads of a window: its own role and name ("WINDOW [role] name"), and every control in
// it that is on the screen without a name ("NAMELESS [role] in <named ancestors>").
constexpr const char* treeReading = R"PY(
CONTROLS = {"push button", "toggle button", "check box", "radio button", "combo box", "text", "password text",
            "entry", "list", "list item", "menu item", "slider", "spin button", "page tab", "table", "table cell",
            "tree", "tree item", "link", "menu"}

def read_window(top):
    print("WINDOW [%s] %s" % (top.getRoleName(), top.name))
    def walk(node, trail, depth):
        if node is None or depth > 40:
            return
        try:
            role, name = node.getRoleName(), node.name
            showing = node.getState().contains(pyatspi.STATE_SHOWING)
            count = node.childCount
        except Exception:
            return
        if role in CONTROLS and showing and not name.strip():
            print("NAMELESS [%s] in %s" % (role, " > ".join(trail)))
        for i in range(min(count, 200)):
            try:
                walk(node.getChildAtIndex(i), trail + ([name] if name else []), depth + 1)
            except Exception:
                pass
    walk(top, [], 0)
)PY";

// Reads every window of the application on the screen as a reader does (see treeReading). Argument:
// application name.
constexpr const char* windowsSweepBody = R"PY(
app_name = sys.argv[1]
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == app_name:
        app.clearCache()
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window.getState().contains(pyatspi.STATE_SHOWING):
                read_window(window)
print("SWEPT")
)PY";

// Runs the first action of an element, then reads the popup that takes the focus as a reader finds
// it, from the focus event (popups are out of the application's list of windows): "FOCUS [role] name",
// then the window (see treeReading). The element is "role=name" ("role$=name": the last of that name)
// or "role>label": the first of that role after the label (a face whose text is what it shows).
// Exits 3 when no popup takes the focus within 60 s ("GONE" tells of a focus lost before it could be
// read). Arguments: application name, the element.
constexpr const char* popupSweepBody = R"PY(
from gi.repository import GLib
app_name, lookup = sys.argv[1], sys.argv[2]
after_label = ">" in lookup and "=" not in lookup
want_role, _, want_name = lookup.partition(">" if after_label else "=")
last = want_role.endswith("$")
want_role = want_role.rstrip("$")

def top_of(node):
    while node.parent is not None and node.parent.getRoleName() != "application":
        node = node.parent
    return node

def matches(found):
    if after_label:
        seen, result = False, []
        for (node, n, r, _) in found:
            if r == "label" and n == want_name:
                seen = True
            elif seen and r == want_role:
                result.append(node)
                break
        return result
    return [node for (node, n, r, _) in found if r == want_role and n == want_name]

def anchor():
    found = poll(app_name, lambda f: len(matches(f)) > 0)
    nodes = matches(found)
    return (nodes[-1] if last else nodes[0]) if nodes else None

target = again(anchor)
if target is None:
    print("MISSING %s" % lookup)
    sys.exit(2)
home = top_of(target)
opened = []

def on_focus(event):
    if event.detail1 != 1 or opened:
        return
    try:
        source = event.source
        if source.getApplication().name != app_name:
            return
        top = top_of(source)
        if top == home:
            return
        print("FOCUS [%s] %s" % (source.getRoleName(), source.name))
        read_window(top)
        opened.append(top)
    except Exception as error:
        # An element gone before it could be read (a row rebuilt as the popup filled) is followed by
        # the focus of what replaced it; a popup that closed as it opened takes none.
        print("GONE %s" % error)
        sys.stdout.flush()
        return
    sys.stdout.flush()
    pyatspi.Registry.stop()

pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
GLib.timeout_add_seconds(60, lambda: pyatspi.Registry.stop())  # bounds only a failure
GLib.idle_add(lambda: (target.queryAction().doAction(0), False)[1])
pyatspi.Registry.start()
if not opened:
    print("NO POPUP %s" % lookup)
    sys.exit(3)
)PY";

// Every control shown in the application's windows on the screen (scrolled away or not), once, as
// "CONTROL role=name". Argument: application name.
constexpr const char* controlNamesBody = R"PY(
app_name = sys.argv[1]
def walk(node, depth):
    if node is None or depth > 40:
        return
    try:
        role, name, count = node.getRoleName(), node.name, node.childCount
        shown = node.getState().contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return
    if role in CONTROLS and shown:
        print("CONTROL %s=%s" % (role, name))
    for i in range(min(count, 200)):
        try:
            walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == app_name:
        app.clearCache()
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window.getState().contains(pyatspi.STATE_SHOWING):
                walk(window, 0)
)PY";

const std::string windowsSweepScript = std::string(treeReading) + windowsSweepBody;
const std::string controlNamesScript = std::string(treeReading) + controlNamesBody;
const std::string popupSweepScript = std::string(treeReading) + popupSweepBody;

QStringList linesAfter(const QString& output, const QString& prefix) {
    QStringList found;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(prefix)) {
            found << line.mid(prefix.size());
        }
    }
    return found;
}

QUuid entryID(int n) { return QUuid(u"00000000-0000-0000-0090-%1"_s.arg(n, 12, 10, QLatin1Char('0'))); }

// The real program on fresh folders, a saved action and a saved trigger in its library, a reader
// listening, and Settings opened by a second launch on the global profile's main menu.
class ReaderSweep : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalLibrary library;
        library.savedActions = {SavedAction(entryID(1), u"挨拶"_s, Action::text(u"hello"_s))};
        library.savedTriggers = {SavedTrigger(entryID(2), u"サイド"_s, TriggerKind::mouse(3, 0), OperationMode::click)};
        test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(library));
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        heard.emplace(started.bus);
        ASSERT_TRUE(heard->ready()) << qPrintable(heard->output());
        ASSERT_NO_FATAL_FAILURE(
            started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
    }
    bool does(const QString& element, const QString& verb, const QString& value = {}) {
        return started.bus.run(atSpiReaderDoesScript, {u"Tessarune"_s, element, verb, value}, output) == 0;
    }
    // Every window on the screen, read: named, with no control a reader has no name for.
    void sweepWindows(const QString& shot) {
        SCOPED_TRACE(qPrintable(shot));
        ASSERT_EQ(started.bus.run(windowsSweepScript.c_str(), {u"Tessarune"_s}, output), 0) << qPrintable(output);
        const QStringList windows = linesAfter(output, u"WINDOW "_s);
        EXPECT_FALSE(windows.isEmpty()) << qPrintable(output);
        for (const QString& window : windows) {
            EXPECT_FALSE(window.endsWith(u"] "_s)) << "a window a reader has no name for\n" << qPrintable(output);
        }
        EXPECT_EQ(linesAfter(output, u"NAMELESS "_s), QStringList()) << qPrintable(output);
        saveScreen(shot);
    }
    // The popup that `anchor` opens, read as sweepWindows reads a window; closed again with Escape,
    // the keys back in the window.
    void sweepPopup(const QString& anchor, const QString& shot) {
        SCOPED_TRACE(qPrintable(anchor));
        ASSERT_EQ(started.bus.run(popupSweepScript.c_str(), {u"Tessarune"_s, anchor}, output), 0)
            << qPrintable(output) << "\n" << qPrintable(heard->output());
        const QStringList windows = linesAfter(output, u"WINDOW "_s);
        ASSERT_EQ(windows.size(), 1) << qPrintable(output);
        EXPECT_FALSE(windows.front().endsWith(u"] "_s)) << "a popup a reader has no name for\n" << qPrintable(output);
        EXPECT_EQ(linesAfter(output, u"NAMELESS "_s), QStringList()) << qPrintable(output);
        saveScreen(shot);
        const qsizetype before = heard->heard().size();
        input.chord({key(macEscape)});
        ASSERT_TRUE(waitUntil([&] { return heard->heard().size() > before; }, 60000))
            << "Escape gives the keys back\n" << qPrintable(heard->output());
    }
    // Presses Tab until `element` ("[role] name") is heard; false after `limit` presses.
    bool tabUntil(const QString& element, int limit) {
        for (int presses = 0; presses < limit; ++presses) {
            const qsizetype before = heard->heard().size();
            input.chord({key(macTab)});
            if (waitUntil([&] { return heard->heard().mid(before).contains(element); }, 5000)) {
                return true;
            }
        }
        return false;
    }
    // Presses `pressed` and waits until a reader hears `element` take the focus and is told `told`.
    void pressAndHear(std::uint16_t pressed, const QString& element, const QString& told) {
        const qsizetype before = heard->heard().size();
        const qsizetype toldBefore = heard->announced().size();
        input.chord({key(pressed)});
        EXPECT_TRUE(waitUntil([&] { return heard->heard().mid(before).contains(element); }, 60000))
            << qPrintable(element) << "\n" << qPrintable(heard->output());
        if (!told.isEmpty()) {
            EXPECT_TRUE(waitUntil([&] { return heard->announced().mid(toldBefore).contains(told); }, 60000))
                << qPrintable(told) << "\n" << qPrintable(heard->output());
        }
    }
    QStringList storedTitles() {
        QStringList titles;
        if (const std::optional<Menu> menu = storedMainMenu(started.menus())) {
            for (const MenuItem& item : MenuItem::slotOrdered(menu->items)) {
                titles << item.title;
            }
        }
        return titles;
    }

    StartedProgram started;
    std::optional<FocusListener> heard;
    LiveInput input;
    QString output;
};

// A reader goes over every pane of Settings and opens every popover of the profile pane once: each
// window and each control on the screen has a name.
TEST_F(ReaderSweep, EveryWindowAndControlIsNamedWithEveryPopoverOpenedOnce) {
    ASSERT_NO_FATAL_FAILURE(sweepWindows(u"profile"_s));
    const std::optional<Menu> main = storedMainMenu(started.menus());
    ASSERT_TRUE(main && !main->triggers.empty());
    const QString firstTriggerMode = u"「"_s + main->triggers.front().kind().displayLabel() + u"」の操作モード"_s;
    struct Popover {
        QString item; // the main menu's item shown in the inspector first, if any
        QString anchor;
        QString shot;
    };
    const Popover popovers[] = {
        {{}, u"list item=プロファイルを追加"_s, u"add-profile"_s},
        {{}, u"push button=このメニューのアイコンを変更"_s, u"menu-icon"_s},
        {{}, u"push button=開き方を追加"_s, u"add-trigger"_s},
        {{}, u"combo box="_s + firstTriggerMode, u"trigger-mode"_s},
        {u"コピー"_s, u"combo box=実行内容"_s, u"kinds"_s},
        {{}, u"push button=ライブラリから選ぶ"_s, u"pick-from-library"_s},
        {{}, u"push button$=ライブラリに保存"_s, u"save-to-library"_s},
        {{}, u"push button=アイコンを変更…"_s, u"item-icon"_s},
        {{}, u"combo box=表示"_s, u"label-display"_s},
        {u"アプリ"_s, u"combo box=開くメニュー"_s, u"open-menu"_s},
        {u"ブラウザを開く"_s, u"push button>起動するアプリ"_s, u"app-chooser"_s},
        {u"全選択してコピー"_s, u"combo box=ステップ 1 の種類"_s, u"step-kinds"_s},
    };
    for (const Popover& popover : popovers) {
        if (!popover.item.isEmpty()) {
            ASSERT_TRUE(does(u"push button="_s + popover.item, u"press"_s)) << qPrintable(output);
        }
        ASSERT_NO_FATAL_FAILURE(sweepPopup(popover.anchor, popover.shot));
    }
    ASSERT_NO_FATAL_FAILURE(sweepWindows(u"macro"_s));

    const QStringList panes{u"ライブラリ 2"_s, u"Lurel の見た目"_s, u"権限"_s, u"除外アプリ 0"_s, u"About"_s};
    for (qsizetype pane = 0; pane < panes.size(); ++pane) {
        ASSERT_TRUE(does(u"list item="_s + panes[pane], u"press"_s)) << qPrintable(output);
        ASSERT_NO_FATAL_FAILURE(sweepWindows(u"pane-%1"_s.arg(pane)));
    }
}

// Items deleted by the keys: the keys go to the next row (the one before it for the last) and a
// reader hears that row, then the deletion once it is stored; once none is left, the keys go to the
// prompt that adds one, and the column tells why it has no row.
TEST_F(ReaderSweep, AnItemDeletedByTheKeysIsHeardAndTheKeysGoToTheNextRow) {
    ASSERT_TRUE(tabUntil(u"[list] アクション"_s, 30)) << qPrintable(heard->output());
    pressAndHear(macDown, u"[push button] アプリ"_s, {});
    pressAndHear(macDown, u"[push button] コピー"_s, {});
    pressAndHear(macForwardDelete, u"[push button] ブラウザを開く"_s, u"「コピー」を削除しました"_s);
    EXPECT_TRUE(waitUntil([&] { return !storedTitles().contains(u"コピー"_s); })) << qPrintable(started.log());
    saveScreen(u"deleted-next"_s);
    pressAndHear(macEnd, u"[push button] GitHub を開く"_s, {});
    pressAndHear(macForwardDelete, u"[push button] 画面をロック"_s, u"「GitHub を開く」を削除しました"_s);
    saveScreen(u"deleted-last"_s);
    EXPECT_TRUE(waitUntil([&] {
        return storedTitles() == QStringList{u"アプリ"_s, u"ブラウザを開く"_s, u"全選択してコピー"_s, u"画面をロック"_s};
    })) << qPrintable(storedTitles().join(u", "_s));

    for (const QString& next : {u"全選択してコピー"_s, u"ブラウザを開く"_s, u"アプリ"_s}) {
        pressAndHear(macForwardDelete, u"[push button] "_s + next, {});
    }
    pressAndHear(macForwardDelete, u"[push button] アクションを追加"_s, u"「アプリ」を削除しました"_s);
    EXPECT_TRUE(waitUntil([&] { return storedTitles().isEmpty(); })) << qPrintable(storedTitles().join(u", "_s));
    ASSERT_TRUE(does(u"list=メニューの内容"_s, u"read"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"|アクションはまだありません"_s)) << qPrintable(output);
    saveScreen(u"deleted-all"_s);
    EXPECT_EQ(heard->lost(), QStringList()) << qPrintable(heard->output());
}

// The same reader on a browser's menu, a window of that browser under Settings whose process is not
// on the accessibility bus: a read of its site waits for it until its limit.
class ReaderSweepOnABrowserMenu : public ReaderSweep {
protected:
    void SetUp() override {
        browser.emplace(client, "firefox-esr", "Firefox-esr", std::uint32_t(::getpid()));
        ASSERT_NO_FATAL_FAILURE(openSiteMenu(started, input, u"Site Menu"_s));
        heard.emplace(started.bus);
        ASSERT_TRUE(heard->ready()) << qPrintable(heard->output());
    }
    // Waits until a reader hears an element take the focus after the first `skip`; answers the last heard.
    QString nextHeard(qsizetype skip) {
        waitUntil([&] { return heard->heard().size() > skip; }, 60000);
        return heard->heard().size() > skip ? heard->heard().last() : QString();
    }

    OtherClient client;
    std::optional<ProbeWindow> browser;
};

// Every control of the site block is named. A reader coming back by the keys to a field that refused
// a site is told why; while the browser is read, the read button, which keeps the keys, is heard busy
// and not enabled.
TEST_F(ReaderSweepOnABrowserMenu, TheSiteFieldsRefusalAndTheWaitingReadAreHeard) {
    ASSERT_NO_FATAL_FAILURE(sweepWindows(u"site"_s));
    const QString app = u"Tessarune"_s, fieldName = u"このメニューを出すサイト（任意）"_s;
    const QString field = u"text="_s + fieldName, tooLong = u"253 文字より長いサイトは使えないため、保存していません"_s;
    const QRect at = started.bus.locate(app, {field}, output).value(field);
    ASSERT_FALSE(at.isNull()) << qPrintable(output);
    ASSERT_TRUE(focusAndSelectAll(started.bus, input, app, field, at.center(), output)) << qPrintable(output);
    QGuiApplication::clipboard()->setText(QString(250, u'a') + u".example"_s);
    input.chord({key(macCommand), key(macV)});
    input.chord({key(macReturn)});
    const QString refusal = u"label="_s + tooLong;
    ASSERT_FALSE(started.bus.locate(app, {refusal}, output).value(refusal).isNull()) << qPrintable(output);

    qsizetype before = heard->heard().size();
    input.chord({key(macTab)});
    const QString away = nextHeard(before);
    ASSERT_FALSE(away.isEmpty() || away == u"[text] "_s + fieldName) << qPrintable(heard->output());
    before = heard->heard().size();
    input.chord({key(macShift), key(macTab)});
    EXPECT_EQ(nextHeard(before), u"[text] "_s + fieldName) << qPrintable(heard->output());
    ASSERT_TRUE(does(field, u"read"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"|"_s + tooLong)) << "the reason is what a reader hears of the field\n" << qPrintable(output);
    saveScreen(u"site-refused"_s);

    ASSERT_TRUE(tabUntil(u"[push button] いま開いてるサイトを読む"_s, 10)) << qPrintable(heard->output());
    input.chord({key(macSpace)});
    EXPECT_TRUE(waitUntil([&] { return heard->named().contains(u"[push button] 読み取り中…"_s); }, 60000))
        << qPrintable(heard->output());
    ASSERT_TRUE(does(u"push button=読み取り中…"_s, u"read"_s)) << qPrintable(output);
    const QStringList states = output.section(u"READ "_s, 1).section(u'|', 0, 0).split(u',');
    EXPECT_TRUE(states.contains(u"busy"_s) && states.contains(u"focused"_s)) << qPrintable(output);
    EXPECT_FALSE(states.contains(u"enabled"_s) || states.contains(u"sensitive"_s)) << qPrintable(output);
    // The busy ring turns: the screen is never still while the read waits.
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/reader-sweep-site-reading.png"_s);
    EXPECT_EQ(heard->lost(), QStringList()) << qPrintable(heard->output());
}

// Every list of rows from the keyboard, at the opening size and at the smallest: a browser's site
// menu of one item, its list of two and the global profile's menus, reached after a change of menu
// (by keys) and of profile, and the library's lists. Each list is one named Tab stop after the
// controls above it, and Down and Up walk every one of its rows, each heard showing; Shift+Tab from the
// add button comes back to the row the keys were on, scrolled into view. Delete on the default menu
// says why it stays. Every control of a trigger row and of a macro step is named after its row, and
// the profile's deletion asks in a box named by its question.
class ReaderSweepRows : public ReaderSweep, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        GlobalLibrary library;
        library.savedActions = {SavedAction(entryID(1), u"挨拶"_s, Action::text(u"hello"_s))};
        library.savedTriggers = {SavedTrigger(entryID(2), u"サイド"_s, TriggerKind::mouse(3, 0), OperationMode::click)};
        test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(library));
        Menu list(QUuid::createUuid(), {}, u"Site List"_s, MenuType::list);
        list.items = {MenuItem(QUuid::createUuid(), u"戻る"_s, LurelIcon::sfSymbol(u"command"_s), Action::text(u"b"_s), 0),
                      MenuItem(QUuid::createUuid(), u"進む"_s, LurelIcon::sfSymbol(u"command"_s), Action::text(u"f"_s), 1)};
        ASSERT_NO_FATAL_FAILURE(openSiteMenu(
            started, input, u"Site Menu"_s,
            {MenuItem(QUuid::createUuid(), u"再読み込み"_s, LurelIcon::sfSymbol(u"command"_s), Action::text(u"r"_s), 0)},
            {list}));
        if (GetParam().isValid()) {
            ASSERT_FALSE(resizeActiveWindow(GetParam()).isNull()) << "Settings at its smallest";
        }
        heard.emplace(started.bus);
        ASSERT_TRUE(heard->ready()) << qPrintable(heard->output());
    }
    QString shot(const QString& name) const {
        return name + (GetParam().isValid() ? u"-small"_s : u"-opening"_s);
    }
    // A reader's press on `element` that takes the keys' place away (another profile or pane, built
    // anew): the focus moves on of itself, and the test waits until that is heard before it counts
    // the stops its own Tab presses reach.
    void pressMovingTheFocus(const QString& element) {
        const qsizetype before = heard->heard().size();
        ASSERT_TRUE(does(element, u"press"_s)) << qPrintable(output);
        ASSERT_TRUE(waitUntil([&] { return heard->heard().size() > before; }, 60000)) << qPrintable(heard->output());
    }
    // The Tab stops among `lines`: every focus heard but a list's row, told just after its list.
    static int stopsIn(const QStringList& lines) {
        int stops = 0;
        for (qsizetype at = 0; at < lines.size(); ++at) {
            const QString& previous = at > 0 ? lines.at(at - 1) : QString();
            const bool row = (previous.startsWith(u"[list] "_s) && lines.at(at).startsWith(u"[list item] "_s)) ||
                             (previous == u"[list] アクション"_s && lines.at(at) != u"[push button] アクションを追加"_s);
            stops += row ? 0 : 1;
        }
        return stops;
    }
    // Tab reaches the list `list` ("[role] name"): each press waits until the stop it moves to is
    // heard, however slowly, so that no press is taken after the list was reached.
    void tabToList(const QString& list) {
        const qsizetype start = heard->heard().size();
        for (int presses = 1; presses <= 60; ++presses) {
            input.chord({key(macTab)});
            ASSERT_TRUE(waitUntil([&] { return stopsIn(heard->heard().mid(start)) >= presses; }, 60000))
                << qPrintable(heard->output());
            if (heard->heard().mid(start).contains(list)) {
                return;
            }
        }
        FAIL() << "Tab never reached " << qPrintable(list) << "\n" << qPrintable(heard->output());
    }
    // Down from the list's stop walks `rows` (item titles) in order, then Up comes back one; each row
    // is heard showing.
    void walkRows(const QStringList& rows) {
        const qsizetype hiddenBefore = heard->hidden().size();
        for (const QString& row : rows) {
            pressAndHear(macDown, u"[push button] "_s + row, {});
        }
        if (rows.size() > 1) {
            pressAndHear(macUp, u"[push button] "_s + rows.at(rows.size() - 2), {});
        }
        EXPECT_EQ(heard->hidden().mid(hiddenBefore), QStringList()) << "every row heard is showing\n"
                                                                    << qPrintable(heard->output());
    }
    QStringList titlesOf(const std::optional<Menu>& menu) {
        QStringList titles;
        if (menu) {
            for (const MenuItem& item : MenuItem::slotOrdered(menu->items)) {
                titles << item.title;
            }
        }
        return titles;
    }
    std::optional<Menu> globalMenu(size_t index) {
        for (const Profile& profile : test::awaitTask(started.menus().allProfiles())) {
            if (!profile.appBundleID && profile.menuIDs.size() > index) {
                return test::awaitTask(started.menus().menu(profile.menuIDs[index]));
            }
        }
        return std::nullopt;
    }
    // Those of `names` ("role=name") that a reader finds among the controls on the screen now.
    QStringList found(const QStringList& names) {
        EXPECT_EQ(started.bus.run(controlNamesScript.c_str(), {u"Tessarune"_s}, output), 0) << qPrintable(output);
        const QStringList shown = linesAfter(output, u"CONTROL "_s);
        QStringList there;
        for (const QString& name : names) {
            if (shown.contains(name)) {
                there << name;
            }
        }
        return there;
    }
};

TEST_P(ReaderSweepRows, EveryRowOfEveryListIsReachedByTabThenArrowsAndEveryRowControlNamesItsRow) {
    // The site menu's one row, between the site's read button and the add button.
    ASSERT_NO_FATAL_FAILURE(tabToList(u"[list] アクション"_s));
    walkRows({u"再読み込み"_s});
    pressAndHear(macTab, u"[push button] アクションを追加"_s, {});
    input.chord({key(macShift), key(macTab)});
    ASSERT_TRUE(waitUntil([&] { return heard->heard().endsWith(u"[push button] 再読み込み"_s); }, 60000))
        << qPrintable(heard->output());
    input.chord({key(macShift), key(macTab)});
    const QStringList siteBlock{u"[push button] いま開いてるサイトを読む"_s, u"[text] このメニューを出すサイト（任意）"_s};
    ASSERT_TRUE(waitUntil([&] { return heard->heard().size() > 1 && siteBlock.contains(heard->heard().last()); }, 60000))
        << "the stop before the rows is the site block's\n" << qPrintable(heard->output());
    saveScreen(shot(u"rows-site"_s));

    // A change of menu by the keys: the default menu stays on Delete and says why.
    ASSERT_NO_FATAL_FAILURE(tabToList(u"[list] メニュー"_s));
    // The keys land on the shown menu's row, heard with the list or just after it.
    ASSERT_TRUE(waitUntil([&] { return heard->heard().endsWith(u"[list item] Site Menu"_s); }, 60000))
        << qPrintable(heard->output());
    const qsizetype toldBefore = heard->announced().size();
    input.chord({key(macForwardDelete)});
    EXPECT_TRUE(waitUntil([&] { return heard->announced().mid(toldBefore).contains(u"既定のメニューは削除できません"_s); }, 60000))
        << qPrintable(heard->output());
    saveScreen(shot(u"default-kept"_s));
    pressAndHear(macDown, u"[list item] Site List"_s, {});
    ASSERT_NO_FATAL_FAILURE(tabToList(u"[list] アクション"_s));
    walkRows({u"戻る"_s, u"進む"_s});

    // A change of profile: the global profile's main menu, then its other menu by the keys.
    ASSERT_NO_FATAL_FAILURE(pressMovingTheFocus(u"list item=グローバル 2"_s));
    const QStringList mainTitles = titlesOf(globalMenu(0));
    ASSERT_GE(mainTitles.size(), 6) << "the starter main menu";
    ASSERT_NO_FATAL_FAILURE(tabToList(u"[list] アクション"_s));
    walkRows(mainTitles);
    // The first row, then the add button below: Shift+Tab brings the row back into view.
    pressAndHear(macHome, u"[push button] "_s + mainTitles.front(), {});
    pressAndHear(macTab, u"[push button] アクションを追加"_s, {});
    const qsizetype hiddenBefore = heard->hidden().size();
    input.chord({key(macShift), key(macTab)});
    ASSERT_TRUE(waitUntil([&] { return heard->heard().endsWith(u"[push button] "_s + mainTitles.front()); }, 60000))
        << qPrintable(heard->output());
    EXPECT_EQ(heard->hidden().mid(hiddenBefore), QStringList()) << qPrintable(heard->output());
    QString states;
    EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, mainTitles.front(), {u"focused"_s, u"showing"_s}, states))
        << qPrintable(states);
    saveScreen(shot(u"rows-main-back"_s));

    // The trigger rows' and a macro's steps' controls, each named after its row.
    const std::optional<Menu> main = globalMenu(0);
    ASSERT_TRUE(main && !main->triggers.empty());
    QStringList rowControls;
    for (const Trigger& trigger : main->triggers) {
        const QString label = trigger.kind().displayLabel();
        rowControls << u"push button=「"_s + label + u"」を削除"_s << u"push button=「"_s + label + u"」をライブラリに保存"_s
                    << u"combo box=「"_s + label + u"」の操作モード"_s;
    }
    EXPECT_EQ(found(rowControls).size(), rowControls.size()) << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(pressMovingTheFocus(u"push button=全選択してコピー"_s)); // the keys on its row
    const QStringList stepControls{u"push button=「ステップ 1」を削除"_s, u"push button=ステップ 1 を下へ"_s,
                                   u"push button=「ステップ 2」を削除"_s, u"push button=ステップ 2 を上へ"_s};
    EXPECT_TRUE(waitUntil([&] { return found(stepControls).size() == stepControls.size(); })) << qPrintable(output);
    const QStringList unnamed{u"push button=トリガーを削除"_s, u"push button=このステップを削除"_s, u"push button=上へ"_s,
                              u"push button=下へ"_s, u"combo box=操作モード"_s};
    EXPECT_EQ(found(unnamed), QStringList()) << "no row control without its row's name\n" << qPrintable(output);
    saveScreen(shot(u"row-controls"_s));

    ASSERT_NO_FATAL_FAILURE(tabToList(u"[list] メニュー"_s));
    pressAndHear(macEnd, u"[list item] "_s + globalMenu(1)->name, {});
    ASSERT_NO_FATAL_FAILURE(tabToList(u"[list] アクション"_s));
    walkRows(titlesOf(globalMenu(1)));

    // The library's lists: each a stop whose row the keys land on.
    ASSERT_NO_FATAL_FAILURE(pressMovingTheFocus(u"list item=ライブラリ 2"_s));
    for (const auto& [list, row] : {std::pair{u"[list] 保存した開き方"_s, u"[list item] サイド"_s},
                                    std::pair{u"[list] 保存したアクション"_s, u"[list item] 挨拶"_s}}) {
        ASSERT_NO_FATAL_FAILURE(tabToList(list));
        EXPECT_TRUE(waitUntil([&] {
            return !heard->heard().isEmpty() && heard->heard().last().startsWith(row);
        }, 60000)) << qPrintable(heard->output());
    }
    saveScreen(shot(u"library"_s));

    // The profile's deletion asks in a box a reader names by its question.
    ASSERT_TRUE(does(u"list item=Firefox 2"_s, u"press"_s)) << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(sweepPopup(u"push button=「Firefox」を削除"_s, shot(u"delete-profile"_s)));
    EXPECT_TRUE(linesAfter(output, u"WINDOW "_s).value(0).endsWith(u"] 「Firefox」を削除しますか？"_s)) << qPrintable(output);
    EXPECT_EQ(heard->lost(), QStringList()) << qPrintable(heard->output());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReaderSweepRows, ::testing::Values(QSize(), QSize(920, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return info.param.isValid() ? std::string("Smallest") : std::string("Opening");
                         });

} // namespace reader_sweep_e2e
