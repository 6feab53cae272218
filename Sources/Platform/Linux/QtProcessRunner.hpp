#pragma once

#include "Platform/ProcessRunner.hpp"

#include <memory>

namespace tessarune {

class ProcessGroups;

// Runs programs with QProcess, awaited through QCoro. A run() program gets a session and process
// group of its own: what it starts goes with it when it overruns its time limit, when it ends
// (what it left behind), when this runner goes and when the application object goes.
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

private:
    std::shared_ptr<ProcessGroups> m_groups; // of the runs under way
};

} // namespace tessarune
