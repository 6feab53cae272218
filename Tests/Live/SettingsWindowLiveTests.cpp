/*
 * Runs the whole Settings window on a real X display, with its menus held in memory, and works it
 * by clicks and keys sent through the X server. SetUp writes a desktop entry, loads the index from
 * it, seeds one profile and only then builds the window, since each step uses what the one before
 * left. The first test walks through the sidebar's panes and folds the sidebar away and back. The
 * second starts a real editor process, adds a profile for it through the popover and deletes it
 * again, comparing the window's selection with the store's contents. Both save screenshots along
 * the way.
 */
#include "LiveSupport.hpp"

#include "Core/Services/NoOps/RecordingDoubles.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Shared/SettingsNavigator.hpp"
#include "Features/Settings/Sidebar/SettingsSidebar.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Features/Settings/Sidebar/SidebarList.hpp"
#include "Features/Settings/Sidebar/SidebarRail.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/QtScreenLayout.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

// Looks in the directory above the one holding the test executable: tests run from build/tests
// find build/<name>. It needs the application object, which supplies that path.
QString builtProgram(const char* name) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(QString::fromLatin1(name));
}

// The Settings window on a real display, real desktop entries and an in-memory menu store.
class SettingsWindowLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(applications));
        QFile entry(applications + QStringLiteral("/tessarune-test-editor.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // StartupWMClass must equal the window instance name the editor reports, which the second
        // test waits for. The file name without its suffix becomes the application's key,
        // tessarune-test-editor.
        entry.write("[Desktop Entry]\nType=Application\nName=Test Editor\nExec=" +
                    QFile::encodeName(builtProgram("tessarune_test_editor")) +
                    "\nStartupWMClass=tessarune_test_editor\n");
        entry.close();
        // Built only after the entry file is closed, and waited for, so the catalogues made from
        // it below start with the test editor known.
        m_index = std::make_unique<XdgDesktopAppIndex>();
        const QFuture<void> loaded = m_index->loaded();
        ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));

        m_windows = std::make_unique<EwmhWindowSystem>(std::make_shared<X11Connection>());
        m_installed = std::make_unique<AppCatalog>(*m_index);
        m_running = std::make_unique<RunningAppCatalog>(*m_windows, *m_index, QStringLiteral("tessarune"),
                                                        QCoreApplication::applicationPid());
        m_menus.setup(m_store);
        // The profile is stored before the controller loads, so the load finds it. It is given no
        // application and no menus, which the counts in the second test rely on.
        test::awaitTask(m_store->addProfiles({Profile(QUuid::createUuid(), QStringLiteral("グローバル"))}));
        test::awaitTask(m_menus.load());
        m_window = std::make_unique<SettingsWindow>(SettingsEnvironment{
            m_menus, *m_library, m_settings, m_navigator, *m_running, *m_installed, m_icons, *m_index,
            std::make_shared<FakeInputPermissions>(), std::make_shared<RecordingURLOpener>(), nullptr,
            std::make_shared<QtScreenLayout>(), nullptr, [] {}});
        m_window->present();
        // Clicks and screenshots need a window that is really on the screen, so the tests start
        // only once it is exposed.
        ASSERT_TRUE(waitUntil([&] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); }));
    }

    void warpPointer(QPoint to) {
        xcb_warp_pointer(m_input.xcb(), XCB_WINDOW_NONE, m_input.root(), 0, 0, 0, 0, std::int16_t(to.x()),
                         std::int16_t(to.y()));
        m_input.sync();
        // The warp is a request to the server. Waiting until Qt reports the same position keeps a
        // following press from landing at the old place.
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == to; }));
        takeInInput();
    }
    void click(QPoint at) {
        // The move has to be finished first, because a faked button event carries no useful
        // position here and acts wherever the pointer stands.
        warpPointer(at);
        xcb_test_fake_input(m_input.xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(m_input.xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        m_input.sync();
        takeInInput();
    }
    void click(QWidget* widget, QPoint local) { ASSERT_TRUE(clickOn(m_input, widget, local)); }
    void clickRow(SidebarList* list, const QString& title) {
        // Only clickable rows are considered, so a heading with the same title cannot be picked. A
        // missing row gives a negative index and fails with the title in the message.
        const int index = list->find([&](const SidebarRow& row) { return row.clickable() && row.title == title; });
        ASSERT_GE(index, 0) << title.toStdString();
        click(list, list->rowRect(index).center());
    }
    // What the screen shows of a window, frame included.
    static void screenshot(QWidget& widget, const QString& name) {
        const QImage image = stillScreen(widget.frameGeometry());
        const QString path = test::artifactsDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    // Valid only once SetUp has built the window, since it dereferences m_window.
    SettingsSidebar& sidebar() { return *m_window->sidebar(); }

    OtherClient m_input;
    std::unique_ptr<XdgDesktopAppIndex> m_index;
    std::unique_ptr<EwmhWindowSystem> m_windows;
    IconPixmapCache m_cache;
    // Built from m_cache, so it must stay declared after it: members are initialised in order of
    // declaration.
    AppIconLoader m_icons{m_cache};
    std::unique_ptr<AppCatalog> m_installed;
    std::unique_ptr<RunningAppCatalog> m_running;
    // Each test gets a fresh fixture and with it an empty store, so profiles added by one test are
    // not seen by the other.
    std::shared_ptr<MenuStore> m_store = MenuStore::inMemory();
    MenusController m_menus;
    std::unique_ptr<GlobalLibraryController> m_library = GlobalLibraryController::preview({});
    // Both files lie under the temporary root, which keeps the test away from a user's own
    // settings.
    GlobalSettingsViewModel m_settings{std::make_shared<GlobalSettingsStore>(
        UserDefaults(QStringLiteral("settings-live")), test::TemporaryXdgFolders::root() + QStringLiteral("/excluded.json"),
        test::TemporaryXdgFolders::root() + QStringLiteral("/hotkey.json"))};
    SettingsNavigator m_navigator;
    // Declared last so that it is destroyed first, while the controllers, catalogues and icon
    // loader it was given still exist.
    std::unique_ptr<SettingsWindow> m_window;
};

} // namespace

TEST_F(SettingsWindowLiveTest, RealClicksVisitEveryPaneAndHideAndShowTheSidebar) {
    SidebarList* profiles = sidebar().profileList();
    SidebarList* settings = sidebar().settingsList();
    screenshot(*m_window, QStringLiteral("settings-global-profile.png"));

    // One sidebar click and what it must lead to. An empty `png` means that no picture is taken.
    struct Visit {
        SidebarList* list;
        QString row;
        SettingsSelection selection;
        QString png;
    };
    // The global profile comes last, so that clicking it is a real change of selection. Its
    // picture was already taken before the loop.
    const std::vector<Visit> visits{
        {profiles, QStringLiteral("ライブラリ"), SettingsSelection::pane(SettingsSelection::Kind::library), QStringLiteral("settings-library.png")},
        {settings, QStringLiteral("Lurel の見た目"), SettingsSelection::pane(SettingsSelection::Kind::appearance), QStringLiteral("settings-appearance.png")},
        {settings, QStringLiteral("権限"), SettingsSelection::pane(SettingsSelection::Kind::permissions), QStringLiteral("settings-permissions.png")},
        {settings, QStringLiteral("除外アプリ"), SettingsSelection::pane(SettingsSelection::Kind::excludedApps), QStringLiteral("settings-excluded.png")},
        {settings, QStringLiteral("About"), SettingsSelection::pane(SettingsSelection::Kind::about), QStringLiteral("settings-about.png")},
        {profiles, QStringLiteral("グローバル"), SettingsSelection::profile(std::nullopt), QString()},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.row.toStdString());
        clickRow(visit.list, visit.row);
        // The selection is awaited first, then the detail side is compared, so a pane that did not
        // follow the sidebar is reported separately.
        ASSERT_TRUE(waitUntil([&] { return m_window->model().selection() == visit.selection; }));
        EXPECT_EQ(m_window->detailIdentity(), visit.selection.paneIdentity());
        if (!visit.png.isEmpty()) {
            screenshot(*m_window, visit.png);
        }
    }

    SidebarToggleButton* toggle = sidebar().rail()->toggle();
    click(toggle, toggle->rect().center());
    // The toggle sits in the rail and not in the folding panel, so it can still be clicked at
    // width 0 to bring the panel back. The width is polled until it reaches 0 here and the full
    // 184 below.
    ASSERT_TRUE(waitUntil([&] { return sidebar().panelWidth() == 0; }));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("サイドバーを表示"));
    screenshot(*m_window, QStringLiteral("settings-sidebar-hidden.png"));
    click(toggle, toggle->rect().center());
    ASSERT_TRUE(waitUntil([&] { return sidebar().panelWidth() == 184; }));
    EXPECT_TRUE(profiles->isVisible());
}

