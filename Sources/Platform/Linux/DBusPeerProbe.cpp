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

bool over(const QDeadlineTimer& deadline, const std::stop_token& stop) {
    return stop.stop_requested() || deadline.hasExpired();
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
// `events` while it would block. The bytes moved; -1 when it failed, the peer closed or the time is up.
template <class Step>
ssize_t whenReady(int fd, short events, Step step, const QDeadlineTimer& deadline, const std::stop_token& stop) {
    for (;;) {
        const ssize_t moved = step();
        if (moved > 0) {
            return moved;
        }
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, events, deadline, stop)) {
            continue;
        }
        return -1;
    }
}

bool sendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline, const std::stop_token& stop) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t moved = whenReady(fd, POLLOUT, [&] {
            return ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        }, deadline, stop);
        if (moved < 0) {
            return false;
        }
        sent += moved;
    }
    return true;
}

// Reads what comes until `enough` holds of it; false when the peer closes, fails or stays silent.
template <class Enough>
bool receive(int fd, QByteArray& into, Enough enough, const QDeadlineTimer& deadline, const std::stop_token& stop) {
    char buffer[512];
    while (!enough(into)) {
        const ssize_t moved = whenReady(fd, POLLIN, [&] { return ::recv(fd, buffer, sizeof buffer, 0); }, deadline, stop);
        if (moved < 0) {
            return false;
        }
        into.append(buffer, moved);
    }
    return true;
}

// A listener whose queue is full refuses a non-blocking connect with EAGAIN: tried again while the
// time lasts.
bool connectTo(int fd, const sockaddr_un& address, socklen_t length, const QDeadlineTimer& deadline,
               const std::stop_token& stop) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EINPROGRESS) {
            if (!waitFor(fd, POLLOUT, deadline, stop)) {
                return false;
            }
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        if (errno != EAGAIN || over(deadline, stop)) {
            return false;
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
    // Little-endian, a method call, no flags, protocol version 1, no body, serial 1.
    message.append("l\x01\x00\x01", 4);
    word(0);
    word(1);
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
    field(1, 'o', QByteArrayLiteral("/org/freedesktop/DBus"));
    field(6, 's', QByteArrayLiteral("org.freedesktop.DBus"));
    field(2, 's', QByteArrayLiteral("org.freedesktop.DBus"));
    field(3, 's', QByteArrayLiteral("Hello"));
    qToLittleEndian(quint32(message.size() - fieldsStart), message.data() + fieldsLengthAt);
    align(8);
    return message;
}

bool DBusPeerProbe::answers(const QString& address, QDeadlineTimer deadline, std::stop_token stop) {
    const std::optional<QByteArray> name = socketName(address);
    sockaddr_un socketAddress{};
    if (!name || size_t(name->size()) >= sizeof socketAddress.sun_path) {
        return false;
    }
    socketAddress.sun_family = AF_UNIX;
    std::memcpy(socketAddress.sun_path, name->constData(), size_t(name->size()));
    const bool abstract = name->startsWith('\0');
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name->size()) + (abstract ? 0 : 1));
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || !connectTo(socket.get(), socketAddress, length, deadline, stop)) {
        return false;
    }
    // The credentials byte, then EXTERNAL authentication as this user (the uid's digits, in hex).
    const QByteArray greeting = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    QByteArray answer;
    if (!sendAll(socket.get(), greeting, deadline, stop) ||
        !receive(socket.get(), answer, [](const QByteArray& got) { return got.contains("\r\n"); }, deadline, stop)) {
        return false;
    }
    if (!answer.startsWith("OK ")) {
        return true; // refused: QtDBus hears the same at once
    }
    // A daemon that authenticates may still never register the client: Hello must be answered too.
    QByteArray reply;
    return sendAll(socket.get(), QByteArrayLiteral("BEGIN\r\n") + helloMessage(), deadline, stop) &&
           receive(socket.get(), reply, [](const QByteArray& got) { return !got.isEmpty(); }, deadline, stop);
}

} // namespace tessarune
