#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>
#include <stop_token>

namespace tessarune {

// Whether the bus daemon at an address answers a client in time. QtDBus connects to an address
// (authentication, then Hello) without any time limit, on the one thread that carries every D-Bus
// connection of the process: a peer that accepts the connection and never speaks (a stopped daemon)
// would hold that thread, every call of the process and its exit for good. An address is handed to
// QtDBus only once the daemon has answered here.
namespace DBusPeerProbe {

// Connects to the first unix-socket entry of `address`, authenticates as this user, says Hello and
// waits for the daemon's reply, until `deadline` passes or `stop` is asked for. True once the daemon
// has answered (a refusal counts: QtDBus then fails at once); false when it has not, and when the
// address names no unix socket.
bool answers(const QString& address, QDeadlineTimer deadline, std::stop_token stop = {});

// The socket the first "unix:" entry of a D-Bus address names, its value unescaped: the file of
// "path=", or "abstract=" as a name that starts with a NUL byte. None for other transports.
std::optional<QByteArray> socketName(const QString& address);

// The bytes of the bus's Hello call (serial 1), as a client sends it right after "BEGIN".
QByteArray helloMessage();

} // namespace DBusPeerProbe

} // namespace tessarune
