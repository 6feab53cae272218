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
//
// Every wait here ends by the deadline or the stop, whatever the peer does: one that is silent, one
// that floods bytes without a line end, one that answers in pieces.
namespace DBusPeerProbe {

// How a daemon met the greeting.
enum class Greeting {
    answered,    // it authenticated this user and answered Hello
    unreachable, // nothing listens there, or it hung up: a client fails at once too
    silent,      // it took the connection and then did not answer in time, refused this user, or
                 // said what no daemon says: a client could wait there for good
};

// Connects to the first unix-socket entry of `address`, authenticates as this user, says Hello and
// waits for the daemon's reply, until `deadline` passes or `stop` is asked for. An address that names
// no unix socket is unreachable.
Greeting greet(const QString& address, QDeadlineTimer deadline, std::stop_token stop = {});

// True when greet() says answered: a refusal is no answer, since a client goes on to other ways of
// authenticating, which such a peer may never answer.
bool answers(const QString& address, QDeadlineTimer deadline, std::stop_token stop = {});

// A call without arguments whose reply is one string.
struct MethodCall {
    QByteArray destination;
    QByteArray path;
    QByteArray interface;
    QByteArray member;
};

// What a bus said to a call.
struct CallAnswer {
    Greeting bus = Greeting::silent; // how the daemon met the greeting
    bool replied = false;            // the reply (a value or an error) came in time
    std::optional<QString> value;    // the reply's string, when it was one
};

// Greets the daemon at `address` as greet() does, then makes `call` there and waits for its reply
// within the same deadline. It never starts a service that is not running: one that is not there
// replies with an error at once.
CallAnswer callForString(const QString& address, const MethodCall& call, QDeadlineTimer deadline,
                         std::stop_token stop = {});

// The socket the first "unix:" entry of a D-Bus address names, its value unescaped: the file of
// "path=", or "abstract=" as a name that starts with a NUL byte. None for other transports.
std::optional<QByteArray> socketName(const QString& address);

// The bytes of the bus's Hello call (serial 1), as a client sends it right after "BEGIN".
QByteArray helloMessage();

} // namespace DBusPeerProbe

} // namespace tessarune
