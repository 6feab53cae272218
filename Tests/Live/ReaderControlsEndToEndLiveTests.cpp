#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace Qt::StringLiterals;

namespace reader_controls_e2e {

// One thing a screen reader does to the element "role=name" of the application, once it is there:
//   find             nothing more
//   press            runs its first action
//   settext VALUE    sets its text through the editable-text interface
//   checked          waits until it is checked, prints "CHECKED True|False"
//   text VALUE       waits until its text is VALUE, prints "TEXT <text>"
//   popup VALUE      runs its first action, then, in the popup that opens and takes the focus (out of
//                    the application's tree, found as a reader finds it, from the focus event), runs
//                    the first action of VALUE ("role=name") and prints "CHECKED True|False" once
//                    that is checked
// Exits 2 (after printing what there is) when the element does not come.
// Arguments: application name, the element, the verb, the value.
constexpr const char* readerStepScript = R"PY(
app_name, lookup, verb = sys.argv[1], sys.argv[2], sys.argv[3]
value = sys.argv[4] if len(sys.argv) > 4 else ""
want_role, _, want_name = lookup.partition("=")

def usable(node):
    try:
        if verb in ("press", "popup"):
            node.queryAction()
        elif verb == "settext":
            node.queryEditableText()
        elif verb == "text":
            node.queryText()
        return True
    except Exception:
        return False

# The first of that role and name that answers what the verb asks of it.
def target(found):
    return next((node for (node, name, role, _) in found if role == want_role and name == want_name and usable(node)),
                None)

def wait_for(done):
    deadline = time.time() + READ_CEILING_S
    while True:
        try:
            if done():
                return True
        except Exception:
            pass
        if time.time() >= deadline:
            return False
        time.sleep(0.1)

# Found and, for a press or a text set, acted on; found again when the element went away meanwhile.
def step():
    found = poll(app_name, lambda f: target(f) is not None)
    node = target(found)
    if node is not None and verb == "press":
        action = node.queryAction()
        actions = ",".join(action.getName(i) for i in range(action.nActions))
        action.doAction(0)
        print("ACTIONS %s: %s" % (lookup, actions))
    elif node is not None and verb == "settext":
        node.queryEditableText().setTextContents(value)
    return found, node

found, node = again(step)
if node is None:
    for (_, name, role, depth) in found:
        print("  " * depth + "[%s] %s" % (role, name))
    print("MISSING %s" % lookup)
    sys.exit(2)
if verb == "checked":
    print("CHECKED %s" % wait_for(lambda: node.getState().contains(pyatspi.STATE_CHECKED)))
elif verb == "popup":
    from gi.repository import GLib
    in_role, _, in_name = value.partition("=")
    inside = []

    def find_inside(event):
        top = event.source
        try:
            while top.parent is not None and top.parent.getRoleName() != "application":
                top = top.parent
        except Exception:
            return
        stack = [top]
        while stack and not inside:
            element = stack.pop()
            try:
                if element.getRoleName() == in_role and element.name == in_name:
                    inside.append(element)
                    pyatspi.Registry.stop()
                    return
                stack.extend(element.getChildAtIndex(i) for i in range(element.childCount))
            except Exception:
                pass

    pyatspi.Registry.registerEventListener(find_inside, "object:state-changed:focused")
    GLib.timeout_add_seconds(60, lambda: pyatspi.Registry.stop()) # bounds only a failure
    GLib.idle_add(lambda: (node.queryAction().doAction(0), False)[1])
    pyatspi.Registry.start()
    if not inside:
        print("MISSING %s" % value)
        sys.exit(3)
    inside[0].queryAction().doAction(0)
    print("CHECKED %s" % wait_for(lambda: inside[0].getState().contains(pyatspi.STATE_CHECKED)))
elif verb == "text":
    text = lambda: node.queryText().getText(0, -1)
    wait_for(lambda: text() == value)
    print("TEXT %s" % text())
)PY";

class ReaderControlsEndToEnd : public ::testing::Test {
protected:
    // The reader's step on `element`; its output is left in `output`.
    bool step(const QString& element, const QString& verb, const QString& value = {}) {
        return bus.run(readerStepScript, {u"Tessarune"_s, element, verb, value}, output) == 0;
    }
    void saveScreen(const QString& name) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/reader-controls-"_s + name +
                                                             u".png"_s);
    }

    live::AccessibilityBus bus;
    QString output;
};

int64_t storedTooltipWidth() {
    auto store = std::make_shared<GlobalSettingsStore>(UserDefaults(), AppPaths::dataDir() + u"/excluded_apps.json"_s,
                                                       AppPaths::dataDir() + u"/global_hotkey.json"_s);
    auto reading = store->current();
    return test::awaitTask(std::move(reading)).ringAppearance.tooltipMaxWidth();
}

