#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessarune::test {

// A socket that takes one connection and plays a daemon's part by a script: each time it hears from
// the client it says its next turn (`pause` later), piece by piece, each piece read by the client
// before the next is sent. Once its turns are said it is silent, or, `floods`, sends bytes without a
// line end for as long as the client listens.
class ScriptedPeer {
public:
    using Turn = std::vector<QByteArray>;

    explicit ScriptedPeer(std::vector<Turn> turns = {}, bool floods = false,
                          std::chrono::milliseconds pause = std::chrono::milliseconds(0))
        : m_turns(std::move(turns)), m_floods(floods), m_pause(pause) {
        const QByteArray path = QFile::encodeName(m_folder.filePath(QStringLiteral("peer")));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listener, 4) == 0) {
            m_address = QStringLiteral("unix:path=") + QString::fromUtf8(path) + QStringLiteral(",guid=0123");
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedPeer() {
        m_ending = true;
        m_thread.join();
        ::close(m_listener);
    }

    const QString& address() const { return m_address; }
    bool heardFrom() const { return m_heard; }
    // Hangs up on the client: a probe that is still reading then ends.
    void end() { m_ending = true; }

private:
    void serve() {
        pollfd waiting{m_listener, POLLIN, 0};
        while (!m_ending && ::poll(&waiting, 1, 10) <= 0) {
        }
        if (m_ending) {
            return;
        }
        const int client = ::accept(m_listener, nullptr, nullptr);
        char buffer[256];
        pollfd reading{client, POLLIN, 0};
        size_t turn = 0;
        while (!m_ending) {
            if (::poll(&reading, 1, 10) <= 0) {
                continue;
            }
            if (::recv(client, buffer, sizeof buffer, 0) <= 0) {
                break; // the client went
            }
            m_heard = true;
            if (turn < m_turns.size()) {
                for (const auto until = std::chrono::steady_clock::now() + m_pause;
                     !m_ending && std::chrono::steady_clock::now() < until;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                say(client, m_turns[turn++]);
            } else if (m_floods) {
                flood(client);
            }
        }
        ::close(client);
    }

    void say(int client, const Turn& pieces) {
        for (const QByteArray& piece : pieces) {
            ::send(client, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
            // The client has read the piece once none of it is queued any more.
            for (int queued = 1; !m_ending && ::ioctl(client, SIOCOUTQ, &queued) == 0 && queued > 0;) {
                std::this_thread::yield();
            }
        }
    }

    void flood(int client) {
        const QByteArray bytes(4096, 'x');
        pollfd writing{client, POLLOUT, 0};
        while (!m_ending) {
            if (::poll(&writing, 1, 10) > 0 &&
                ::send(client, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN) {
                return; // the client went
            }
        }
    }

    QTemporaryDir m_folder;
    std::vector<Turn> m_turns;
    bool m_floods;
    std::chrono::milliseconds m_pause;
    int m_listener = -1;
    QString m_address;
    std::thread m_thread;
    std::atomic<bool> m_ending = false, m_heard = false;
};

// A daemon's reply to the call of `replySerial`, with one string as its body when `value` is set.
inline QByteArray replyMessage(quint32 replySerial, const std::optional<QByteArray>& value) {
    QByteArray message("l\x02\x01\x01", 4);
    const auto align = [&message](qsizetype to) {
        while (message.size() % to != 0) {
            message.append('\0');
        }
    };
    const auto word = [&message](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        message.append(bytes, 4);
    };
    QByteArray body;
    if (value) {
        char length[4];
        qToLittleEndian(quint32(value->size()), length);
        body = QByteArray(length, 4) + *value + '\0';
    }
    word(quint32(body.size()));
    word(7);
    const qsizetype fieldsLengthAt = message.size();
    word(0);
    const qsizetype fieldsStart = message.size();
    message.append("\x05\x01u\0", 4); // the serial replied to
    word(replySerial);
    align(8);
    message.append("\x07\x01s\0", 4); // the sender
    word(20);
    message.append("org.freedesktop.DBus", 21);
    if (value) {
        align(8);
        message.append("\x08\x01g\0", 4); // the body's signature
        message.append("\x01s\0", 3);
    }
    qToLittleEndian(quint32(message.size() - fieldsStart), message.data() + fieldsLengthAt);
    align(8);
    return message + body;
}

inline const QByteArray authenticated = QByteArrayLiteral("OK 0123456789abcdef0123456789abcdef\r\n");
inline const QByteArray helloReply = replyMessage(1, QByteArrayLiteral(":1.7"));

} // namespace tessarune::test
