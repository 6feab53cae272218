#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace Qt::StringLiterals;

namespace list_keyboard_e2e {

using live::key;

// The global profile's menus by name, in the profile's order, as the store file holds them now.
QStringList storedGlobalMenus(MenuStore& store) {
    QStringList names;
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        if (profile.appBundleID) {
            continue;
        }
        for (const QUuid& id : profile.menuIDs) {
            if (const std::optional<Menu> menu = test::awaitTask(store.menu(id))) {
                names << menu->name;
            }
        }
    }
    return names;
}

std::optional<Profile> storedAppProfile(MenuStore& store, const QString& bundleID) {
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        if (profile.appBundleID == bundleID) {
            return profile;
        }
    }
    return std::nullopt;
}

// The titles of the global profile's default menu by slot, as the store file holds them now.
QStringList storedMainSlots(MenuStore& store) {
    QStringList titles;
    if (const std::optional<Menu> menu = live::storedMainMenu(store)) {
        for (const MenuItem& item : MenuItem::slotOrdered(menu->items)) {
            titles << QStringLiteral("%1:%2").arg(item.order).arg(item.title);
        }
    }
    return titles;
}

QString listTestProgram(const char* name) {
    return QDir(QCoreApplication::applicationDirPath() + u"/.."_s).absoluteFilePath(QString::fromLatin1(name));
}

void saveListScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/"_s + name + u".png"_s);
}

} // namespace list_keyboard_e2e

using namespace list_keyboard_e2e;

// Settings opened by a second launch. The sidebar is walked with the arrow keys (the library pane
// and back), then the menu list: Home on the default menu, Delete there does nothing, End and Delete
// delete the other menu, and the store file no longer holds it.
TEST(ListKeyboardEndToEnd, TheSidebarAndTheMenuListAreWalkedAndEditedWithKeys) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::finished));
    ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored(
        [](MenuStore& store) { return storedGlobalMenus(store) == QStringList{u"Main Menu"_s, u"Apps"_s}; }));
    live::ProgramUnderTest& program = *started.program;
    live::AccessibilityBus& bus = started.bus;
    MenuStore& store = started.menus();

    live::LiveInput input;
    QString output;
    const auto locate = [&](const QString& name) { return bus.locate(u"Tessarune"_s, {name}, output).value(name); };
    const xcb_keycode_t down = key(macDown), up = key(macUp), home = key(macHome), end = key(macEnd),
                        forwardDelete = key(macForwardDelete);

    // The sidebar: a click on the selected row gives it the keys.
    const QRect global = locate(u"list item=グローバル 2"_s);
    ASSERT_FALSE(global.isEmpty()) << qPrintable(output);
    input.click(global.center());
    input.chord({down});
    EXPECT_FALSE(locate(u"アクションを保存"_s).isEmpty()) << "Down shows the library pane\n" << qPrintable(output);
    saveListScreen(u"focus-ring-sidebar"_s);
    input.chord({up});
    const QRect apps = locate(u"list item=Apps"_s);
    ASSERT_FALSE(apps.isEmpty()) << "Up shows the global profile again\n" << qPrintable(output);

    // The menu list.
    input.click(apps.center());
    input.chord({home});
    saveListScreen(u"focus-ring-menu-list"_s);
    input.chord({forwardDelete}); // the default menu stays
    input.chord({end});
    input.chord({forwardDelete});
    EXPECT_TRUE(live::waitUntil([&] { return storedGlobalMenus(store) == QStringList{u"Main Menu"_s}; }))
        << qPrintable(storedGlobalMenus(store).join(u',')) << "\n" << qPrintable(program.log());
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}