// The global profile's menus as the store file holds them now.
std::vector<Menu> storedGlobalMenus(MenuStore& store) {
    std::vector<Menu> menus;
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        if (profile.appBundleID) {
            continue;
        }
        for (const QUuid& id : profile.menuIDs) {
            if (std::optional<Menu> menu = test::awaitTask(store.menu(id))) {
                menus.push_back(std::move(*menu));
            }
        }
    }
    return menus;
}

bool hasItemTitled(MenuStore& store, const QString& title) {
    for (const Menu& menu : storedGlobalMenus(store)) {
        for (const MenuItem& item : menu.items) {
            if (item.title == title) {
                return true;
            }
        }
    }
    return false;
}

// The real program driven through the reader's actions alone, one kind of control after another,
// each effect read back from the store or over the accessibility bus: list rows of the sidebar and of
// the menus, a glyph button, a text field set as editable text, a picker tab and a type card.
TEST_F(ReaderControlsEndToEnd, EveryKindOfControlDoesThroughItsActionWhatAClickDoes) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true)); // no first-run window
    ASSERT_TRUE(bus.ready());
    live::ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    MenuStore store(MenusController::makeLiveContainer());
    ASSERT_TRUE(live::waitUntil([&] { return storedGlobalMenus(store).size() == 2; })) << "the starter menus";
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());

    // A sidebar row shows its pane; the global profile's row brings the menus back.
    ASSERT_TRUE(step(u"list item=ライブラリ 0"_s, u"press"_s)) << qPrintable(output);
    EXPECT_TRUE(step(u"push button=アクションを保存"_s, u"find"_s)) << "the library pane\n" << qPrintable(output);
    ASSERT_TRUE(step(u"list item=グローバル 2"_s, u"press"_s)) << qPrintable(output);

    // A menu row selects its menu: the header's name field shows it.
    ASSERT_TRUE(step(u"list item=Apps"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"text=メニュー名"_s, u"text"_s, u"Apps"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"TEXT Apps"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"list item=Main Menu"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"text=メニュー名"_s, u"text"_s, u"Main Menu"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"TEXT Main Menu"_s)) << qPrintable(output);

    // An item's row opens it in the inspector, whose title field takes text set by the reader.
    ASSERT_TRUE(step(u"push button=コピー"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"text=タイトル"_s, u"settext"_s, u"Reader Copy"_s)) << qPrintable(output);
    EXPECT_TRUE(live::waitUntil([&] { return hasItemTitled(store, u"Reader Copy"_s); }))
        << "the title is stored\n" << qPrintable(program.log());

    // The inspector's icon picker: a tab chosen by the reader is the one shown.
    ASSERT_TRUE(step(u"push button=アイコンを変更…"_s, u"popup"_s, u"radio button=絵文字"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"CHECKED True"_s)) << qPrintable(output);
    saveScreen(u"icon-tab"_s);
    live::LiveInput input;
    input.chord({KeyCodeMap::xKeycode(macEscape).value_or(0)}); // Escape closes the picker

    // A glyph button of the look: one step up of the title bubble's width limit, stored.
    const int64_t width = storedTooltipWidth();
    ASSERT_TRUE(step(u"list item=Lurel の見た目"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"push button=幅の上限 +"_s, u"press"_s)) << qPrintable(output);
    EXPECT_TRUE(live::waitUntil([&] { return storedTooltipWidth() == width + 10; }))
        << storedTooltipWidth() << "\n" << qPrintable(program.log());

    // A new menu: its name set by the reader, the list card chosen, created.
    ASSERT_TRUE(step(u"list item=グローバル 2"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"push button=メニューを追加"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"text=名前"_s, u"settext"_s, u"Reader List"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"radio button=リスト"_s, u"press"_s)) << qPrintable(output);
    ASSERT_TRUE(step(u"radio button=リスト"_s, u"checked"_s)) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"CHECKED True"_s)) << qPrintable(output);
    saveScreen(u"type-card"_s);
    ASSERT_TRUE(step(u"push button=作成"_s, u"press"_s)) << qPrintable(output);
    EXPECT_TRUE(live::waitUntil([&] {
        for (const Menu& menu : storedGlobalMenus(store)) {
            if (menu.name == u"Reader List"_s) {
                return menu.type == MenuType::list;
            }
        }
        return false;
    })) << "a list menu is stored\n" << qPrintable(program.log());
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}

} // namespace reader_controls_e2e
