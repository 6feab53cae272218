#pragma once

#include <QDBusConnection>

#include <chrono>

namespace tessarune::SessionBusJoin {

// QtDBus joins the session bus (authentication, then Hello) with no time limit, on the thread that
// carries every D-Bus connection of the process, the first time anything asks for it: a session bus
// that takes the connection and never answers would hold the program for good. So its daemon is
// greeted first, within a bound; when it does not answer, the process's session bus is made where
// joining fails at once (logged once), and every QDBusConnection::sessionBus() answers that at once
// for this run. Over TCP, where the greeting's authentication is refused, a daemon that refuses it is
// joined as before; one that says nothing is not.

// The address the bus library joins: the environment's, else the user's runtime folder's socket;
// empty when there is none.
QString address();

// Greets the session bus, once per process, before the application object is made: what is made
// with the application object then finds the outcome.
void greetBeforeTheToolkit(std::chrono::milliseconds bound);

// Whether the session bus was greeted and did not answer: it stays unjoined for this run.
bool unjoined();

// The process's session bus, greeted within `bound` unless that was done already.
QDBusConnection within(std::chrono::milliseconds bound);

} // namespace tessarune::SessionBusJoin
