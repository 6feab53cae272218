#include "Platform/Linux/DBusPeerProbe.hpp"

#include "Utilities/Descriptor.hpp"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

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
};

DBusPeerProbe::Greeting greetingOf(Outcome outcome) {
    return outcome == Outcome::gone ? DBusPeerProbe::Greeting::unreachable : DBusPeerProbe::Greeting::silent;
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
Outcome connectTo(int fd, const sockaddr_un& address, socklen_t length, const QDeadlineTimer& deadline,
                  const std::stop_token& stop) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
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

// A D-Bus address value with its %XX escapes undone; none when an escape is broken.
std::optional<QByteArray> unescaped(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out.append(bytes[i]);
            continue;
        }
        bool ok = false;
        const int byte = i + 2 < bytes.size() ? bytes.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok) {
            return std::nullopt;
        }
        out.append(char(byte));
        i += 2;
    }
    return out;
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

    // Connects and authenticates as this user: done once the daemon said OK.
    Outcome authenticate(const QString& address) {
        const std::optional<QByteArray> name = DBusPeerProbe::socketName(address);
        sockaddr_un socketAddress{};
        if (!name || size_t(name->size()) >= sizeof socketAddress.sun_path) {
            return Outcome::gone;
        }
        socketAddress.sun_family = AF_UNIX;
        std::memcpy(socketAddress.sun_path, name->constData(), size_t(name->size()));
        const bool abstract = name->startsWith('\0');
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name->size()) + (abstract ? 0 : 1));
        if (m_socket.get() < 0) {
            return Outcome::gone;
        }
        if (const Outcome connected = connectTo(m_socket.get(), socketAddress, length, m_deadline, m_stop);
            connected != Outcome::done) {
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
        m_received.remove(0, lineEnd + 2);
        return accepted ? Outcome::done : Outcome::held;
    }

    Outcome send(const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            ssize_t moved = 0;
            const Outcome step = whenReady(m_socket.get(), POLLOUT, [&] {
                return ::send(m_socket.get(), bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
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
        const Outcome step = whenReady(m_socket.get(), POLLIN, [&] {
            return ::recv(m_socket.get(), buffer, size_t(std::min<qsizetype>(qsizetype(sizeof buffer), budget)), 0);
        }, moved, m_deadline, m_stop);
        if (step == Outcome::done) {
            m_received.append(buffer, moved);
            budget -= moved;
        }
        return step;
    }

    const QDeadlineTimer m_deadline;
    const std::stop_token m_stop;
    const Descriptor m_socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    QByteArray m_received;
};

const DBusPeerProbe::MethodCall hello{QByteArrayLiteral("org.freedesktop.DBus"), QByteArrayLiteral("/org/freedesktop/DBus"),
                                      QByteArrayLiteral("org.freedesktop.DBus"), QByteArrayLiteral("Hello")};

} // namespace

std::optional<QByteArray> DBusPeerProbe::socketName(const QString& address) {
    for (const QString& entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QStringLiteral("unix:"))) {
            continue;
        }
        for (const QString& pair : entry.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const std::optional<QByteArray> value = unescaped(pair.section(QLatin1Char('='), 1));
            if (!value || value->isEmpty() || value->contains('\0')) {
                continue;
            }
            if (key == QStringLiteral("path")) {
                return value;
            }
            if (key == QStringLiteral("abstract")) {
                return QByteArray(1, '\0') + *value;
            }
        }
        return std::nullopt; // the first unix entry is the one a client takes
    }
    return std::nullopt;
}

QByteArray DBusPeerProbe::helloMessage() {
    return methodCall(helloSerial, 0, hello);
}

DBusPeerProbe::Greeting DBusPeerProbe::greet(const QString& address, QDeadlineTimer deadline, std::stop_token stop) {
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
    return step == Outcome::done ? Greeting::answered : greetingOf(step);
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
        step = talk.send(QByteArrayLiteral("BEGIN\r\n") + helloMessage() + methodCall(callSerial, noAutoStart, call));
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
