#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Live/WindowResize.hpp"

#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace sidebar_keys_e2e {

using namespace test::macKeys;

// Waits until the element with the keyboard focus, as a screen reader finds it, is the row `row` of
// the list `list` (selected, with "selected"), and the pane named by each lookup ("role=name", a
// name ending in "*" matching by its beginning) shows; prints "ROW" then, or what has the focus and
// exits 2 when that does not come within the read ceiling.
// Arguments: application name, list, row, "selected" or "-", the lookups.
inline constexpr const char* focusedRowScript = R"PY(
app_name, want_list, want_row, want_selected, lookups = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "selected", sys.argv[5:]

def named(name, want):
    return name.startswith(want[:-1]) if want.endswith("*") else name == want

def state(node, which):
    return node.getState().contains(which)

def row_there(found):
    for (node, name, role, _) in found:
        try:
            if role == "list item" and named(name, want_row) and state(node, pyatspi.STATE_FOCUSED):
                parent = node.parent
                if parent.getRoleName() == "list" and parent.name == want_list and (not want_selected or state(node, pyatspi.STATE_SELECTED)):
                    return True
        except Exception:
            pass
    return False

def pane_there(found):
    for lookup in lookups:
        role, _, want = lookup.partition("=")
        if not any(r == role and named(n, want) and state(node, pyatspi.STATE_SHOWING) for (node, n, r, _) in found):
            return False
    return True

found = poll(app_name, lambda f: row_there(f) and pane_there(f))
if row_there(found) and pane_there(found):
    print("ROW %s" % want_row)
    sys.exit(0)
for (node, name, role, depth) in found:
    try:
        if state(node, pyatspi.STATE_FOCUSED) or state(node, pyatspi.STATE_SELECTED):
            print("FOCUSED-OR-SELECTED [%s] %s in [%s] %s" % (role, name, node.parent.getRoleName(), node.parent.name))
    except Exception:
        pass
print("NOT ROW %s of %s; pane %s: %s" % (want_row, want_list, " ".join(lookups), "shows" if pane_there(found) else "missing"))
sys.exit(2)
)PY";

// One key of a walk and where it leaves the keys: the list and row (a name ending in "*" matches by
// its beginning), whether the key picked the row's pane, and what shows of that pane.
struct Step {
    std::uint16_t key;
    bool shift;
    QString list;
    QString row;
    bool picks;
    QStringList pane;
    QString screenshot; // where the walk is photographed, else empty
};

const QString app = u"Tessarune"_s, profiles = u"プロファイル"_s, settings = u"設定"_s;

