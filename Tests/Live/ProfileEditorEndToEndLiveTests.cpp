/*
 * Drives the running program as a user would and then checks what it left in its store. Each test
 * starts the program through StartedProgram, opens Settings, finds controls by their accessible
 * names on the bus and works them with synthetic X input. The program answers at its own pace, so
 * results are awaited through signs that can be read from outside: states on the bus, lines in the
 * log, pixels on the screen, or the stored menus. The free functions read those signs, and most
 * assertions carry the bus output or the log to explain a failure.
 */
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace Qt::StringLiterals;

namespace profile_e2e {

using live::key;

// Both ids are needed to find the item again: storeHolds loads the menu by menuID and then
// searches its items for itemID.
struct StoredItem {
    QUuid menuID;
    QUuid itemID;
};

// The item titled `title` in the global profile's default menu, as the store file holds it now.
std::optional<StoredItem> storedGlobalItem(MenuStore& store, const QString& title) {
    const std::optional<Menu> menu = live::storedMainMenu(store);
    // With no main menu the loop runs over an empty list, so a missing menu and a missing title
    // both end in nullopt. If two items share the title, the first one wins.
    for (const MenuItem& item : menu ? menu->items : std::vector<MenuItem>{}) {
        if (item.title == title) {
            return StoredItem{menu->id(), item.id()};
        }
    }
    return std::nullopt;
}

// Reads the menu from the store at each call, so it can be polled. The result is false when the
// item has left its menu and also when the menu itself is gone.
bool storeHolds(MenuStore& store, const StoredItem& stored) {
    const std::optional<Menu> menu = test::awaitTask(store.menu(stored.menuID));
    return menu && std::any_of(menu->items.begin(), menu->items.end(),
                               [&](const MenuItem& item) { return item.id() == stored.itemID; });
}

// The screen shows the item row's red delete cross in `box`.
bool crossShown(const QRect& box) {
    // Window 0 means the whole screen, so `box` is in screen coordinates and whatever lies on top
    // at that place is what gets examined.
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, box.x(), box.y(), box.width(), box.height()).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Red must lead both other channels by more than 60: (200, 60, 60) passes, while white
            // or any grey has equal channels and fails. One such pixel is enough, so a thin cross
            // is found too.
            if (pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60) {
                return true;
            }
        }
    }
    return false;
}

// How many menus the triggers were last bound for, as the program's log says; 0 before the first binding.
int boundMenus(const QString& log) {
    static const QRegularExpression rebind(u"\\[LurelTrigger\\] rebind .*\\(menus=(\\d+)\\)"_s);
    int menus = 0;
    for (auto match = rebind.globalMatch(log); match.hasNext();) {
        // Later matches overwrite earlier ones, so a log with menus=5 followed by menus=6 gives 6.
        menus = match.next().captured(1).toInt();
    }
    return menus;
}