// A running editor is made an application profile without the pointer: End and Return on the sidebar
// open the picker, typed letters search, Down and Return pick; Up and Delete then ask to delete it,
// and the dialog's delete (pressed as a screen reader does) removes it from the store file.
TEST(ListKeyboardEndToEnd, AnApplicationsProfileIsMadeAndDeletedWithKeys) {
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + u"/tessarune-test-editor.desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Test Editor\nExec=" +
                QFile::encodeName(listTestProgram("tessarune_test_editor")) + "\nStartupWMClass=tessarune_test_editor\n");
    entry.close();
    QProcess editor;
    editor.start(listTestProgram("tessarune_test_editor"), {});
    ASSERT_TRUE(editor.waitForStarted());
    EwmhWindowSystem windows(std::make_shared<X11Connection>());
    ASSERT_TRUE(live::waitUntil([&] {
        for (const WindowInfo& window : windows.clientWindows()) {
            if (window.wmInstance == u"tessarune_test_editor"_s) {
                return true;
            }
        }
        return false;
    }));

    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::finished));
    ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored([](MenuStore& store) { return storedGlobalMenus(store).size() == 2; }));
    live::ProgramUnderTest& program = *started.program;
    live::AccessibilityBus& bus = started.bus;
    MenuStore& store = started.menus();

    live::LiveInput input;
    QString output;
    const QRect global = bus.locate(u"Tessarune"_s, {u"list item=グローバル 2"_s}, output).value(u"list item=グローバル 2"_s);
    ASSERT_FALSE(global.isEmpty()) << qPrintable(output);
    input.click(global.center()); // the sidebar takes the keys
    input.warpPointer(QPoint(1, 1)); // a tooltip raised by a resting pointer would pass for the picker
    const QString appKey = u"tessarune-test-editor"_s;
    input.chord({key(macEnd)}); // End: the add row
    const auto popups = [&] { return live::popupWindowCount(input.client().xcb(), input.client().root()); };
    const int popupsBefore = popups();
    input.chord({key(macReturn)}); // Return: the picker, its search field focused as it opens
    ASSERT_TRUE(live::waitUntil([&] { return popups() > popupsBefore; })) << "the picker opens";
    for (const std::uint16_t letter : {17, 14}) { // t e
        input.chord({key(letter)});
    }
    input.chord({key(macDown)}); // Down: the first match
    saveListScreen(u"focus-ring-app-picker-live"_s);
    input.chord({key(macReturn)}); // Return: picked
    ASSERT_TRUE(live::waitUntil([&] { return storedAppProfile(store, appKey).has_value(); }))
        << qPrintable(program.log());

    // Up from the add row: the new profile; Delete asks as its control does.
    input.chord({key(macUp)});
    input.chord({key(macForwardDelete)});
    ASSERT_EQ(bus.press(u"Tessarune"_s, u"削除"_s, {u"キャンセル"_s}, output), 0) << qPrintable(output);
    EXPECT_TRUE(live::waitUntil([&] { return !storedAppProfile(store, appKey).has_value(); }))
        << qPrintable(program.log());
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
    editor.terminate();
    editor.waitForFinished(3000);
}

// The item list from the keyboard: a click on "コピー" gives the list the keys, Down selects the next
// item and Up comes back, and Shift+F10's "下へ移動" (reached with Down, taken with Return) moves
// "コピー" into the next slot, swapping it with the item there, in the store file.
TEST(ListKeyboardEndToEnd, AnItemIsMovedToTheNextSlotFromItsActionsMenu) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::finished));
    QStringList before;
    ASSERT_NO_FATAL_FAILURE(
        started.openSettingsOnceStored([&](MenuStore& store) { return (before = storedMainSlots(store)).size() >= 3; }));
    ASSERT_TRUE(before[1].endsWith(u":コピー"_s)) << qPrintable(before.join(u','));
    live::ProgramUnderTest& program = *started.program;
    live::AccessibilityBus& bus = started.bus;
    MenuStore& store = started.menus();

    live::LiveInput input;
    QString output;
    const QRect copy = bus.locate(u"Tessarune"_s, {u"コピー"_s}, output).value(u"コピー"_s);
    ASSERT_FALSE(copy.isEmpty()) << qPrintable(output);
    input.click(copy.center());
    // The pointer leaves the list: resting on a row it raises a tooltip, a window that would pass for
    // the menu below, and resting where the menu opens it would move the menu's highlight.
    input.warpPointer(QPoint(1, 1));
    input.chord({key(macDown)}); // Down
    input.chord({key(macUp)}); // Up: "コピー" again
    ASSERT_TRUE(bus.waitForStates(u"Tessarune"_s, u"コピー"_s, {u"focused"_s}, output)) << qPrintable(output);
    saveListScreen(u"focus-item-list"_s);
    const auto popups = [&] { return live::popupWindowCount(input.client().xcb(), input.client().root()); };
    const int popupsBefore = popups();
    input.chord({key(macShift), key(macF10)}); // Shift+F10: the item's actions
    ASSERT_TRUE(live::waitUntil([&] { return popups() == popupsBefore + 1; })) << "the item's menu opens";
    saveListScreen(u"item-actions-menu"_s);
    // The menu is open, so the toolkit hands it every later key.
    for (int i = 0; i < 4; ++i) { // コピー, ペースト, 上へ移動, 下へ移動
        input.chord({key(macDown)});
    }
    input.chord({key(macReturn)});
    QStringList after;
    EXPECT_TRUE(live::waitUntil([&] {
        after = storedMainSlots(store);
        return after.size() == before.size() && after[1] != before[1];
    })) << qPrintable(after.join(u',')) << "\n" << qPrintable(program.log());
    ASSERT_GE(after.size(), 3);
    EXPECT_EQ(after[1], u"1:"_s + before[2].section(u':', 1)) << "the next item took its slot";
    EXPECT_EQ(after[2], u"2:コピー"_s);
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}
