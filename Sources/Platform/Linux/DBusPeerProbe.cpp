#include "Platform/Linux/DBusPeerProbe.hpp"

#include "Utilities/Descriptor.hpp"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessarune {

namespace {

// How often a wait looks whether it was asked to stop.
constexpr int stopCheckMs = 20;
// A daemon answers AUTH with one short line ("OK <guid>"): a peer that says this much without a
// line end is no daemon.
constexpr qsizetype authAnswerCap = 4096;
// What comes before the reply looked for (Hello's reply, the NameAcquired signal) and the reply
// itself are small: a peer that says more than this is no daemon.
constexpr qsizetype messagesCap = 64 * 1024;
// The flag that keeps a call from starting a service that is not running.
constexpr char noAutoStart = 0x2;

constexpr quint32 helloSerial = 1;
constexpr quint32 callSerial = 2;

bool over(const QDeadlineTimer& deadline, const std::stop_token& stop) {
    return stop.stop_requested() || deadline.hasExpired();
}

// How a step of the conversation ended.
enum class Outcome {
    done,
    gone, // the peer is not there or hung up
    held, // the time is up, a stop was asked for, or the peer said what no daemon says
    unchecked, // the first entry a client would try is not tried here
};

DBusPeerProbe::Greeting greetingOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::done:
        return DBusPeerProbe::Greeting::answered;
    case Outcome::gone:
        return DBusPeerProbe::Greeting::unreachable;
    case Outcome::unchecked:
        return DBusPeerProbe::Greeting::unchecked;
    case Outcome::held:
        break;
    }
    return DBusPeerProbe::Greeting::silent;
}

// Waits for `events` on the socket in short slices; false when the time is up or a stop was asked for.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline, const std::stop_token& stop) {
    while (!over(deadline, stop)) {
        pollfd entry{fd, events, 0};
        const int slice = int(std::min<qint64>(deadline.remainingTime() < 0 ? stopCheckMs : deadline.remainingTime(),
                                               stopCheckMs));
        const int ready = ::poll(&entry, 1, slice);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

// Runs one non-blocking step of the socket (a send or a receive) until it moves bytes, waiting for
// `events` while it would block. The time and the stop are looked at before every step, so that a
// peer that always has bytes ready holds the step no longer than one that has none.
template <class Step>
Outcome whenReady(int fd, short events, Step step, ssize_t& moved, const QDeadlineTimer& deadline,
                  const std::stop_token& stop) {
    for (;;) {
        if (over(deadline, stop)) {
            return Outcome::held;
        }
        moved = step();
        if (moved > 0) {
            return Outcome::done;
        }
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, events, deadline, stop)) {
                return Outcome::held;
            }
            continue;
        }
        return Outcome::gone;
    }
}

// A listener whose queue is full refuses a non-blocking connect with EAGAIN: tried again while the
// time lasts.
Outcome connectTo(int fd, const sockaddr* address, socklen_t length, const QDeadlineTimer& deadline,
                  const std::stop_token& stop) {
    for (;;) {
        if (::connect(fd, address, length) == 0) {
            return Outcome::done;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EINPROGRESS) {
            if (!waitFor(fd, POLLOUT, deadline, stop)) {
                return Outcome::held;
            }
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? Outcome::done
                                                                                            : Outcome::gone;
        }
        if (errno != EAGAIN) {
            return Outcome::gone;
        }
        if (over(deadline, stop)) {
            return Outcome::held;
        }
        ::usleep(5000);
    }
}

// The bytes an address value may hold as they are; any other is written %XX.
bool plainInAddress(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '/' || c == '\\' || c == '*' || c == '.';
}

// An address value with its %XX escapes undone; none when it holds what the bus library refuses.
std::optional<QByteArray> unescaped(QByteArrayView value) {
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (plainInAddress(value[i])) {
            out.append(value[i]);
            continue;
        }
        const auto digit = [&value](qsizetype at) {
            const char c = at < value.size() ? value[at] : '\0';
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int high = digit(i + 1), low = digit(i + 2);
        if (value[i] != '%' || high < 0 || low < 0) {
            return std::nullopt;
        }
        out.append(char(high * 16 + low));
        i += 2;
    }
    return out;
}

