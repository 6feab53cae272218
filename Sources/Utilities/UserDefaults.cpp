/*
 * Keeps each suite's settings as one JSON object in memory and on disk. Handles find their Suite
 * by file path and share it; reads load the file at first use and then answer from memory. A
 * change alters memory under one mutex, then writes the whole object under another. The typed
 * getters and setters only convert around value() and set().
 */
#include "Utilities/UserDefaults.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/CorruptFileBackup.hpp"
#include "Utilities/JsonReader.hpp"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <map>

namespace tessarune {

class UserDefaults::Suite {
public:
    Suite(QString name, QString path)
        : name(std::move(name))
        , path(std::move(path)) {}

    const QString name;
    const QString path;

    std::optional<JsonValue> get(const QString& key) {
        QMutexLocker lock(&mutex);
        // Loading waits for the first read or change, so making a handle does not touch the file.
        loadIfNeeded();
        const auto it = values.find(key.toStdString());
        if (it == values.end()) {
            return std::nullopt;
        }
        // Copied out while the mutex is held, so a later change cannot alter what the caller got.
        return *it;
    }

    // Every change of one call reaches the file in one atomic write.
    bool change(const std::vector<std::pair<QString, std::optional<JsonValue>>>& changes) {
        {
            // This lock must end before flush(), which takes `writing` and then `mutex`; holding
            // it across the call would deadlock.
            QMutexLocker lock(&mutex);
            loadIfNeeded();
            for (const auto& [key, value] : changes) {
                if (value) {
                    values[key.toStdString()] = *value;
                } else {
                    values.erase(key.toStdString());
                }
            }
            // Counts calls, not differences: removing an absent key still leads to a write.
            ++generation;
        }
        return flush();
    }

    QString lastError() {
        QMutexLocker lock(&mutex);
        return writeError;
    }

private:
    // The caller must hold `mutex`.
    void loadIfNeeded() {
        if (loaded) {
            return;
        }
        // Set before the attempt, so a failed read is not tried again while this Suite lives.
        loaded = true;
        values = JsonValue::object();
        QFile file(path);
        if (!file.exists()) {
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            // Unreadable for now: keep nothing in memory, and never overwrite what is there.
            readFailed = true;
            AppLog::data().error(QStringLiteral("UserDefaults: cannot read %1: %2").arg(path, file.errorString()));
            return;
        }
        const QByteArray bytes = file.readAll();
        try {
            JsonValue parsed = parseJson(bytes);
            // Valid JSON that is not an object, such as a list, is treated as damage by the catch
            // below.
            if (!parsed.is_object()) {
                throw DecodeError(DecodeError::Kind::typeMismatch, {}, QStringLiteral("not an object"));
            }
            values = std::move(parsed);
        } catch (const DecodeError& error) {
            // `values` is still the empty object from above, so getters find nothing until
            // something is set.
            damaged = true;
            AppLog::data().error(
                QStringLiteral("UserDefaults: %1 is damaged (%2); it is kept aside at the next write")
                    .arg(path, error.message()));
        }
    }

    // Writes the values as they are now. The file is written outside `mutex`, so that readers are never
    // held up by the disk; `writing` keeps the writes in order, and a write that finds a newer state
    // already on disk has nothing left to do.
    bool flush() {
        QMutexLocker writeLock(&writing);
        QByteArray bytes;
        quint64 target = 0;
        bool setAside = false;
        {
            QMutexLocker lock(&mutex);
            // Two changes may raise generation to 2 before either writes. The first writer then
            // stores both and sets written to 2; the second finds 2 == 2 and is done.
            if (written == generation) {
                return writeError.isEmpty();
            }
            // Memory holds only what was set since the failed read, so writing it would wipe the
            // settings in the file. The change itself stays in memory.
            if (readFailed) {
                writeError = QStringLiteral("The settings file %1 could not be read; it is left untouched.").arg(path);
                return false;
            }
            bytes = encodeJson(values);
            // Remembers which state `bytes` holds, since generation may grow while the file is
            // being written.
            target = generation;
            setAside = damaged;
        }
        const QString failure = writeFile(bytes, setAside);
        QMutexLocker lock(&mutex);
        writeError = failure;
        if (failure.isEmpty()) {
            // After a failure `written` stays behind, so the next change writes everything again,
            // including what did not reach the disk.
            written = target;
            if (setAside) {
                // Cleared only once the new file is in place; after a failed write the next one
                // sets the old file aside again.
                damaged = false;
            }
            return true;
        }
        AppLog::data().error(failure);
        return false;
    }

