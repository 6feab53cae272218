#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace choice_dropdown_reader {

using namespace test::macKeys;

xcb_keycode_t key(std::uint16_t macKeyCode) { return KeyCodeMap::xKeycode(macKeyCode).value_or(0); }

// What a screen reader meets when it opens a drop-down: it presses the shown combo box named
// argv[2] through its action and follows the focus into the popover that opens (a popup is no part
// of the application's tree: a reader finds it from the focus event, as the window the focused
// element is in). Once that window holds option rows ("rows"), a text in their place ("message") or
// either ("any"), it prints the window, then its showing lists, its rows and its showing texts:
//   WINDOW role|name
//   LIST name|states      ITEM name|states|description      LABEL name|states
// An optional argv[4] names a row it then presses, as a reader picks it.
constexpr const char* dropdownScript = R"PY(
from gi.repository import GLib
app_name, face, expect = sys.argv[1], sys.argv[2], sys.argv[3]
pick = sys.argv[4] if len(sys.argv) > 4 else None

def states_of(node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())

def subtree(node):
    out = []
    def walk(n, depth):
        try:
            name, role, count = n.name, n.getRoleName(), n.childCount
        except Exception:
            return
        out.append((n, name, role, depth))
        for i in range(count):
            try:
                walk(n.getChildAtIndex(i), depth + 1)
            except Exception:
                pass
    walk(node, 0)
    return out

def shown(node):
    return "showing" in states_of(node)

def shown_face(found):
    for (node, name, role, _) in found:
        if role == "combo box" and name == face and shown(node):
            return node
    return None

target = again(lambda: shown_face(poll(app_name, lambda f: shown_face(f) is not None)))
if target is None:
    print("NO FACE %s" % face)
    sys.exit(2)

windows = []
def on_focus(event):
    if windows or not event.detail1:
        return
    try:
        top = event.source
        while top.parent is not None and top.parent.getRoleName() != "application":
            top = top.parent
        if top.name == face:
            windows.append(top)
            pyatspi.Registry.stop()
    except Exception:
        pass

def press():
    action = target.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press") if "press" in names else 0)
    return False

pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
GLib.timeout_add_seconds(READ_CEILING_S, lambda: pyatspi.Registry.stop()) # bounds only a failure
GLib.idle_add(press)
pyatspi.Registry.start()
if not windows:
    print("NO POPOVER %s" % face)
    sys.exit(2)
window = windows[0]

def ready():
    inner = subtree(window)
    rows = any(role == "list item" for (_, _, role, _) in inner)
    text = any(role == "label" and name and shown(n) for (n, name, role, _) in inner)
    return rows if expect == "rows" else text if expect == "message" else rows or text

deadline = time.time() + READ_CEILING_S
while not ready() and time.time() < deadline:
    time.sleep(0.2)
print("WINDOW %s|%s" % (window.getRoleName(), window.name))
for (node, name, role, _) in subtree(window)[1:]:
    if role == "list" and shown(node):
        print("LIST %s|%s" % (name, ",".join(states_of(node))))
    elif role == "list item":
        print("ITEM %s|%s|%s" % (name, ",".join(states_of(node)), node.description))
    elif role == "label" and shown(node):
        print("LABEL %s|%s" % (name, ",".join(states_of(node))))
if pick is not None:
    row = next(n for (n, name, role, _) in subtree(window) if role == "list item" and name == pick)
    row.queryAction().doAction(0)
    print("PICKED %s" % pick)
)PY";

// One opened drop-down as the reader found it.
struct Heard {
    QString window;   // "role|name"
    QString list;     // the showing list's "name|states"; empty when none shows
    QStringList rows; // "name|states|description"
    QStringList texts;

    // Part `part` (1: the states, 2: the description) of the row named `name`; empty when none is.
    QString row(const QString& name, int part) const {
        for (const QString& each : rows) {
            if (each.section(u'|', 0, 0) == name) {
                return each.section(u'|', part, part);
            }
        }
        return {};
    }
};

Heard parse(const QString& output) {
    Heard heard;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"WINDOW "_s)) {
            heard.window = line.mid(7);
        } else if (line.startsWith(u"LIST "_s)) {
            heard.list = line.mid(5);
        } else if (line.startsWith(u"ITEM "_s)) {
            heard.rows << line.mid(5);
        } else if (line.startsWith(u"LABEL "_s)) {
            heard.texts << line.mid(6).section(u'|', 0, 0);
        }
    }
    return heard;
}

bool hasState(const QString& states, const QString& state) {
    return states.split(u',').contains(state);
}

