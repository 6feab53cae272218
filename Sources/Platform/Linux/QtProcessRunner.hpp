#pragma once

#include "Platform/ProcessRunner.hpp"

namespace tessarune {

// Runs programs with QProcess, awaited through QCoro.
class QtProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeLimit) override;
    QCoro::Task<ProcessResult> runLauncher(QString program, QStringList arguments,
                                           std::chrono::milliseconds timeLimit) override;
    QString startDetached(QString program, QStringList arguments, QString workingDirectory) override;
    // Defined in QtHeldProcess.cpp.
    QCoro::Task<HeldStart> startHeld(QString program, QStringList arguments) override;
};

} // namespace tessarune
