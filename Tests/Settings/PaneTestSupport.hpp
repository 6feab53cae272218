#pragma once

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/AppPaths.hpp"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>

namespace tessarune::test {

// A view model over a store in the test's own folders; `blocked`: every write fails.
inline std::shared_ptr<GlobalSettingsStore> paneSettingsStore(bool blocked = false) {
    QString folder = TemporaryXdgFolders::root() + QStringLiteral("/settings");
    QString suite = QStringLiteral("pane-tests");
    if (blocked) {
        // A file where the folder of the settings files should be, a folder where the keys' file should be.
        QFile blocker(folder);
        blocker.open(QIODevice::WriteOnly);
        folder += QStringLiteral("/x");
        suite = QStringLiteral("pane-tests-blocked");
        QDir().mkpath(AppPaths::configDir() + QLatin1Char('/') + suite + QStringLiteral(".json"));
    }
    return std::make_shared<GlobalSettingsStore>(UserDefaults(suite),
                                                 folder + QStringLiteral("/excluded_apps.json"),
                                                 folder + QStringLiteral("/global_hotkey.json"));
}

// Counts the saves and loads of a view model: each announces the excluded list once.
struct SaveCounter {
    int announced = 0;
    explicit SaveCounter(GlobalSettingsViewModel& vm) {
        vm.excludedAppsDidChange = [this](const std::vector<QString>&) { ++announced; };
    }
};

} // namespace tessarune::test
