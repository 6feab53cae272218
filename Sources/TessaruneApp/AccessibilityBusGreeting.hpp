#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

namespace tessarune {

// The toolkit's own accessibility bridge joins the accessibility bus on the main thread with no time
// limit, at the first turn of the event loop: a stopped bus daemon, or a stopped launcher that hands
// out its address, would hold the program before its triggers are bound, and SIGTERM with it. So
// before the application object is made, every bus the bridge would join is greeted within a bound;
// when one does not answer, the bridge is pointed at an address where it fails at once, for this run.
namespace AccessibilityBusGreeting {

// Where the bridge looks for the accessibility bus.
struct Addresses {
    QString environment; // AT_SPI_BUS_ADDRESS: when set, the only bus the bridge joins
    QString session;     // the session bus, where the launcher hands out the bus's address
    QString display;     // the X root window's AT_SPI_BUS property
};

// What the bridge would wait on for good: a bus that does not answer in time, named for the log;
// none when every bus it would join answers or fails at once.
std::optional<QString> unanswered(const Addresses& addresses, QDeadlineTimer deadline, std::stop_token stop = {});

// The addresses of this process: its environment and, on an X display, the root window's property.
Addresses ofThisProcess();

// Points the bridge, once it is made, at an address where it fails at once, logging `why` once; the
// environment is given back as it was right after (at once when the application object is there).
void keepTheBridgeOff(const QString& why);

// Runs before the application object is made. Greets within `bound`; when a bus does not answer, the
// bridge stays off for this run (logged once) and the environment is given back as it was once the
// bridge is made, so that the programs started later see the user's own.
void beforeTheToolkit(std::chrono::milliseconds bound);

} // namespace AccessibilityBusGreeting

} // namespace tessarune