QString escaped(const QByteArray& value) {
    QString out;
    for (const char c : value) {
        out += plainInAddress(c) ? QString(QLatin1Char(c)) : QLatin1Char('%') + QString::number(quint8(c), 16).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// One entry of a parsed address: its transport and its keys, the first of a key counting.
struct Entry {
    QByteArray method;
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    QByteArray raw;

    // The value as the bus library reads it: a C string, so ending at a NUL byte.
    std::optional<QByteArray> value(const char* key) const {
        for (const auto& [name, value] : pairs) {
            if (name == key) {
                const qsizetype end = value.indexOf('\0');
                return end < 0 ? value : value.left(end);
            }
        }
        return std::nullopt;
    }
};

// The entries of an address, parsed as the bus library parses them; none when it refuses the whole.
std::optional<std::vector<Entry>> parsedAddress(const QByteArray& address) {
    if (address.isEmpty()) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (qsizetype at = 0; at < address.size();) {
        qsizetype end = address.indexOf(';', at);
        end = end < 0 ? address.size() : end;
        const QByteArrayView text = QByteArrayView(address).sliced(at, end - at);
        const qsizetype colon = text.indexOf(':');
        if (colon < 0) {
            return std::nullopt;
        }
        Entry entry{text.first(colon).toByteArray(), {}, text.toByteArray()};
        for (qsizetype pair = colon + 1; pair < text.size();) {
            qsizetype comma = text.indexOf(',', pair);
            comma = comma < 0 ? text.size() : comma;
            const QByteArrayView piece = text.sliced(pair, comma - pair);
            const qsizetype equals = piece.indexOf('=');
            if (equals <= 0 || equals + 1 == piece.size()) {
                return std::nullopt;
            }
            std::optional<QByteArray> value = unescaped(piece.sliced(equals + 1));
            if (!value) {
                return std::nullopt;
            }
            entry.pairs.emplace_back(piece.first(equals).toByteArray(), std::move(*value));
            pair = comma + 1;
        }
        entries.push_back(std::move(entry));
        at = end + 1;
    }
    return entries;
}

// The longest socket name the bus library connects to.
constexpr qsizetype longestSocketName = 99;

// What a client connects to for one entry: its normal form and its socket's address.
struct Target {
    DBusPeerProbe::Attempt attempt;
    sockaddr_storage address{};
    socklen_t length = 0;
};

Target unixTarget(const QByteArray& name, bool abstract) {
    Target target{{(abstract ? QStringLiteral("unix:abstract=") : QStringLiteral("unix:path=")) + escaped(name)}};
    auto* socket = reinterpret_cast<sockaddr_un*>(&target.address);
    socket->sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte and has none at its end.
    std::memcpy(socket->sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
    target.length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + 1);
    return target;
}

// How a client tries one entry: what it connects to, in order, or one entry not tried here; none
// when the entry fails at once.
std::vector<Target> targetsOf(const Entry& entry) {
    const Target notTried{{QString::fromUtf8(entry.raw), false}};
    if (entry.method == "unix") {
        const std::optional<QByteArray> path = entry.value("path"), abstract = entry.value("abstract");
        if (entry.value("tmpdir") || path.has_value() == abstract.has_value()) {
            return {};
        }
        const QByteArray& name = path ? *path : *abstract;
        if (name.size() > longestSocketName) {
            return {};
        }
        return {unixTarget(name, abstract.has_value())};
    }
    if (entry.method == "tcp") {
        const std::optional<QByteArray> port = entry.value("port"), family = entry.value("family");
        if (!port || (family && *family != "ipv4" && *family != "ipv6")) {
            return {};
        }
        bool numeric = false;
        const uint number = port->toUInt(&numeric);
        const QByteArray host = entry.value("host").value_or(QByteArrayLiteral("localhost"));
        const QList<QByteArray> hosts = host == "localhost" ? QList<QByteArray>{"::1", "127.0.0.1"} : QList<QByteArray>{host};
        std::vector<Target> targets;
        for (const QByteArray& candidate : hosts) {
            Target target;
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&target.address);
            auto* v4 = reinterpret_cast<sockaddr_in*>(&target.address);
            const bool isV6 = ::inet_pton(AF_INET6, candidate.constData(), &v6->sin6_addr) == 1;
            const bool isV4 = !isV6 && ::inet_pton(AF_INET, candidate.constData(), &v4->sin_addr) == 1;
            if (!numeric || number > 65535 || port->startsWith('+') || (!isV4 && !isV6)) {
                return {notTried}; // a name, or a service, to look up first
            }
            if (family && *family != (isV4 ? "ipv4" : "ipv6")) {
                continue;
            }
            if (isV6) {
                v6->sin6_family = AF_INET6;
                v6->sin6_port = htons(quint16(number));
                target.length = sizeof(sockaddr_in6);
            } else {
                v4->sin_family = AF_INET;
                v4->sin_port = htons(quint16(number));
                target.length = sizeof(sockaddr_in);
            }
            target.attempt.entry = QStringLiteral("tcp:host=%1,port=%2,family=%3")
                                       .arg(QString::fromLatin1(candidate))
                                       .arg(number)
                                       .arg(isV4 ? QStringLiteral("ipv4") : QStringLiteral("ipv6"));
            targets.push_back(std::move(target));
        }
        return targets;
    }
    // These run a command, read the X display's selection or a file before connecting.
    if ((entry.method == "unixexec" && entry.value("path")) || entry.method == "autolaunch" ||
        (entry.method == "nonce-tcp" && entry.value("port") && entry.value("noncefile"))) {
        return {notTried};
    }
    return {};
}

std::vector<Target> targetsOf(const QString& address) {
    std::vector<Target> targets;
    for (const Entry& entry : parsedAddress(address.toUtf8()).value_or(std::vector<Entry>{})) {
        for (Target& target : targetsOf(entry)) {
            targets.push_back(std::move(target));
        }
    }
    return targets;
}

QByteArray methodCall(quint32 serial, char flags, const DBusPeerProbe::MethodCall& call) {
    QByteArray message;
    const auto align = [&message](qsizetype to) {
        while (message.size() % to != 0) {
            message.append('\0');
        }
    };
    const auto word = [&message](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        message.append(bytes, 4);
    };
    // Little-endian, a method call, its flags, protocol version 1, no body, its serial.
    message.append('l');
    message.append('\x01');
    message.append(flags);
    message.append('\x01');
    word(0);
    word(serial);
    const qsizetype fieldsLengthAt = message.size();
    word(0);
    const qsizetype fieldsStart = message.size();
    // Each header field: its code, then a variant of one string-like value.
    const auto field = [&](char code, char type, const QByteArray& value) {
        align(8);
        message.append(code);
        message.append('\x01');
        message.append(type);
        message.append('\0');
        align(4);
        word(quint32(value.size()));
        message.append(value);
        message.append('\0');
    };
    field(1, 'o', call.path);
    field(6, 's', call.destination);
    field(2, 's', call.interface);
    field(3, 's', call.member);
    qToLittleEndian(quint32(message.size() - fieldsStart), message.data() + fieldsLengthAt);
    align(8);
    return message;
}

quint32 wordAt(const QByteArray& bytes, qsizetype at, bool little) {
    return little ? qFromLittleEndian<quint32>(bytes.constData() + at) : qFromBigEndian<quint32>(bytes.constData() + at);
}

// What this side needs of a message the daemon sent.
struct Message {
    char type = 0; // 2: a method's return, 3: an error
    std::optional<quint32> replySerial;
    QByteArray signature;
    QByteArray body;
    bool little = true;
};

// The length of the whole message at the start of `bytes`: 0 while more of it must come, -1 when
// they cannot start one this side would read.
qsizetype wholeMessageLength(const QByteArray& bytes) {
    if (bytes.size() < 16) {
        return 0;
    }
    if (bytes[0] != 'l' && bytes[0] != 'B') {
        return -1;
    }
    const bool little = bytes[0] == 'l';
    const quint64 fields = wordAt(bytes, 12, little);
    const quint64 body = wordAt(bytes, 4, little);
    const quint64 total = ((16 + fields + 7) & ~quint64(7)) + body;
    if (total > quint64(messagesCap)) {
        return -1;
    }
    return bytes.size() >= qsizetype(total) ? qsizetype(total) : 0;
}

// Reads the header fields of one whole message; none when they are malformed.
std::optional<Message> parsed(const QByteArray& bytes) {
    Message message;
    message.little = bytes[0] == 'l';
    message.type = bytes[1];
    const qint64 fieldsEnd = 16 + qint64(wordAt(bytes, 12, message.little));
    qint64 at = 16;
    const auto align = [&at](qint64 to) { at = (at + to - 1) / to * to; };
    for (align(8); at < fieldsEnd; align(8)) {
        // The field's code, then a variant: a signature of one type, then the value.
        if (at + 4 > fieldsEnd || bytes[at + 1] != '\x01' || bytes[at + 3] != '\0') {
            return std::nullopt;
        }
        const char code = bytes[at];
        const char type = bytes[at + 2];
        at += 4;
        if (type == 'u' || type == 'h' || type == 's' || type == 'o') {
            align(4);
            if (at + 4 > fieldsEnd) {
                return std::nullopt;
            }
            const qint64 value = wordAt(bytes, at, message.little);
            at += 4;
            if (type == 'u' || type == 'h') {
                if (code == 5) {
                    message.replySerial = quint32(value);
                }
            } else if (value + 1 > fieldsEnd - at) {
                return std::nullopt;
            } else {
                at += value + 1;
            }
        } else if (type == 'g') {
            const qint64 length = quint8(bytes[at]);
            if (at + length + 2 > fieldsEnd) {
                return std::nullopt;
            }
            if (code == 8) {
                message.signature = bytes.mid(at + 1, length);
            }
            at += length + 2;
        } else {
            return std::nullopt;
        }
    }
    message.body = bytes.mid((fieldsEnd + 7) / 8 * 8);
    return message;
}

// The string a reply whose body starts with one holds.
std::optional<QString> firstString(const Message& reply) {
    if (!reply.signature.startsWith('s') || reply.body.size() < 4) {
        return std::nullopt;
    }
    const qint64 length = wordAt(reply.body, 0, reply.little);
    if (length + 5 > reply.body.size()) {
        return std::nullopt;
    }
    return QString::fromUtf8(reply.body.mid(4, length));
}

// One client's conversation with a daemon, every step within the one deadline and stop.
class Conversation {
public:
    Conversation(const QDeadlineTimer& deadline, const std::stop_token& stop)
        : m_deadline(deadline), m_stop(stop) {}

    // Connects as a client does: the first entry of `address` that takes the connection.
    Outcome open(const QString& address) {
        for (const Target& target : targetsOf(address)) {
            if (!target.attempt.tried) {
                m_entry = target.attempt.entry;
                return Outcome::unchecked;
            }
            m_socket = std::make_unique<Descriptor>(
                ::socket(target.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (m_socket->get() < 0) {
                continue;
            }
            const Outcome connected =
                connectTo(m_socket->get(), reinterpret_cast<const sockaddr*>(&target.address), target.length, m_deadline, m_stop);
            if (connected != Outcome::gone) {
                m_entry = target.attempt.entry;
                return connected;
            }
        }
        return Outcome::gone;
    }

    // The entry open() connected to, or the one it would not try.
    const QString& entry() const { return m_entry; }
    bool refused() const { return m_refused; }

    // Connects and authenticates as this user: done once the daemon said OK.
    Outcome authenticate(const QString& address) {
        if (const Outcome connected = open(address); connected != Outcome::done) {
            return connected;
        }
        // The credentials byte, then EXTERNAL authentication as this user (the uid's digits, in hex).
        const QByteArray greeting =
            QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
        if (const Outcome sent = send(greeting); sent != Outcome::done) {
            return sent;
        }
        qsizetype lineEnd = -1;
        for (qsizetype budget = authAnswerCap; lineEnd < 0;) {
            const qsizetype from = m_received.size();
            if (const Outcome read = readMore(budget); read != Outcome::done) {
                return read;
            }
            // Only where the new bytes begin (and the one before, which may be the CR).
            lineEnd = m_received.indexOf("\r\n", std::max<qsizetype>(0, from - 1));
        }
        // Anything but OK refuses this user: a client would go on to other ways of authenticating,
        // which such a peer may never answer.
        const bool accepted = m_received.startsWith("OK ");
        m_refused = !accepted;
        m_received.remove(0, lineEnd + 2);
        return accepted ? Outcome::done : Outcome::held;
    }

    Outcome send(const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            ssize_t moved = 0;
            const Outcome step = whenReady(m_socket->get(), POLLOUT, [&] {
                return ::send(m_socket->get(), bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            }, moved, m_deadline, m_stop);
            if (step != Outcome::done) {
                return step;
            }
            sent += moved;
        }
        return Outcome::done;
    }

    // Reads the daemon's messages until the reply to `serial`, which it leaves in `reply`; `seen` is
    // called with each reply read on the way.
    template <class Seen>
    Outcome replyTo(quint32 serial, std::optional<Message>& reply, Seen seen) {
        for (qsizetype budget = messagesCap;;) {
            for (qsizetype length; (length = wholeMessageLength(m_received)) > 0;) {
                std::optional<Message> message = parsed(m_received.left(length));
                m_received.remove(0, length);
                if (!message) {
                    return Outcome::held;
                }
                if ((message->type == 2 || message->type == 3) && message->replySerial) {
                    seen(*message->replySerial);
                    if (*message->replySerial == serial) {
                        reply = std::move(message);
                        return Outcome::done;
                    }
                }
            }
            if (wholeMessageLength(m_received) < 0) {
                return Outcome::held;
            }
            if (const Outcome read = readMore(budget); read != Outcome::done) {
                return read;
            }
        }
    }

private:
    // Reads what has come, at most `budget` bytes more in all; held once the budget is spent.
    Outcome readMore(qsizetype& budget) {
        char buffer[512];
        if (budget <= 0) {
            return Outcome::held;
        }
        ssize_t moved = 0;
        const Outcome step = whenReady(m_socket->get(), POLLIN, [&] {
            return ::recv(m_socket->get(), buffer, size_t(std::min<qsizetype>(qsizetype(sizeof buffer), budget)), 0);
        }, moved, m_deadline, m_stop);
        if (step == Outcome::done) {
            m_received.append(buffer, moved);
            budget -= moved;
        }
        return step;
    }

    const QDeadlineTimer m_deadline;
    const std::stop_token m_stop;
    std::unique_ptr<Descriptor> m_socket;
    QString m_entry;
    bool m_refused = false;
    QByteArray m_received;
};

const DBusPeerProbe::MethodCall hello{QByteArrayLiteral("org.freedesktop.DBus"), QByteArrayLiteral("/org/freedesktop/DBus"),
                                      QByteArrayLiteral("org.freedesktop.DBus"), QByteArrayLiteral("Hello")};

} // namespace

std::vector<DBusPeerProbe::Attempt> DBusPeerProbe::attempts(const QString& address) {
    std::vector<Attempt> attempts;
    for (const Target& target : targetsOf(address)) {
        attempts.push_back(target.attempt);
    }
    return attempts;
}

QByteArray DBusPeerProbe::helloMessage() {
    return methodCall(helloSerial, 0, hello);
}

QString DBusPeerProbe::escapedValue(const QByteArray& value) {
    return escaped(value);
}

DBusPeerProbe::Reached DBusPeerProbe::reach(const QString& address, QDeadlineTimer deadline, std::stop_token stop) {
    Conversation talk(deadline, stop);
    Outcome step = talk.authenticate(address);
    if (step == Outcome::done) {
        step = talk.send(QByteArrayLiteral("BEGIN\r\n") + helloMessage());
    }
    // A daemon that authenticates may still never register the client: Hello must be answered too.
    std::optional<Message> reply;
    if (step == Outcome::done) {
        step = talk.replyTo(helloSerial, reply, [](quint32) {});
    }
    return {greetingOf(step), talk.entry(), talk.refused()};
}

DBusPeerProbe::Greeting DBusPeerProbe::greet(const QString& address, QDeadlineTimer deadline, std::stop_token stop) {
    return reach(address, deadline, std::move(stop)).greeting;
}

bool DBusPeerProbe::answers(const QString& address, QDeadlineTimer deadline, std::stop_token stop) {
    return greet(address, deadline, std::move(stop)) == Greeting::answered;
}

DBusPeerProbe::CallAnswer DBusPeerProbe::callForString(const QString& address, const MethodCall& call,
                                                       QDeadlineTimer deadline, std::stop_token stop) {
    CallAnswer answer;
    Conversation talk(deadline, stop);
    Outcome step = talk.authenticate(address);
    if (step == Outcome::done) {
        const char flags = call.startsDestination ? 0 : noAutoStart;
        step = talk.send(QByteArrayLiteral("BEGIN\r\n") + helloMessage() + methodCall(callSerial, flags, call));
    }
    std::optional<Message> reply;
    if (step == Outcome::done) {
        // The daemon answers Hello before any later call of the client.
        step = talk.replyTo(callSerial, reply, [&answer](quint32 serial) {
            if (serial == helloSerial) {
                answer.bus = Greeting::answered;
            }
        });
    }
    answer.entry = talk.entry();
    if (step != Outcome::done) {
        if (answer.bus != Greeting::answered) {
            answer.bus = greetingOf(step);
        }
        return answer;
    }
    answer.bus = Greeting::answered;
    answer.replied = true;
    if (reply->type == 2) {
        answer.value = firstString(*reply);
    }
    return answer;
}

} // namespace tessarune
