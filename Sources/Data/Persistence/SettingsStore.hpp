#pragma once

#include "Core/Services/Boundaries/PreferencesService.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace tessarune {

// Preferences as JSON values by key in one file, Settings.json in the program's data folder: a JSON
// object whose members hold the Base64 text of each value's compact JSON. Read once, on the first
// operation; every change rewrites the whole file through Settings.json.tmp. Operations run one at a
// time on the store's own thread and never report a failure to the caller (failures are logged).
//
// A file that cannot be decoded is copied aside (<name>.corrupt-backup) before the first rewrite; a
// file that exists but cannot be read is never rewritten by this store.
class SettingsStore : public PreferencesService {
public:
    // Without a path: Settings.json in the program's data folder (made now when missing).
    explicit SettingsStore(std::optional<QString> filePath = std::nullopt);
    ~SettingsStore() override;

    static SettingsStore& shared();

    QString filePath() const { return m_filePath; }

    QCoro::Task<std::optional<JsonValue>> get(QString key) override;
    QCoro::Task<> set(JsonValue value, QString key) override;
    QCoro::Task<> remove(QString key);

private:
    enum class LoadState { notLoaded, loaded, damaged, unreadable };

    void ensureLoaded();
    void persist();

    const QString m_filePath;
    std::map<QString, QByteArray> m_cache; // key -> the value's JSON bytes; executor jobs only
    LoadState m_state = LoadState::notLoaded;
    SerialExecutor m_executor; // last: finishes its queued jobs before the state above goes
};

} // namespace tessarune
