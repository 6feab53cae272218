#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace tessarune {

// The way out of the process, in one place. Every end goes through it: the quit's own (ProgramQuit),
// and four that cannot wait for the quit: a quit signal the event loop does not take (its main
// thread held; ended as the signal's default action would), a quit signal heard once too often (the
// same, at once), a way out that outlasts its bound (status 1), and an exit() while the program runs
// (the toolkit's; status 1, or the quit's status once a way out has left work behind). One thread
// watches one state against one table of limits. Three of the four first wait up to `logFlush` for
// the queued log lines (the once-too-often signal does not: its user will not wait); then each leaves
// through one async-signal-safe exit that never waits on a write (the once-too-often signal's line
// is tried once on standard error, without blocking).
//
// States, in order: starting (the handlers are in, the loop has not begun); the loop runs; the way
// out (the loop has ended, the quit's last steps run under their bound); ended (the process leaves by
// returning from main). A test may run the way out again after its end.
class ExitSupervisor {
public:
    struct Limits {
        // A quit signal still unread by the event loop after this: the main thread is held, and the
        // signal ends the process as its default action would.
        std::chrono::milliseconds signalUntaken;
        // From the event loop's end to the quit's: past it the process ends with status 1, the last
        // step reached said.
        std::chrono::milliseconds wayOut;
        // How long the queued log lines are waited for as the process ends.
        std::chrono::milliseconds logFlush;
        // The quit signal that ends the process at once, as its default action would.
        int endAtOnceAfter;
    };
    // Longer than any turn of a loop that is not held, on a loaded machine too; the way out holds the
    // edits' settle (10 s) and the stores' close after it.
    static constexpr Limits limits{std::chrono::seconds(10), std::chrono::seconds(30), std::chrono::seconds(1), 3};

    // Told the last step reached instead of ending the process (tests).
    using Overrun = std::function<void(const QString& lastStep)>;

    static ExitSupervisor& shared();

    // SIGTERM, SIGINT and SIGHUP (the terminal it was started from closed; left ignored when it was
    // ignored at the start): the handler writes the signal's number into a socket and returns, the
    // event loop reads it from the socket answered here (-1 when none could be made). A number not
    // read within `untaken` while the loop runs ends the process. Stopped, the signals have their
    // default action again and the count starts anew.
    int watchQuitSignals(std::chrono::milliseconds untaken = limits.signalUntaken);
    void stopWatchingQuitSignals();

    // The event loop begins: from here until the end, an exit() ends the process at once with status 1
    // instead of running the exit handlers and static destructors under the threads still at work.
    // Exit handlers run newest first, so the guard is registered again each time; call again once
    // the toolkit has set up more (the display lost).
    void loopBegins();
    void guardExitAgain();

    // The loop has ended: the way out runs under `wayOut`. Without `overrun` one that outlasts it ends
    // the process with status 1.
    void loopEnded(std::chrono::milliseconds wayOut = limits.wayOut, Overrun overrun = {});
    // The step the quit has reached, said if the way out outlasts its bound.
    void reached(const QString& step);
    // The way out is done: no bound, no guard.
    void ended();
    // The way out is done but left a thread at work (a picture decode that did not stop): no bound,
    // and the guard stays, so that the exit() main's return makes ends the process at once with
    // `status` (after the log's flush) instead of running the exit handlers under that thread.
    void endedLeavingWorkBehind(int status);

private:
    ExitSupervisor();
};

} // namespace tessarune
