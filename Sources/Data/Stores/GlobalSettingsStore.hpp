#pragma once

#include "Data/Models/GlobalSettings.hpp"
#include "Data/Persistence/SettingsFile.hpp"
#include "Utilities/SerialExecutor.hpp"
#include "Utilities/SerialSection.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tessarune {

// The program-wide settings between launches: sixteen user-defaults keys ("globalSettings." and
// "globalSettings.ring."), the excluded applications in excluded_apps.json and the global hotkey in
// global_hotkey.json. Operations run one at a time on the store's own thread; everything is read
// once, on the first operation (absent or unreadable values give the defaults, out-of-range values
// are clamped), and every update writes everything back. An unreadable file is set aside before it
// is replaced.
class GlobalSettingsStore {
public:
    using Mutation = std::function<void(GlobalSettings&)>;

    // The names of the two files in the program's data folder.
    static constexpr QLatin1StringView excludedAppsFileName{"excluded_apps.json"};
    static constexpr QLatin1StringView globalHotkeyFileName{"global_hotkey.json"};

    GlobalSettingsStore(UserDefaults defaults, QString excludedJSONURL, QString hotkeyJSONURL);
    ~GlobalSettingsStore();
    GlobalSettingsStore(const GlobalSettingsStore&) = delete;
    GlobalSettingsStore& operator=(const GlobalSettingsStore&) = delete;

    QCoro::Task<GlobalSettings> current();
    // Applies `mutation` (on the calling thread) to a copy of the settings, keeps the copy and writes
    // what changed: the user-defaults keys in one write of their file, then each JSON file once,
    // each only when its content changes. Updates
    // take turns, each starting from the settings the one before left, so overlapping updates all
    // count. Throws the first write error; the settings are kept all the same, and the next update
    // writes them again. Called from one thread (the main thread).
    QCoro::Task<> update(Mutation mutation);

private:
    // Executor jobs only.
    void ensureLoaded();
    GlobalSettings loadFromPersistence();
    void persist(const GlobalSettings& settings);

    // The content of each place the settings are written to.
    struct Written {
        std::vector<std::pair<QString, JsonValue>> keys;
        JsonValue excluded;
        JsonValue hotkey;
    };
    static Written contentOf(const GlobalSettings& settings);

    UserDefaults m_defaults;
    SettingsFile m_excludedFile;
    SettingsFile m_hotkeyFile;
    GlobalSettings m_cached;
    Written m_onDisk; // as far as this store knows
    bool m_loaded = false;
    SerialSection m_updates; // on the calling thread
    SerialExecutor m_executor; // last: finishes its queued jobs before the state above goes
};

} // namespace tessarune
