#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Shared/SettingsNavigator.hpp"
#include "Features/Settings/Shared/SettingsWindowModel.hpp"
#include "Core/Services/NoOps/RecordingDoubles.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Shared/SettingsEnvironment.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Support/TestEnvironment.hpp"

#include <memory>

namespace tessarune::test {

inline QUuid settingsUuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The controllers the Settings window works on: an in-memory menu store, a library preview and a
// view model over temporary files, with the navigator.
struct SettingsControllers {
    std::shared_ptr<MenuStore> store = MenuStore::inMemory();
    MenusController menus;
    std::unique_ptr<GlobalLibraryController> library;
    GlobalSettingsViewModel settings;
    SettingsNavigator navigator;

    explicit SettingsControllers(const GlobalLibrary& libraryContent = {})
        : library(GlobalLibraryController::preview(libraryContent))
        , settings(std::make_shared<GlobalSettingsStore>(
              UserDefaults(QStringLiteral("settings-window-tests")),
              TemporaryXdgFolders::root() + QStringLiteral("/excluded.json"),
              TemporaryXdgFolders::root() + QStringLiteral("/hotkey.json"))) {
        menus.setup(store);
    }

    void put(std::vector<Profile> profiles, std::vector<Menu> menuList) {
        awaitTask(store->addProfiles(std::move(profiles)));
        awaitTask(store->addMenus(std::move(menuList)));
        awaitTask(menus.load());
    }

    SettingsWindowModel::Environment environment() { return {menus, *library, settings, navigator}; }
};

// Everything the Settings window needs, on fakes: the controllers, two installed applications
// ("org.gnome.gedit" and "org.kde.kate", neither running), icons, permissions and a recording opener.
struct SettingsWorld : SettingsControllers {
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, QStringLiteral("tessarune"), std::nullopt};
    std::shared_ptr<FakeInputPermissions> permissions = std::make_shared<FakeInputPermissions>();
    std::shared_ptr<RecordingURLOpener> opener = std::make_shared<RecordingURLOpener>();
    std::shared_ptr<FakeDesktopMotionSettings> motion = std::make_shared<FakeDesktopMotionSettings>();

    explicit SettingsWorld(const GlobalLibrary& libraryContent = {})
        : SettingsControllers(libraryContent) {
        DesktopEntry gedit;
        gedit.id = QStringLiteral("org.gnome.gedit");
        gedit.name = QStringLiteral("Text Editor");
        gedit.icon = QStringLiteral("no-such-icon-name");
        DesktopEntry kate = gedit;
        kate.id = QStringLiteral("org.kde.kate");
        kate.name = QStringLiteral("Kate");
        index.scriptedEntries = {gedit, kate};
    }

    SettingsEnvironment settingsEnvironment() {
        return SettingsEnvironment{menus,  *library, settings, navigator, running, installed, icons,
                                   index,  permissions, opener, motion, std::make_shared<FakeScreenLayout>(), nullptr,
                                   [] {}};
    }
};

// The window opened at its opening size, as on a screen of the usual size: on the test platform's
// small screen it opens at its smallest, where the profile editor takes the sidebar panel's room.
inline void presentAtOpeningSize(SettingsWindow& window) {
    window.present();
    window.resize(LurelWindowSize::settingsScene);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace tessarune::test
