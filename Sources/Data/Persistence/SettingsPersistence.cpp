/*
 * Turns JSON values into files and back, throwing a SettingsPersistenceError with a kind, the path
 * and a reason when a step fails. Writing runs in a fixed order: folder, encoding, then the file,
 * so a failure in the first two never touches an existing file. Reading hands the whole content to
 * parseJson, whose errors pass through unchanged, so a caller can tell a damaged file from an
 * unreadable one and call setAside for the former.
 */
#include "Data/Persistence/SettingsPersistence.hpp"

#include "Utilities/AppPaths.hpp"
#include "Utilities/CorruptFileBackup.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tessarune {

SettingsPersistenceError::SettingsPersistenceError(Kind kind, const QString& path, const QString& reason)
    : std::runtime_error((path + QStringLiteral(": ") + reason).toStdString())
    , m_kind(kind)
    , m_path(path) {}

void SettingsPersistence::writeJSON(const JsonValue& value, const QString& path) {
    using Kind = SettingsPersistenceError::Kind;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !AppPaths::ensureDir(folder)) {
        throw SettingsPersistenceError(Kind::folderCreationFailed, path, QStringLiteral("cannot create the folder"));
    }
    QByteArray bytes;
    // Strict handling makes dump throw on text that is not valid UTF-8 instead of replacing
    // characters silently.
    try {
        // nlohmann keeps object members sorted by key.
        bytes = QByteArray::fromStdString(value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict));
        bytes.append('\n');
    } catch (const nlohmann::json::exception& error) {
        throw SettingsPersistenceError(Kind::encodingFailed, path, QString::fromUtf8(error.what()));
    }
    QSaveFile file(path);
    // Permissions are narrowed before the first byte is written, so the content is never readable
    // by other users. The chain stops at the first failure, and without a commit QSaveFile leaves
    // the old file in place.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw SettingsPersistenceError(Kind::writeFailed, path, file.errorString());
    }
}

std::optional<JsonValue> SettingsPersistence::readJSONValue(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. Such a link is not treated as an
    // absent file: it goes on to open and ends as readFailed.
    if (!info.exists() && !info.isSymLink()) {
        return std::nullopt;
    }
    if (info.isDir()) {
        throw SettingsPersistenceError(SettingsPersistenceError::Kind::readFailed, path,
                                       QStringLiteral("a folder stands where the file belongs"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SettingsPersistenceError(SettingsPersistenceError::Kind::readFailed, path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got without signalling an error, so only error() tells a partial
    // read from a whole one.
    if (file.error() != QFileDevice::NoError) {
        throw SettingsPersistenceError(SettingsPersistenceError::Kind::readFailed, path, file.errorString());
    }
    return parseJson(bytes);
}

QString SettingsPersistence::setAside(const QString& path) {
    const QString backup = CorruptFileBackup::moveAside(path);
    if (backup.isEmpty()) {
        throw SettingsPersistenceError(SettingsPersistenceError::Kind::setAsideFailed, path,
                                       QStringLiteral("the unreadable file cannot be renamed"));
    }
    return backup;
}

} // namespace tessarune