// The menu, its place in the profile and its trigger are stored together: the store read back once
// the program has ended holds all three.
TEST(ProfileEditorEndToEnd, AMenuCreatedWithARecordedTriggerOpensItsRingAtOnce) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::shown));
    live::ProgramUnderTest& program = *started.program;
    live::AccessibilityBus& bus = started.bus;

    live::OtherClient input;
    // The codes carry Mac names, and key() turns them into X keycodes: Command comes out as Ctrl
    // and Option as Alt, as the label awaited below shows.
    const xcb_keycode_t ctrl = key(macCommand), alt = key(macOption), m = key(macM), e = key(macE);
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input));
    QString output;
    const QString app = u"Tessarune"_s, name = u"text=名前"_s;
    ASSERT_EQ(bus.press(app, u"メニューを追加"_s, {}, output), 0) << qPrintable(output);
    ASSERT_TRUE(bus.waitForStates(app, name, {u"focused"_s}, output)) << "the sheet's name field takes the keys\n"
                                                                         << qPrintable(output);
    input.tap({e});
    input.tap({e});
    ASSERT_TRUE(bus.waitForStates(app, name, {u"text=ee"_s}, output)) << qPrintable(output);
    ASSERT_EQ(bus.press(app, u"ショートカット / マウスボタンを録る"_s, {}, output), 0) << qPrintable(output);
    ASSERT_EQ(bus.press(app, u"トリガーを録音"_s, {}, output), 0) << qPrintable(output);
    // The chord goes out only after the prompt is there; keys sent before the recorder is armed
    // would not be recorded.
    ASSERT_TRUE(bus.waitForStates(app, u"キー / マウスボタンを押してください…（Esc で取消）"_s, {}, output))
        << "the recorder is armed\n" << qPrintable(output);
    input.tap({ctrl, alt, m});
    ASSERT_TRUE(bus.waitForStates(app, u"label=Ctrl+Alt+M"_s, {u"showing"_s}, output)) << "the trigger is recorded\n"
                                                                                       << qPrintable(output);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/profile-e2e-sheet.png"_s);
    // Counted after the recording and before the menu is created, so that creating it must raise
    // the number by exactly one: from 5 menus, say, the wait below ends at 6.
    const int menusBefore = boundMenus(program.log());
    ASSERT_GT(menusBefore, 0) << qPrintable(program.log());
    ASSERT_EQ(bus.press(app, u"作成"_s, {}, output), 0) << qPrintable(output);
    ASSERT_TRUE(live::waitUntil([&] { return boundMenus(program.log()) == menusBefore + 1; }))
        << "the triggers are bound again with the new menu\n" << qPrintable(program.log());

    // The new trigger is bound at once: holding it opens the new menu's ring.
    xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), 960, 540, 0);
    input.sync();
    // The keys are pressed one by one and stay down, as the ring is looked for while the trigger
    // is held.
    input.fakeKey(XCB_KEY_PRESS, ctrl);
    input.fakeKey(XCB_KEY_PRESS, alt);
    input.fakeKey(XCB_KEY_PRESS, m);
    // The result is kept and checked after the releases. A fatal assertion here would leave the
    // test with Ctrl, Alt and M still pressed on the X server.
    const bool shown = live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); });
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/profile-e2e-ring.png"_s);
    input.fakeKey(XCB_KEY_RELEASE, m);
    input.fakeKey(XCB_KEY_RELEASE, alt);
    input.fakeKey(XCB_KEY_RELEASE, ctrl);
    EXPECT_TRUE(shown) << qPrintable(program.log());

    // The reference `program` must not be used from here on, as the object behind it is gone.
    started.program.reset();
    const MenuSnapshot stored = test::awaitTask(started.menus().snapshot());
    ASSERT_TRUE(stored.profiles && stored.menus);
    const TriggerKind recorded = TriggerKind::hotkey(KeyCombo(macM, EventFlags::maskCommand | EventFlags::maskAlternate));
    // The menu is looked up by its trigger, not by its name "ee", so finding it already proves
    // that the trigger was stored with it.
    const auto made = std::find_if(stored.menus->begin(), stored.menus->end(), [&](const Menu& menu) {
        return std::any_of(menu.triggers.begin(), menu.triggers.end(), [&](const Trigger& t) { return t.kind() == recorded; });
    });
    ASSERT_NE(made, stored.menus->end()) << "the menu is stored with its trigger";
    const auto owner = std::find_if(stored.profiles->begin(), stored.profiles->end(),
                                    [&](const Profile& p) { return p.id() == made->profileID; });
    ASSERT_NE(owner, stored.profiles->end());
    EXPECT_FALSE(owner->appBundleID.has_value()) << "made on the global profile's pane";
    // The link is checked from both ends: the menu names its profile, and the profile lists the
    // menu. A count of exactly 1 rules out a missing entry as well as a doubled one.
    EXPECT_EQ(std::count(owner->menuIDs.begin(), owner->menuIDs.end(), made->id()), 1) << "and listed in its profile";
}

