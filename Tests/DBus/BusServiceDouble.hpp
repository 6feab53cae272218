#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QVariantList>

#include <mutex>
#include <vector>

namespace tessarune::test {

// Any service on its own connection to the test's private session bus: owns a name, serves one
// object path, records every call made to it and answers each method as told (by default an empty
// reply). Handy where the interface matters less than what was asked.
class BusServiceDouble : public QDBusVirtualObject {
public:
    struct Call {
        QString interface;
        QString member;
        QVariantList arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };

    BusServiceDouble(QString service, QString path);
    ~BusServiceDouble() override; // leaves the bus
    BusServiceDouble(const BusServiceDouble&) = delete;
    BusServiceDouble& operator=(const BusServiceDouble&) = delete;

    // Takes the name and the path; false when the bus refuses.
    bool start();

    // How `member` answers: with these values, or with an error.
    void answer(const QString& member, QVariantList values);
    void fail(const QString& member, const QString& errorName, const QString& message);

    std::vector<Call> calls() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Answer {
        QVariantList values;
        QString errorName;
        QString errorMessage;
    };

    QString m_connectionName;
    QDBusConnection m_connection;
    QString m_service;
    QString m_path;
    bool m_started = false;
    mutable std::mutex m_lock; // the bus may deliver on its own thread
    QMap<QString, Answer> m_answers;
    std::vector<Call> m_calls;
};

} // namespace tessarune::test
