#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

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
    unchecked,   // a client would first try an entry that is not tried here (a command to run, an
                 // X11 autolaunch, a nonce file, a host name to look up): it could wait there too
};

// One entry of an address that a client tries, in the order it tries them.
struct Attempt {
    // The entry in a form that names its socket alone ("unix:path=...", "unix:abstract=...",
    // "tcp:host=<address>,port=<n>,family=ipv4|ipv6"); an entry not tried here as it is written.
    QString entry;
    bool tried = true;
};

// The entries of `address` as the bus library tries them: in order, those that fail at once left
// out (a key it does not know of, a transport it does not have, "tmpdir=", which only a server
// takes), none at all when the address does not parse. "localhost" stands for the loopback
// addresses; a connection by TCP is refused the EXTERNAL authentication, so no daemon answers there.
std::vector<Attempt> attempts(const QString& address);

// `value` as it stands in an address: every byte but the plain ones as %XX.
QString escapedValue(const QByteArray& value);

// Where a client of an address lands: the first entry it connects to, and how the daemon there met it.
struct Reached {
    Greeting greeting = Greeting::unreachable;
    QString entry; // that entry as attempts() names it; empty when none was connected to
    // It answered the authentication as this user with a refusal: a daemon is there and speaking
    // (over TCP every daemon refuses it, and a client goes on to authenticate by a cookie).
    bool refused = false;
};

// Tries the entries of `address` as a client does, without ever running a command, until one takes
// the connection; then authenticates as this user, says Hello and waits for the daemon's reply, until
// `deadline` passes or `stop` is asked for.
Reached reach(const QString& address, QDeadlineTimer deadline, std::stop_token stop = {});

// How the daemon a client of `address` lands at meets the greeting (reach()).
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
    // Whether the bus may start the destination when it is not running, as it does for a client
    // that does not say otherwise: the reply then waits for that start.
    bool startsDestination = false;
};

// What a bus said to a call.
struct CallAnswer {
    Greeting bus = Greeting::silent; // how the daemon met the greeting
    QString entry;                   // the entry of the address it was reached at (reach())
    bool replied = false;            // the reply (a value or an error) came in time
    std::optional<QString> value;    // the reply's string, when it was one
};

// Greets the daemon at `address` as greet() does, then makes `call` there and waits for its reply
// within the same deadline. A service that is not running is started only when the call says so;
// otherwise one that is not there replies with an error at once.
CallAnswer callForString(const QString& address, const MethodCall& call, QDeadlineTimer deadline,
                         std::stop_token stop = {});

// The bytes of the bus's Hello call (serial 1), as a client sends it right after "BEGIN".
QByteArray helloMessage();

} // namespace DBusPeerProbe

} // namespace tessarune
