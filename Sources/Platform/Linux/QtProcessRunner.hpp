#pragma once

#include "Platform/ProcessRunner.hpp"

#include <memory>

namespace tessarune {

class ProcessGroups;

// Runs programs with QProcess, awaited through QCoro. A run() program leads a session and process
// group of its own: while it runs, the group is killed whole when the program overruns its time
// limit, when this runner goes and when the application object goes. What it leaves behind after
// ending by itself lives on, as a launcher's programs do.
class QtProcessRunner final : public ProcessRunner {
public:
    QtProcessRunner();
    ~QtProcessRunner() override;
    QtProcessRunner(const QtProcessRunner&) = delete;
    QtProcessRunner& operator=(const QtProcessRunner&) = delete;

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeLimit) override;
    QCoro::Task<ProcessResult> runLauncher(QString program, QStringList arguments,
                                           std::chrono::milliseconds timeLimit) override;
    QString startDetached(QString program, QStringList arguments, QString workingDirectory) override;
    // Defined in QtHeldProcess.cpp.
    QCoro::Task<HeldStart> startHeld(QString program, QStringList arguments) override;

    // The application's aboutToQuit ends every run under way. A program whose quit takes that step
    // itself, at its own place, takes the runs into it (and gives them back when that quit goes).
    static void takeRunsIntoTheProgramsQuit(bool taken);
    // The quit's step: ends every run under way (waiting at most ten seconds), each awaiting
    // coroutine resumed with a cancelled result, and starts none from then on; answers how many
    // there were.
    static int endRunsForTheProgramsQuit();

private:
    std::shared_ptr<ProcessGroups> m_groups; // of the runs under way
};

} // namespace tessarune