TEST_F(SettingsWindowLiveTest, AddsAndDeletesTheProfileOfARunningApplication) {
    QProcess editor;
    editor.start(builtProgram("tessarune_test_editor"), {});
    ASSERT_TRUE(editor.waitForStarted());
    const QString key = QStringLiteral("tessarune-test-editor");
    // The editor takes the focus when it comes up; the picker opens after that.
    ASSERT_TRUE(waitUntil([&] {
        // There may be no active window for a moment while the editor comes up. The empty optional
        // then counts as not yet.
        const std::optional<WindowInfo> active = m_windows->activeWindow();
        return active && active->wmInstance == QStringLiteral("tessarune_test_editor");
    }));
    // Takes the focus back from the editor. The keys typed later go to the active window, so the
    // test waits until that is this one.
    m_window->present();
    ASSERT_TRUE(waitUntil([&] { return m_window->isActiveWindow(); }));

    SidebarList* profiles = sidebar().profileList();
    clickRow(profiles, QStringLiteral("プロファイルを追加"));
    ASSERT_TRUE(waitUntil([&] { return sidebar().addPopover() && sidebar().addPopover()->isVisible(); }));
    auto* picker = sidebar().addPopover()->findChild<RunningAppProfilePicker*>();
    ASSERT_TRUE(picker);
    // Keys typed right after the click search, and the search finds the running editor.
    for (const std::uint16_t macKeyCode : {17, 14}) { // t e
        // Dereferenced without a check, so both codes must have an entry in the key map.
        const xcb_keycode_t keycode = *KeyCodeMap::xKeycode(macKeyCode);
        m_input.tap({keycode});
    }
    ASSERT_TRUE(waitUntil([&] { return picker->searchField()->text() == QStringLiteral("te"); }))
        << picker->searchField()->text().toStdString();
    // The key's rectangle is empty as long as the list has no row for it, so this waits for the
    // search result and for its layout.
    ASSERT_TRUE(waitUntil([&] { return picker->list()->isVisible() && !picker->list()->rowRect(key).isEmpty(); }));
    ASSERT_TRUE(sidebar().addPopover());
    screenshot(*sidebar().addPopover(), QStringLiteral("settings-add-profile-popover.png"));
    // addPopover() turns null once the popover closes. It is asked for again after the screenshot,
    // because `picker` is a child of the popover and is used next.
    ASSERT_TRUE(sidebar().addPopover()) << "still open";
    click(picker->list()->viewport(), picker->list()->rowRect(key).center());

    ASSERT_TRUE(waitUntil([&] { return !sidebar().addPopover(); })) << "closed by the pick";
    ASSERT_TRUE(waitUntil([&] { return m_window->model().selection() == SettingsSelection::profile(key); }));
    const std::vector<Profile> stored = test::awaitTask(m_store->allProfiles());
    // Two profiles: the one SetUp seeded and the one just added. The new one is found by its
    // application key, not by its place in the list.
    ASSERT_EQ(stored.size(), 2u);
    const auto added = std::find_if(stored.begin(), stored.end(), [&](const Profile& p) { return p.appBundleID == key; });
    ASSERT_NE(added, stored.end());
    EXPECT_EQ(added->name, QStringLiteral("Test Editor"));
    EXPECT_EQ(test::awaitTask(m_store->menusFor(added->id())).size(), 1u) << "with its starter menu";
    screenshot(*m_window, QStringLiteral("settings-app-profile.png"));

    // Hover the row: its count gives way to the delete control.
    const int index = profiles->find([&](const SidebarRow& r) { return r.appBundleID == key; });
    ASSERT_GE(index, 0);
    const QRect frame = profiles->rowRect(index);
    // Hovering comes before the click because the delete control appears only on a hovered row.
    // Waiting for hoveredRow makes sure the list has noticed the pointer.
    warpPointer(profiles->mapToGlobal(frame.center()));
    ASSERT_TRUE(waitUntil([&] { return profiles->hoveredRow() == index; }));
    // The control's place is worked out from the row's rectangle by the sidebar's own layout
    // function, so the test holds no pixel offsets of its own.
    click(profiles, SidebarRows::deleteControl(frame).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return sidebar().deleteDialog() && sidebar().deleteDialog()->isVisible(); }));
    QMessageBox* box = sidebar().deleteDialog();
    EXPECT_EQ(box->text(), QStringLiteral("「Test Editor」を削除しますか？"));
    // The number in the text is the profile's menu count: 1, the starter menu found in the store
    // above.
    EXPECT_EQ(box->informativeText(), QStringLiteral("このプロファイルのメニュー 1 枚も一緒に消えます。元に戻せません。"));
    screenshot(*box, QStringLiteral("settings-delete-dialog.png"));
    // Found by object name, so the test does not depend on the button's label or on the order of
    // the buttons.
    auto* remove = box->findChild<QPushButton*>(QStringLiteral("settings.sidebar.deleteDialog.delete"));
    ASSERT_TRUE(remove);
    click(remove, remove->rect().center());

    ASSERT_TRUE(waitUntil([&] { return test::awaitTask(m_store->allProfiles()).size() == 1; }));
    // The starter menu must go with its profile. Nothing else is left, because the seeded profile
    // was stored without menus.
    EXPECT_TRUE(test::awaitTask(m_store->allMenus()).empty());
    // The deleted profile was the selected one, so the window has to fall back to the global
    // profile.
    EXPECT_EQ(m_window->model().selection(), SettingsSelection::profile(std::nullopt));

    // Asks the editor to quit and gives it up to 3 seconds, so that it does not normally outlive
    // the test.
    editor.terminate();
    editor.waitForFinished(3000);
}
