/*
 * Keeps preferences in an in-memory map of JSON bytes and mirrors the map to one file. Each
 * operation is a job on the store's executor that first calls ensureLoaded; changes then go
 * through persist, which writes the whole map. The load state decides what persist may do: write
 * directly, copy a damaged file aside first, or leave an unreadable file alone. Because jobs run
 * one at a time, the map and the state need no lock, but they must not be touched outside a job.
 */
#include "Data/Persistence/SettingsStore.hpp"

#include "Utilities/RootInstance.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/CorruptFileBackup.hpp"
#include "Utilities/JsonReader.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <qcoro/qcorofuture.h>

#include <cstdio>

namespace tessarune {

namespace {

QString defaultPath() {
    const QString folder = AppPaths::dataDir();
    AppPaths::ensureDir(folder); // a failure shows later, as failed writes
    return folder + QStringLiteral("/Settings.json");
}

// Strict Base64 as the file is written: standard alphabet, padded, nothing else.
std::optional<QByteArray> strictBase64(const std::string& text) {
    const QByteArray encoded = QByteArray::fromStdString(text);
    // Qt's decoder accepts missing padding, so the length is checked separately: "QQ" is rejected
    // here, while "QQ==" passes and decodes to "A". Empty text passes as zero bytes, and get later
    // reports such an entry as absent.
    if (encoded.size() % 4 != 0) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

} // namespace

SettingsStore::SettingsStore(std::optional<QString> filePath)
    : m_filePath(filePath ? *filePath : defaultPath())
    , m_executor(QStringLiteral("SettingsStore")) {}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::shared() {
    // The one the application root made.
    return RootInstance<SettingsStore>::get("SettingsStore");
}

QCoro::Task<std::optional<JsonValue>> SettingsStore::get(QString key) {
    // Futures are made outside co_await expressions: g++ 12 destroys the temporaries of such an
    // expression twice.
    auto value = m_executor.run([this, key = std::move(key)]() -> std::optional<JsonValue> {
        // The first operation pays for reading the file here, on the executor's thread and not on
        // the caller's.
        ensureLoaded();
        const auto it = m_cache.find(key);
        if (it == m_cache.end()) {
            return std::nullopt;
        }
        try {
            return parseJson(it->second);
        } catch (const DecodeError&) {
            return std::nullopt; // the entry stays as it is
        }
    });
    co_return co_await value;
}

QCoro::Task<> SettingsStore::set(JsonValue value, QString key) {
    auto done = m_executor.run([this, value = std::move(value), key = std::move(key)] {
        ensureLoaded();
        QByteArray bytes;
        try {
            // Encoded before the cache is touched, so a value that cannot be encoded leaves the
            // key's previous entry and the file as they were.
            bytes = encodeJson(value);
        } catch (const nlohmann::json::exception& error) {
            AppLog::data().error(QStringLiteral("SettingsStore: the value for %1 cannot be written as JSON: %2")
                                     .arg(key, QString::fromUtf8(error.what())));
            return;
        }
        // The cache changes before the write and is not rolled back if persist fails: get returns
        // the new value, and the next write that works carries it to the file.
        m_cache[key] = bytes;
        persist();
    });
    co_await done;
}

QCoro::Task<> SettingsStore::remove(QString key) {
    auto done = m_executor.run([this, key = std::move(key)] {
        // Loading must come first. Otherwise persist would write an almost empty map over entries
        // that had not been read yet.
        ensureLoaded();
        m_cache.erase(key);
        // The file is rewritten even when the key was not in the map.
        persist();
    });
    co_await done;
}

void SettingsStore::ensureLoaded() {
    if (m_state != LoadState::notLoaded) {
        return;
    }
    // Set before the attempt and overwritten below on failure, so the file is read at most once
    // per store. A missing file counts as loaded with an empty cache, which lets the first change
    // create it.
    m_state = LoadState::loaded;
    const QFileInfo info(m_filePath);
    if (!info.exists() && !info.isSymLink()) {
        return; // no file yet
    }
    QFile file(m_filePath);
    QByteArray bytes;
    // The comma operator runs readAll before error() is asked, and the short circuit skips the
    // read when the file did not open or is a folder.
    if (!file.open(QIODevice::ReadOnly) || info.isDir() || (bytes = file.readAll(), file.error() != QFileDevice::NoError)) {
        m_state = LoadState::unreadable;
        AppLog::data().error(QStringLiteral("SettingsStore: cannot read %1 (%2); it is left untouched")
                                 .arg(m_filePath, info.isDir() ? QStringLiteral("a folder") : file.errorString()));
        return;
    }
    // Decoding fills a local map that replaces the cache only after the last member. With nine
    // good members and one bad one the cache stays empty and the state becomes damaged, never half
    // loaded.
    std::map<QString, QByteArray> decoded;
    try {
        const JsonValue root = parseJson(bytes);
        if (!root.is_object()) {
            throw DecodeError(DecodeError::Kind::typeMismatch, {}, QStringLiteral("not an object"));
        }
        for (const auto& [name, member] : root.items()) {
            std::optional<QByteArray> value = member.is_string() ? strictBase64(member.get<std::string>()) : std::nullopt;
            if (!value) {
                throw DecodeError(DecodeError::Kind::dataCorrupted, {name},
                                  QStringLiteral("member %1 is not Base64 text").arg(textFromUtf8(name)));
            }
            decoded[textFromUtf8(name)] = *value;
        }
    } catch (const DecodeError& error) {
        m_state = LoadState::damaged;
        AppLog::data().error(QStringLiteral("SettingsStore: %1 cannot be decoded (%2); it is copied aside before "
                                            "the next write")
                                 .arg(m_filePath, error.message()));
        return;
    }
    m_cache = std::move(decoded);
}

void SettingsStore::persist() {
    if (m_state == LoadState::unreadable) {
        AppLog::data().error(QStringLiteral("SettingsStore: %1 could not be read, so it is not rewritten; the change "
                                            "is kept for this session only")
                                 .arg(m_filePath));
        return;
    }
    if (m_state == LoadState::damaged) {
        // Copied and not moved, so the original stays in place until the rename below succeeds. If
        // the copy fails the state remains damaged, and the next change tries again.
        const QString backup = CorruptFileBackup::copyAside(m_filePath);
        if (backup.isEmpty()) {
            AppLog::data().error(QStringLiteral("SettingsStore: the undecodable %1 could not be copied aside, so it "
                                                "is not rewritten")
                                     .arg(m_filePath));
            return;
        }
        AppLog::data().notice(QStringLiteral("SettingsStore: the undecodable settings file was copied to %1").arg(backup));
        // From here on the file counts as loaded, so later writes make no further backups.
        m_state = LoadState::loaded;
    }
    JsonValue root = JsonValue::object();
    for (const auto& [key, bytes] : m_cache) {
        root[key.toStdString()] = bytes.toBase64().toStdString();
    }
    const QString temporary = m_filePath + QStringLiteral(".tmp");
    QSaveFile file(temporary);
    // Owner-only permissions are set before any content is written, and the rename below carries
    // them over to the settings file.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(encodeJson(root)) < 0 || !file.commit()) {
        AppLog::data().error(QStringLiteral("SettingsStore: cannot write %1: %2").arg(temporary, file.errorString()));
        return;
    }
    // rename(2) replaces the old file in one step, and also puts a first file in place.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_filePath).constData()) != 0) {
        // The old settings file is still whole at this point and the new content stays in the .tmp
        // file, which the next write replaces.
        AppLog::data().error(QStringLiteral("SettingsStore: cannot replace %1 with %2").arg(m_filePath, temporary));
    }
}

} // namespace tessarune