class ChoiceDropdownReader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
        ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "Settings is active";
    }
    void clickFound(const QString& name) {
        QString output;
        const QRect found = started.bus.locate(u"Tessarune"_s, {name}, output).value(name);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(name) << "\n" << qPrintable(output);
        input.click(found.center());
    }
    // Opens the drop-down `face` as a reader does and answers what it heard; `pick` then picks a row.
    Heard open(const QString& face, const QString& expect, const QString& pick = {}) {
        QString output;
        QStringList arguments{u"Tessarune"_s, face, expect};
        if (!pick.isEmpty()) {
            arguments << pick;
        }
        const int code = started.bus.run(dropdownScript, arguments, output);
        EXPECT_EQ(code, 0) << qPrintable(output);
        last = output;
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        screen.save(test::artifactsDir() + u"/choice-dropdown-reader-"_s + QString::number(++shots) + u".png"_s);
        return parse(output);
    }
    // Escape closes the open list and the face has the keys again.
    void closeWithEscape(const QString& face) {
        input.chord({key(macEscape)});
        QString output;
        EXPECT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"combo box="_s + face, {u"focused"_s}, output)) << qPrintable(output);
    }
    // Every row is named and read with its state: one checked (`checked`, where given), and that one
    // enabled.
    void expectNamedRows(const QString& face, const Heard& heard, const QString& checked) {
        EXPECT_EQ(heard.window.section(u'|', 1), face) << qPrintable(last);
        EXPECT_EQ(heard.list.section(u'|', 0, 0), face) << "the list is named as the face\n" << qPrintable(last);
        ASSERT_FALSE(heard.rows.isEmpty()) << qPrintable(last);
        int checkedRows = 0;
        for (const QString& row : heard.rows) {
            EXPECT_FALSE(row.section(u'|', 0, 0).isEmpty()) << qPrintable(last);
            checkedRows += hasState(row.section(u'|', 1, 1), u"checked"_s) ? 1 : 0;
        }
        EXPECT_EQ(checkedRows, 1) << qPrintable(last);
        if (!checked.isEmpty()) {
            EXPECT_TRUE(hasState(heard.row(checked, 1), u"checked"_s)) << qPrintable(checked) << "\n" << qPrintable(last);
            EXPECT_TRUE(hasState(heard.row(checked, 1), u"enabled"_s)) << qPrintable(last);
        }
    }

    StartedProgram started;
    LiveInput input;
    QString last;
    int shots = 0;
};

// A reader opens each drop-down of the Settings window through its face (the item's kind, its label
// display, a trigger's mode, a macro step's kind, the menu to open, a Wi-Fi chooser, the library
// trigger sheet's mode): each popover is a window named as its face, holding a list of that name
// whose rows are heard with their names and states (the choice checked, a kind that cannot run here
// disabled with its reason), or, with nothing to list, the text that says so; Escape gives the keys
// back to the face, and a row the reader presses is picked.
TEST_F(ChoiceDropdownReader, EveryDropDownsPopoverAndListAreNamedAndEachRowIsHeardWithItsState) {
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    const QString kind = u"実行内容"_s;
    Heard heard = open(kind, u"rows"_s);
    ASSERT_NO_FATAL_FAILURE(expectNamedRows(kind, heard, u"ショートカット"_s));
    EXPECT_EQ(heard.rows.size(), 13);
    EXPECT_FALSE(hasState(heard.row(u"ショートカット実行"_s, 1), u"enabled"_s)) << qPrintable(last);
    EXPECT_EQ(heard.row(u"ショートカット実行"_s, 2), u"この環境では使えません"_s) << qPrintable(last);
    closeWithEscape(kind);

    heard = open(u"表示"_s, u"rows"_s);
    ASSERT_NO_FATAL_FAILURE(expectNamedRows(u"表示"_s, heard, u"全体に合わせる（アイコンのみ）"_s));
    EXPECT_EQ(heard.rows.size(), 4);
    closeWithEscape(u"表示"_s);

    // The first trigger's mode, named after its trigger.
    const std::optional<Menu> main = storedMainMenu(started.menus());
    ASSERT_TRUE(main && !main->triggers.empty());
    const QString mode = u"「"_s + main->triggers.front().kind().displayLabel() + u"」の操作モード"_s;
    heard = open(mode, u"rows"_s);
    ASSERT_NO_FATAL_FAILURE(expectNamedRows(mode, heard, {}));
    EXPECT_EQ(heard.rows.size(), 3);
    closeWithEscape(mode);

    // The value's own drop-downs: the kind picked by the reader, then its chooser opened.
    for (const auto& [row, face] : {std::pair{u"メニュー"_s, u"開くメニュー"_s}, std::pair{u"Wi-Fi"_s, u"つなぐ Wi-Fi"_s}}) {
        SCOPED_TRACE(face.toStdString());
        open(kind, u"rows"_s, row);
        QString output;
        ASSERT_TRUE(started.bus.waitForStates(u"Tessarune"_s, u"combo box="_s + kind, {u"text="_s + row}, output)) << qPrintable(output);
        heard = open(face, u"any"_s);
        EXPECT_EQ(heard.window.section(u'|', 1), face) << qPrintable(last);
        EXPECT_TRUE(!heard.rows.isEmpty() || !heard.texts.isEmpty()) << qPrintable(last);
        if (!heard.rows.isEmpty()) {
            EXPECT_EQ(heard.list.section(u'|', 0, 0), face) << qPrintable(last);
        }
        closeWithEscape(face);
    }

    ASSERT_NO_FATAL_FAILURE(clickFound(u"全選択してコピー"_s));
    heard = open(u"ステップ 1 の種類"_s, u"rows"_s);
    ASSERT_NO_FATAL_FAILURE(expectNamedRows(u"ステップ 1 の種類"_s, heard, u"ショートカット"_s));
    closeWithEscape(u"ステップ 1 の種類"_s);

    ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=ライブラリ 0"_s));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"開き方を保存"_s));
    heard = open(u"操作モード"_s, u"rows"_s);
    ASSERT_NO_FATAL_FAILURE(expectNamedRows(u"操作モード"_s, heard, {}));
    closeWithEscape(u"操作モード"_s);
}

} // namespace choice_dropdown_reader
