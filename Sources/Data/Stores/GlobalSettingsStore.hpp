#pragma once

#include "Data/Models/GlobalSettings.hpp"
#include "Data/Persistence/SettingsFile.hpp"
#include "Utilities/SerialExecutor.hpp"
#include "Utilities/SerialSection.hpp"
#include "Utilities/SettlingWrites.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace tessarune {

// The program-wide settings between launches: sixteen user-defaults keys ("globalSettings." and
// "globalSettings.ring."), the excluded applications in excluded_apps.json and the global hotkey in
// global_hotkey.json. Operations run one at a time on the store's own thread; everything is read
// once, on the first operation (absent or unreadable values give the defaults, out-of-range values
// are clamped), and an update writes what it changed. An unreadable file is set aside before it is
// replaced. What the store holds is always what it wrote or read: a change that could not be written
// is not kept.
class GlobalSettingsStore {
public:
    // True while an edit is under way or waits for its turn.
    bool editing() const { return m_updates.busy(); }
    // The quit lets the edits settle until `deadline`: a failed write is made once more, after a
    // pause, when it fits. `failedWrites` names each write that failed since the last one stored.
    void settleWritesUntil(QDeadlineTimer deadline) { m_settling.until(deadline); }
    const QStringList& failedWrites() const { return m_settling.failures(); }
    // What one write of the settings is given before the deadline.
    static constexpr std::chrono::milliseconds fileWriteLimit{1000};
    using Mutation = std::function<void(GlobalSettings&)>;

    // The names of the two files in the program's data folder.
    static constexpr QLatin1StringView excludedAppsFileName{"excluded_apps.json"};
    static constexpr QLatin1StringView globalHotkeyFileName{"global_hotkey.json"};

    GlobalSettingsStore(UserDefaults defaults, QString excludedJSONURL, QString hotkeyJSONURL);
    ~GlobalSettingsStore();
    GlobalSettingsStore(const GlobalSettingsStore&) = delete;
    GlobalSettingsStore& operator=(const GlobalSettingsStore&) = delete;

    // A write that failed, with the settings as they are stored after it.
    class WriteFailed : public SettingsPersistenceError {
    public:
        WriteFailed(const SettingsPersistenceError& error, GlobalSettings stored)
            : SettingsPersistenceError(error), m_stored(std::move(stored)) {}
        const GlobalSettings& stored() const { return m_stored; }

    private:
        GlobalSettings m_stored;
    };

    QCoro::Task<GlobalSettings> current();
    // One change: applies `mutation` (on the calling thread) to a copy of the settings as they are
    // stored when this update's turn comes, and writes what changed: the user-defaults keys in one
    // write of their file, then each JSON file, each only when its content changes. Updates take
    // turns, each starting from the settings the one before stored, so overlapping updates all count.
    // Answers the settings as stored. A part (the keys, either file) whose write fails keeps its
    // stored value, here too, and WriteFailed is thrown with what is stored. Called from one thread
    // (the main thread).
    QCoro::Task<GlobalSettings> update(Mutation mutation);

private:
    // Executor jobs only.
    void ensureLoaded();
    GlobalSettings loadFromPersistence();
    // Writes what differs from the disk; answers the settings as stored afterwards and the first
    // failure.
    std::pair<GlobalSettings, std::optional<SettingsPersistenceError>> persist(const GlobalSettings& wanted);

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
    GlobalSettings m_cached; // as stored
    Written m_onDisk; // as far as this store knows
    bool m_loaded = false;
    SerialSection m_updates; // on the calling thread
    SettlingWrites m_settling; // on the calling thread
    SerialExecutor m_executor; // last: finishes its queued jobs before the state above goes
};

} // namespace tessarune
