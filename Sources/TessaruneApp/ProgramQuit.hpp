#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace tessarune {

class ApplicationRoot;
class Logger;
class TessaruneShell;

// The program's way out, in one place and in this order:
//   1. asked (Ctrl+Q or a signal) - the inputs stop: the triggers' grabs are given back and an open
//      ring closes, the reopen channel closes, start-up's later steps learn that the program ends;
//   2. every shown window closes and the event loop ends;
//   3. after the loop (however it ended): the Settings window goes (its editors hand over what they
//      hold), the edits under way settle in a loop of their own, bounded;
//   4. the shell goes, then the root: its stores close and the keep-awake child ends.
// Each step is one line under the "quit" log category, so a quit that does not end says where it
// waits. Main thread only; one per program, made once the shell is.
class ProgramQuit {
public:
    // The owners of the shell and the root, which `finish()` empties.
    ProgramQuit(std::unique_ptr<ApplicationRoot>& root, std::unique_ptr<TessaruneShell>& shell);

    static const Logger& log();

    // Steps 1 and 2, `reason` being the quit's first line. Every shown window is closed as a quit
    // closes them (owned windows before their owners, and a focused field commits what it shows),
    // but none can refuse it: a sheet answers its close by cancelling itself and would otherwise keep
    // the program running. Asked again while it is under way, it only says so: the edits keep their
    // time to settle.
    void request(const QString& reason);
    bool requested() const { return m_requested; }

    // Steps 3 and 4, after the event loop has ended with `status`. The edits get `settleLimit`.
    void finish(int status, std::chrono::milliseconds settleLimit);

private:
    void stopInputs();

    std::unique_ptr<ApplicationRoot>& m_root;
    std::unique_ptr<TessaruneShell>& m_shell;
    bool m_requested = false;
    bool m_inputsStopped = false;
};

} // namespace tessarune
