#pragma once

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Features/Settings/GlobalSettingsViewModel.hpp"
#include "Support/TestEnvironment.hpp"

#include <QFile>
#include <QString>

#include <memory>

namespace tessarune::test {

// A view model over a store in the test's own folders; `blocked`: every write fails.
inline std::shared_ptr<GlobalSettingsStore> paneSettingsStore(bool blocked = false) {
    QString folder = TemporaryXdgFolders::root() + QStringLiteral("/settings");
    if (blocked) {
        // A file where the folder of the settings files should be.
        QFile blocker(folder);
        blocker.open(QIODevice::WriteOnly);
        folder += QStringLiteral("/x");
    }
    return std::make_shared<GlobalSettingsStore>(UserDefaults(QStringLiteral("pane-tests")),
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
