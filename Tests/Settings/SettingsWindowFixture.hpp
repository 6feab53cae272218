#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/GlobalSettingsViewModel.hpp"
#include "Features/Settings/SettingsNavigator.hpp"
#include "Features/Settings/SettingsWindowModel.hpp"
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

} // namespace tessarune::test
