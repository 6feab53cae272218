#pragma once

#include "Utilities/JsonReader.hpp"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tessarune {

// A JSON settings file that could not be written, read or set aside.
class SettingsPersistenceError : public std::runtime_error {
public:
    enum class Kind { folderCreationFailed, encodingFailed, writeFailed, readFailed, setAsideFailed };

    SettingsPersistenceError(Kind kind, const QString& path, const QString& reason);

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
    QString m_path;
};

// The JSON files of the settings and the library: written pretty printed with sorted keys and replaced
// in one step; read whole. Stateless; every failure is thrown, nothing is logged.
class SettingsPersistence {
public:
    SettingsPersistence() = delete;

    // Makes the file's folder when missing, then replaces the file atomically: it holds either the old
    // or the new content. Throws SettingsPersistenceError.
    static void writeJSON(const JsonValue& value, const QString& path);

    // Absent when no file exists at `path`. Throws SettingsPersistenceError (readFailed) when the file
    // cannot be read and DecodeError when it is not JSON (an empty file included).
    static std::optional<JsonValue> readJSONValue(const QString& path);

    // The file decoded by `decode` (a function of a JsonReader); absent when there is no file. Throws
    // what readJSONValue throws and the DecodeError of `decode`.
    template <class Decode>
    static auto readJSON(const QString& path, Decode&& decode)
        -> std::optional<std::invoke_result_t<Decode&, const JsonReader&>> {
        const std::optional<JsonValue> value = readJSONValue(path);
        if (!value) {
            return std::nullopt;
        }
        return decode(JsonReader(*value));
    }

    // Renames the file to <path>.corrupt-backup, or a time-stamped name when that one is taken, so that
    // no earlier backup is replaced. Returns the backup's path; throws setAsideFailed when the file
    // stays where it is.
    static QString setAside(const QString& path);
};

} // namespace tessarune