    // Empty on success, else why it failed.
    QString writeFile(const QByteArray& bytes, bool setAside) const {
        // Without a copy of the damaged file nothing is written, so its contents are not lost.
        if (setAside && CorruptFileBackup::copyAside(path).isEmpty()) {
            return QStringLiteral("The damaged settings file %1 could not be set aside.").arg(path);
        }
        if (!AppPaths::ensureDir(QFileInfo(path).absolutePath())) {
            return QStringLiteral("Cannot create the folder of %1.").arg(path);
        }
        QSaveFile file(path);
        // QSaveFile writes to a temporary file that replaces the real one at commit(), so a
        // failure in any step leaves the old file as it was. Permissions are narrowed to the owner
        // before the contents go in.
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) < 0 || !file.commit()) {
            return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        }
        return QString();
    }

    QMutex mutex;   // the values and flags below
    QMutex writing; // taken before `mutex`, never while holding it
    quint64 generation = 0; // changes made
    quint64 written = 0;    // changes on disk
    bool loaded = false;
    bool damaged = false;
    bool readFailed = false;
    JsonValue values = JsonValue::object();
    QString writeError;
};

namespace {

std::shared_ptr<UserDefaults::Suite> suiteFor(const QString& name) {
    static QMutex mutex;
    // Weak entries let a Suite go with its last handle; the next handle then reads the file
    // afresh.
    static std::map<QString, std::weak_ptr<UserDefaults::Suite>> suites;
    const QString path = AppPaths::configDir() + u'/' + name + QStringLiteral(".json");
    QMutexLocker lock(&mutex);
    // A new path gets an empty entry here, whose lock() gives null. The mutex stays held until the
    // new Suite is stored, so two threads cannot make two for one file.
    if (auto existing = suites[path].lock()) {
        return existing;
    }
    auto suite = std::make_shared<UserDefaults::Suite>(name, path);
    suites[path] = suite;
    return suite;
}

} // namespace

UserDefaults::UserDefaults(const QString& suiteName)
    : m_suite(suiteFor(suiteName)) {}

QString UserDefaults::suiteName() const {
    return m_suite->name;
}

QString UserDefaults::filePath() const {
    return m_suite->path;
}

std::optional<JsonValue> UserDefaults::value(const QString& key) const {
    return m_suite->get(key);
}

bool UserDefaults::contains(const QString& key) const {
    return value(key).has_value();
}

bool UserDefaults::set(const QString& key, JsonValue value) {
    return m_suite->change({{key, std::move(value)}});
}

bool UserDefaults::setValues(const std::vector<std::pair<QString, JsonValue>>& values) {
    std::vector<std::pair<QString, std::optional<JsonValue>>> changes;
    changes.reserve(values.size());
    for (const auto& [key, value] : values) {
        // Each value is wrapped as present; in change() an empty optional means removal.
        changes.emplace_back(key, value);
    }
    return m_suite->change(changes);
}

bool UserDefaults::remove(const QString& key) {
    return m_suite->change({{key, std::nullopt}});
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const auto v = value(key);
    if (v && v->is_boolean()) {
        return v->get<bool>();
    }
    return std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const {
    const auto v = value(key);
    if (!v) {
        return std::nullopt;
    }
    try {
        // A value the reader refuses as a qint64 answers like a missing key.
        return JsonReader(*v).integer<qint64>();
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    const auto v = value(key);
    if (v && v->is_number()) {
        return v->get<double>();
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const auto v = value(key);
    if (v && v->is_string()) {
        return textFromUtf8(v->get<std::string>());
    }
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
    const auto v = value(key);
    if (!v || !v->is_string()) {
        return std::nullopt;
    }
    // Strict decoding: "TWE=" gives the bytes "Ma", while malformed text gives nothing instead of
    // a partial result. The file does not mark data as such, so stringValue() on the same key
    // returns the Base64 text.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

bool UserDefaults::setBool(const QString& key, bool value) {
    return set(key, JsonValue(value));
}

bool UserDefaults::setInteger(const QString& key, qint64 value) {
    return set(key, JsonValue(value));
}

bool UserDefaults::setDouble(const QString& key, double value) {
    return set(key, JsonValue(value));
}

bool UserDefaults::setString(const QString& key, const QString& value) {
    return set(key, jsonString(value));
}

bool UserDefaults::setData(const QString& key, const QByteArray& value) {
    return set(key, JsonValue(value.toBase64().toStdString()));
}

QString UserDefaults::lastWriteError() const {
    return m_suite->lastError();
}

} // namespace tessarune
