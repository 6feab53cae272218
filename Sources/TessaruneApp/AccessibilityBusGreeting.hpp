#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

struct xcb_connection_t;

namespace tessarune {

// The toolkit's own accessibility bridge joins the accessibility bus on the main thread with no time
// limit, and then waits up to 25 s for each of two calls to the bus's registry, which the bus starts
// first when it is not running: a stopped bus daemon, a stopped launcher that hands out its address,
// or a registry that is hung or cannot start, would hold the program before its triggers are bound,
// and SIGTERM with it. So before the application object is made, every bus the bridge would join is
// greeted (and its registry called, started as the bridge's call would start it) within a bound of
// its own, its entries tried as the bus library tries them. When one does not answer, the bridge is
// pointed at an address where it fails at once, for this run; when the environment's bus answers,
// the bridge is handed only the entry of its address that answered, so that it never tries what was
// not greeted.
namespace AccessibilityBusGreeting {

// Where the bridge looks for the accessibility bus.
struct Addresses {
    QString environment; // AT_SPI_BUS_ADDRESS: when set, the only bus the bridge joins
    QString session;     // the session bus, where the launcher hands out the bus's address
    QString display;     // the X root window's AT_SPI_BUS property
};

// What the bridge is to be given.
struct Verdict {
    // What would hold the bridge, said for the log: it stays off for this run.
    std::optional<QString> unanswered;
    // The one address the bridge is handed in place of the environment's.
    std::optional<QString> handOver;
};

// Greets each bus the bridge would join, each within `bound`.
Verdict greet(const Addresses& addresses, std::chrono::milliseconds bound, std::stop_token stop = {});

// The addresses of this process: its environment and, on an X display, the root window's property.
Addresses ofThisProcess();

// The display's AT_SPI_BUS property, typed STRING or UTF8_STRING; empty when it is not there or is
// typed otherwise.
QString displayAddress(xcb_connection_t* x);

// Points the bridge, once it is made, at an address where it fails at once, logging `why` once; the
// environment is given back as it was right after (at once when the application object is there).
void keepTheBridgeOff(const QString& why);

// Has the bridge, once it is made, join `address` alone; the environment is given back as above.
void handTheBridge(const QString& address);

// Runs before the application object is made. Greets each bus within `bound`; when one does not
// answer, the bridge stays off for this run (logged once). Either way the environment is given back as
// it was once the bridge is made, so that the programs started later see the user's own.
void beforeTheToolkit(std::chrono::milliseconds bound);

} // namespace AccessibilityBusGreeting

} // namespace tessarune
