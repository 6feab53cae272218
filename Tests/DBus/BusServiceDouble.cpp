/*
 * Stands in for a D-Bus service in tests. Once start() has claimed the path and the name, Qt
 * passes messages for that path to handleMessage, which records method calls and replies from the
 * table that answer() and fail() fill. Table and record share one mutex, so a test may read or
 * change them while calls arrive.
 */
#include "BusServiceDouble.hpp"

#include <QDBusMessage>

namespace tessarune::test {

namespace {

QString nextConnectionName() {
    // A fresh number per double matters because connectToBus returns the existing connection when
    // a name is already in use.
    static int made = 0;
    return QStringLiteral("bus-service-double-%1").arg(++made);
}

} // namespace

BusServiceDouble::BusServiceDouble(QString service, QString path)
    : m_connectionName(nextConnectionName())
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
    , m_service(std::move(service))
    , m_path(std::move(path)) {}

BusServiceDouble::~BusServiceDouble() {
    if (m_started) {
        m_connection.unregisterObject(m_path);
        m_connection.unregisterService(m_service);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool BusServiceDouble::start() {
    // The path goes first, so a client that sees the name can already reach the object.
    m_started = m_connection.isConnected() && m_connection.registerVirtualObject(m_path, this)
                && m_connection.registerService(m_service);
    return m_started;
}

void BusServiceDouble::answer(const QString& member, QVariantList values) {
    const std::lock_guard guard(m_lock);
    m_answers.insert(member, Answer{std::move(values), QString(), QString()});
}

void BusServiceDouble::fail(const QString& member, const QString& errorName, const QString& message) {
    const std::lock_guard guard(m_lock);
    m_answers.insert(member, Answer{{}, errorName, message});
}

std::vector<BusServiceDouble::Call> BusServiceDouble::calls() const {
    const std::lock_guard guard(m_lock);
    return m_calls;
}

QString BusServiceDouble::introspect(const QString&) const {
    return {};
}

bool BusServiceDouble::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    Answer answer;
    {
        const std::lock_guard guard(m_lock);
        m_calls.push_back({message.interface(), message.member(), message.arguments()});
        // A member without an entry yields a default Answer, whose empty errorName selects a
        // normal reply with no values.
        answer = m_answers.value(message.member());
    }
    QDBusConnection(connection).send(answer.errorName.isEmpty() ? message.createReply(answer.values)
                                                                : message.createErrorReply(answer.errorName, answer.errorMessage));
    return true;
}

} // namespace tessarune::test
