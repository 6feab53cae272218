#pragma once

#include "TessaruneApp/ExitSupervisor.hpp"

#include <QString>

#include <chrono>
#include <memory>

namespace tessarune {

class ApplicationRoot;
class Logger;
class TessaruneShell;

// The program's way out, in one place and in this order, whatever ends the program (Ctrl+Q, a
// signal, a relaunch, a self-test, a start-up that failed, the display lost):
//   1. asked - the inputs stop: the triggers' grabs are given back and an open ring closes, the
//      reopen channel closes, start-up's later steps learn that the program ends;
//   2. every shown window closes and the event loop ends;
//   3. after the loop: the supervisor's bound starts; the desktop tools' runs under way end; the Settings
//      window goes (its editors hand over what they hold); the edits under way settle in a loop of
//      their own, bounded, and every write that failed since its store's last good one is named;
//   4. the shell goes, then the root: the keep-awake child ends, every store it made finishes what
//      was handed over to it and its thread ends, and the stores close; a picture decode that does
//      not stop within a second is left behind, and the exit handlers are then not run.
// Each step is one line under the "quit" log category, so a quit that does not end says where it
// waits, and the supervisor ends one that outlasts its bound, naming the last step. Main thread only;
// one per program, made once the shell is.
class ProgramQuit {
public:
    struct Bounds {
        // From the loop's end to the process's: past it the supervisor ends the process.
        std::chrono::milliseconds wayOut = ExitSupervisor::limits.wayOut;
        ExitSupervisor::Overrun overrun; // none: the process ends
    };

    // The owners of the shell and the root, which `finish()` empties. The quit ends the desktop
    // tools' runs itself, after the inputs have stopped, instead of the toolkit's aboutToQuit.
    ProgramQuit(std::unique_ptr<ApplicationRoot>& root, std::unique_ptr<TessaruneShell>& shell, Bounds bounds);
    ProgramQuit(std::unique_ptr<ApplicationRoot>& root, std::unique_ptr<TessaruneShell>& shell);
    ~ProgramQuit();
    ProgramQuit(const ProgramQuit&) = delete;
    ProgramQuit& operator=(const ProgramQuit&) = delete;

    static const Logger& log();

    // Steps 1 and 2, `reason` being the quit's first line and `status` the program's exit status.
    // Every shown window is closed as a quit closes them (owned windows before their owners, and a
    // focused field commits what it shows), but none can refuse it: a sheet answers its close by
    // cancelling itself and would otherwise keep the program running. Asked again while it is under
    // way, or once the loop has ended, it only says so: the edits keep their time to settle.
    void request(const QString& reason, int status = 0);
    bool requested() const { return m_requested; }

    // Steps 3 and 4, after the event loop has ended with `status`. The edits get `settleLimit`.
    void finish(int status, std::chrono::milliseconds settleLimit);

private:
    void stopInputs();
    // Logs a step and tells the supervisor it was reached.
    void step(const QString& line);

    std::unique_ptr<ApplicationRoot>& m_root;
    std::unique_ptr<TessaruneShell>& m_shell;
    Bounds m_bounds;
    ExitSupervisor& m_watchdog = ExitSupervisor::shared(); // bounds the way out
    bool m_requested = false;
    bool m_inputsStopped = false;
    bool m_loopEnded = false;
    bool m_finished = false;
};

} // namespace tessarune