// Every row of both lists by Down, Up, Home and End, from the keys on the global profile's row: Tab
// takes them from the profiles to the settings entries and Shift+Tab back.
std::vector<Step> walk(const QString& size) {
    const QStringList global{u"label=グローバル"_s}, library{u"filler=ライブラリ"_s},
        alpha{u"label=Alpha"_s, u"label=1 メニュー"_s}, beta{u"label=Beta"_s, u"label=1 メニュー"_s},
        appearance{u"filler=見た目"_s}, permissions{u"label=権限"_s}, excluded{u"filler=除外アプリ"_s},
        about{u"label=バージョン *"_s};
    const QString shot = u"sidebar-keys-"_s + size + u"-"_s;
    return {
        {macDown, false, profiles, u"ライブラリ 0"_s, true, library, shot + u"library"_s},
        {macDown, false, profiles, u"Alpha 1"_s, true, alpha, shot + u"alpha"_s},
        {macDown, false, profiles, u"Beta 1"_s, true, beta, {}},
        {macDown, false, profiles, u"プロファイルを追加"_s, false, beta, shot + u"add-row"_s},
        {macDown, false, profiles, u"プロファイルを追加"_s, false, beta, {}},
        {macUp, false, profiles, u"Beta 1"_s, true, beta, {}},
        {macUp, false, profiles, u"Alpha 1"_s, true, alpha, {}},
        {macUp, false, profiles, u"ライブラリ 0"_s, true, library, {}},
        {macUp, false, profiles, u"グローバル *"_s, true, global, {}},
        {macEnd, false, profiles, u"プロファイルを追加"_s, false, global, {}},
        {macHome, false, profiles, u"グローバル *"_s, true, global, {}},
        {macTab, false, settings, u"Lurel の見た目"_s, false, global, shot + u"settings-entered"_s},
        {macDown, false, settings, u"権限"_s, true, permissions, {}},
        {macDown, false, settings, u"除外アプリ 0"_s, true, excluded, shot + u"excluded"_s},
        {macDown, false, settings, u"About"_s, true, about, {}},
        {macUp, false, settings, u"除外アプリ 0"_s, true, excluded, {}},
        {macHome, false, settings, u"Lurel の見た目"_s, true, appearance, {}},
        {macEnd, false, settings, u"About"_s, true, about, {}},
        {macUp, false, settings, u"除外アプリ 0"_s, true, excluded, {}},
        {macUp, false, settings, u"権限"_s, true, permissions, {}},
        {macUp, false, settings, u"Lurel の見た目"_s, true, appearance, {}},
        {macTab, true, profiles, u"グローバル *"_s, false, appearance, {}},
        {macEnd, false, profiles, u"プロファイルを追加"_s, false, appearance, {}},
        {macHome, false, profiles, u"グローバル *"_s, true, global, shot + u"global"_s},
    };
}

std::string keyName(std::uint16_t key) {
    switch (key) {
    case macDown: return "Down";
    case macUp: return "Up";
    case macHome: return "Home";
    case macEnd: return "End";
    case macTab: return "Tab";
    default: return std::to_string(key);
    }
}

// The Settings window's area on the screen, photographed once it is still.
void shoot(const QRect& area, const QString& name) {
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    waitUntilStill(grab, 100, 10000);
    grab().save(test::artifactsDir() + u"/"_s + name + u".png"_s);
}

// Whether a focus line a reader heard ("[role] name") is the sidebar's: one of its lists, a row of
// them or a profile's delete control.
bool inTheSidebar(const QString& heard) {
    static const QRegularExpression sidebar(
        u"^\\[list\\] (プロファイル|設定)$|^\\[list item\\] (グローバル \\d+|ライブラリ \\d+|Alpha 1|Beta 1|プロファイルを追加|"
        "Lurel の見た目|権限|除外アプリ \\d+|About)$"_s);
    return sidebar.match(heard).hasMatch();
}

