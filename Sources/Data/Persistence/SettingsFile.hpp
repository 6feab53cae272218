#pragma once

#include "Data/Persistence/SettingsPersistence.hpp"

#include <QString>

#include <optional>

namespace tessarune {

// One JSON file that a store reads once and rewrites whole. A file that exists but cannot be read or
// decoded reads as absent and is logged; before anything is written over it, it is renamed aside
// (<name>.corrupt-backup, time-stamped when taken). Not thread-safe: its store's executor owns it.
class SettingsFile {
public:
    explicit SettingsFile(QString path);

    const QString& path() const { return m_path; }

    // Absent when there is no file or it cannot be read or decoded.
    template <class Decode>
    auto read(Decode&& decode) -> std::optional<std::invoke_result_t<Decode&, const JsonReader&>> {
        try {
            return SettingsPersistence::readJSON(m_path, decode);
        } catch (const SettingsPersistenceError& error) {
            noteUnreadable(error.message());
        } catch (const DecodeError& error) {
            noteUnreadable(error.pathText().isEmpty() ? error.message()
                                                      : error.pathText() + QStringLiteral(": ") + error.message());
        }
        return std::nullopt;
    }

    // Sets an unreadable file aside first, then writes. Throws SettingsPersistenceError; when the
    // unreadable file cannot be set aside, nothing is written.
    void write(const JsonValue& value);

    bool awaitsSettingAside() const { return m_setAsideBeforeWrite; }

private:
    void noteUnreadable(const QString& reason);

    QString m_path;
    bool m_setAsideBeforeWrite = false;
};

} // namespace tessarune
