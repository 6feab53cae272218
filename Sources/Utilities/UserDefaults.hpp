#pragma once

#include "Utilities/JsonForward.hpp"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessarune {

// Typed key-value settings of one named suite, kept in $XDG_CONFIG_HOME/Tessarune/<suite>.json.
// Handles are cheap; every handle on the same file shares one in-memory copy, read once and
// rewritten atomically on each change (the file is written outside the lock that readers take). A
// getter of the wrong type answers nothing.
class UserDefaults {
public:
    static constexpr const char* standardSuite = "Tessarune";

    explicit UserDefaults(const QString& suiteName = QLatin1String(standardSuite));
    static UserDefaults standard() { return UserDefaults(); }

    QString suiteName() const;
    QString filePath() const;

    std::optional<JsonValue> value(const QString& key) const;
    bool contains(const QString& key) const;
    // False when the file could not be written (the value is still kept for this process).
    bool set(const QString& key, JsonValue value);
    // Several keys in one write of the file: on disk either all of them change or none.
    bool setValues(const std::vector<std::pair<QString, JsonValue>>& values);
    bool remove(const QString& key);

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    // Bytes are kept as Base64 text.
    std::optional<QByteArray> dataValue(const QString& key) const;

    // Value-or-default readers in the usual user-defaults manner.
    bool boolean(const QString& key) const { return boolValue(key).value_or(false); }

    bool setBool(const QString& key, bool value);
    bool setInteger(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setData(const QString& key, const QByteArray& value);

    // Text of the last failed write of this suite, empty after a successful one.
    QString lastWriteError() const;

    class Suite;

private:
    std::shared_ptr<Suite> m_suite;
};

} // namespace tessarune