// Settings opened by a second launch; the global ring's "コピー" selected, the pointer over it, a
// real click on its delete cross: the item leaves the store file and the program lives on.
TEST(ProfileEditorEndToEnd, AnItemDeletedWithTheCrossOfItsRowLeavesTheStoreAndTheProgramRunsOn) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::finished));
    live::ProgramUnderTest& program = *started.program;
    live::AccessibilityBus& bus = started.bus;
    MenuStore& store = started.menus();
    std::optional<StoredItem> copy;
    // The condition also keeps what it finds: it assigns `copy` at each call, so the item's ids
    // are at hand once the wait has succeeded.
    ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored(
        [&](MenuStore& menus) { return (copy = storedGlobalItem(menus, u"コピー"_s)).has_value(); }));

    live::LiveInput input;
    QString output;
    const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {u"コピー"_s}, output);
    ASSERT_EQ(found.size(), 1) << qPrintable(output);
    const QRect row = found.first();
    const int crossSide = int(ItemRow::trailingBox);
    // QRect::right() is the last pixel inside the row, so 1 is added to get its edge. For a row at
    // x 100 and 200 wide, right() is 299 and the edge 300; a padding of 8 and a side of 20 would
    // put the cross at 272.
    const QRect cross(row.right() + 1 - int(ItemRow::paddingX) - crossSide, row.center().y() - crossSide / 2, crossSide,
                      crossSide);
    input.click(row.center()); // selects the item; the pointer stays over its row
    ASSERT_TRUE(live::waitUntil([&] { return crossShown(cross); })) << "the hovered row shows its cross";
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/profile-e2e-item-cross.png"_s);
    input.click(cross.center());

    // Either outcome ends the wait, so a program that dies fails the next assertion at once
    // instead of using up the time limit.
    ASSERT_TRUE(live::waitUntil([&] { return !program.running() || !storeHolds(store, *copy); }))
        << qPrintable(program.log());
    ASSERT_TRUE(program.running()) << qPrintable(program.log());
    EXPECT_FALSE(storeHolds(store, *copy)) << "the deletion was saved";
    // The window still answers.
    ASSERT_EQ(bus.locate(u"Tessarune"_s, {u"全選択してコピー"_s}, output).size(), 1) << qPrintable(output);
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}

// The starter ring's "アプリ" opens "Apps". Copied there and pasted into "Apps" it would open the menu
// it sits in: the paste is refused. An ordinary item pasted after it still lands, and once it is
// stored, "Apps" holds nothing that opens "Apps".
TEST(ProfileEditorEndToEnd, AnItemThatOpensAMenuIsNotPastedIntoThatMenu) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::shown));
    live::AccessibilityBus& bus = started.bus;

    live::LiveInput input;
    const xcb_keycode_t ctrl = key(macCommand), c = key(macC), v = key(macV);
    QString output;
    // A name that isn't found gives a default QRect, which the isEmpty() checks below catch.
    const auto locate = [&](const QString& name) { return bus.locate(u"Tessarune"_s, {name}, output).value(name); };
    const auto storedApps = [&] {
        for (const Menu& menu : test::awaitTask(started.menus().allMenus())) {
            if (menu.name == u"Apps"_s) {
                return std::optional(menu);
            }
        }
        return std::optional<Menu>();
    };
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));
    const QRect opener = locate(u"アプリ"_s);
    ASSERT_FALSE(opener.isEmpty()) << qPrintable(output);
    input.click(opener.center());
    input.chord({ctrl, c});
    const QRect apps = locate(u"list item=Apps"_s);
    ASSERT_FALSE(apps.isEmpty()) << qPrintable(output);
    input.click(apps.center());
    const QRect finder = locate(u"ファイル"_s);
    ASSERT_FALSE(finder.isEmpty()) << qPrintable(output);
    const std::optional<Menu> before = storedApps();
    ASSERT_TRUE(before);
    // The starting size matters: from 3 items, one accepted paste gives the 4 awaited below.
    ASSERT_EQ(before->items.size(), 3u);

    input.click(finder.center()); // the item list takes the keys
    input.chord({ctrl, v});       // the copied "アプリ": refused
    // The refused paste leaves no sign to wait for. The keys arrive in order, so the ordinary item
    // pasted after it serves as the marker that the refusal is over.
    input.chord({ctrl, c});
    input.chord({ctrl, v}); // a copy of "ファイル": lands after it
    std::optional<Menu> after;
    // Waits for 4 or more, not exactly 4: if both pastes landed, the titles below would show the
    // extra item.
    EXPECT_TRUE(live::waitUntil([&] { return (after = storedApps()) && after->items.size() >= 4; }));
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/profile-e2e-paste.png"_s);
    ASSERT_TRUE(after);
    QStringList titles;
    // Put in slot order first, so that the titles can be compared as one string whatever order the
    // store returns them in.
    for (const MenuItem& item : MenuItem::slotOrdered(after->items)) {
        titles << item.title;
        EXPECT_FALSE(item.action == Action::openMenu(after->id())) << "opens its own menu: " << qPrintable(item.title);
    }
    EXPECT_EQ(titles.join(u',').toStdString(), "ファイル,ファイル,ブラウザ,設定");
}

} // namespace profile_e2e