// The program on fresh folders with two applications' profiles beside the global one, a reader
// listening, and Settings opened by a second launch, active, the keys on the rail's button.
class SidebarKeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QUuid alpha = QUuid::createUuid(), alphaMenu = QUuid::createUuid();
        const QUuid beta = QUuid::createUuid(), betaMenu = QUuid::createUuid();
        ASSERT_NO_FATAL_FAILURE(started.stopAfterFirstStartAdding(
            Profile(alpha, u"Alpha"_s, u"org.example.Alpha"_s, std::nullopt, {alphaMenu}, alphaMenu, RingEntryMode::direct),
            {Menu(alphaMenu, alpha, u"Alpha Menu"_s)}));
        test::awaitTask(started.menus().addProfilesAndMenus(
            {Profile(beta, u"Beta"_s, u"org.example.Beta"_s, std::nullopt, {betaMenu}, betaMenu, RingEntryMode::direct)},
            {Menu(betaMenu, beta, u"Beta Menu"_s)}));
        started.program.emplace(started.bus.environment());
        ASSERT_TRUE(started.program->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(started.log());
        reader.emplace(started.bus);
        ASSERT_TRUE(reader->ready()) << qPrintable(reader->output());
        ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
        ASSERT_TRUE(started.waitForOurActiveWindow(input.client()).has_value()) << "Settings is active";
        ASSERT_TRUE(waitUntil([&] { return reader->heard().contains(u"[push button] サイドバーを隠す"_s); }))
            << qPrintable(reader->output());
    }

    // The window made `size` by the window manager; its content's place on the screen.
    QRect resize(QSize size) {
        const QRect placed = resizeActiveWindow(size);
        const std::optional<xcb_window_t> active = input.client().activeWindow();
        const std::optional<QPoint> corner = active ? input.client().screenPosition(*active) : std::nullopt;
        return placed.isEmpty() || !corner ? QRect() : QRect(*corner, size);
    }

    // Presses each step's key and waits until a reader finds the keys on its row with its pane shown;
    // afterwards, every element a reader heard take the focus since the first key is the sidebar's.
    void walkBy(const std::vector<Step>& steps, const QRect& window) {
        const qsizetype before = reader->heard().size();
        for (const Step& step : steps) {
            SCOPED_TRACE((step.shift ? "Shift+" : "") + keyName(step.key) + " to " + step.row.toStdString());
            std::vector<xcb_keycode_t> keys;
            if (step.shift) {
                keys.push_back(key(macShift));
            }
            keys.push_back(key(step.key));
            input.chord(keys);
            QString output;
            EXPECT_EQ(started.bus.run(focusedRowScript,
                                      QStringList{app, step.list, step.row, step.picks ? u"selected"_s : u"-"_s} + step.pane, output),
                      0)
                << qPrintable(output) << "\nheard:\n" << qPrintable(reader->heard().mid(before).join(u'\n'));
            if (!step.screenshot.isEmpty()) {
                shoot(window, step.screenshot);
            }
        }
        const QStringList heard = reader->heard().mid(before);
        QStringList outside = heard;
        outside.removeIf(inTheSidebar);
        EXPECT_EQ(outside, QStringList()) << "the keys left the sidebar:\n" << qPrintable(heard.join(u'\n'));
    }

    StartedProgram started;
    std::optional<FocusListener> reader;
    LiveInput input;
};

} // namespace sidebar_keys_e2e

using namespace sidebar_keys_e2e;

// At the smallest size the profile editor folds the panel over the pane. Space on the rail's button
// opens it with the keys on the profiles; Down, Up, Home and End then walk every row of both lists
// with the keys always on a sidebar row, each pane shown as its row is reached, whether it folds the
// panel over the pane or docks it beside it. The same walk at the opening size, where the panel
// always lies beside the pane.
TEST_F(SidebarKeysEndToEnd, TheArrowsWalkBothListsWithTheKeysKeptAtTheSmallestAndTheOpeningSize) {
    const QRect small = resize(QSize(920, 600));
    ASSERT_FALSE(small.isEmpty());
    QString output;
    ASSERT_TRUE(started.bus.waitForStates(app, u"push button=サイドバーを表示"_s, {u"focused"_s}, output)) << qPrintable(output);
    input.chord({key(macSpace)});
    ASSERT_EQ(started.bus.run(focusedRowScript, {app, profiles, u"グローバル *"_s, u"selected"_s, u"label=グローバル"_s}, output), 0)
        << qPrintable(output) << "\nheard:\n" << qPrintable(reader->heard().join(u'\n'));
    shoot(small, u"sidebar-keys-small-opened"_s);
    ASSERT_NO_FATAL_FAILURE(walkBy(walk(u"small"_s), small));

    // The opening size: the panel beside the pane, the keys still on the global profile's row. Shift+Tab
    // to the rail's button and Tab back, then the same walk.
    const QRect opening = resize(QSize(1080, 700));
    ASSERT_FALSE(opening.isEmpty());
    input.chord({key(macShift), key(macTab)});
    ASSERT_TRUE(started.bus.waitForStates(app, u"push button=サイドバーを隠す"_s, {u"focused"_s}, output)) << qPrintable(output);
    input.chord({key(macTab)});
    ASSERT_EQ(started.bus.run(focusedRowScript, {app, profiles, u"グローバル *"_s, u"selected"_s, u"label=グローバル"_s}, output), 0)
        << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(walkBy(walk(u"opening"_s), opening));
}
