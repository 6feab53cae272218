#pragma once

#include "Platform/HeldProcess.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tessarune {

// What became of one run of a program.
struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    bool normalExit = false; // false after a crash or a kill
    bool timedOut = false;
    QByteArray standardOutput;
    QByteArray standardError;
    // Ended by the application's quit before it had its answer.
    bool cancelled = false;

    // Started, ended by itself in time, and exited with status 0.
    bool succeeded() const { return started && !timedOut && normalExit && exitCode == 0; }

    friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

// Runs a program directly, never through a shell: an absolute path and an argument list, stdin from
// the null device, output read asynchronously, killed when the time limit passes.
// Called on the main thread; runs resume there.
class ProcessRunner {
public:
    // How much of each output stream a run keeps; the rest is read and dropped.
    static constexpr qsizetype outputCap = 64 * 1024;

    virtual ~ProcessRunner() = default;

    // A program that is not an absolute path is not started. Each output stream is kept up to
    // outputCap.
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                           std::chrono::milliseconds timeLimit) = 0;

    // Runs a launcher (a program that starts others which outlive it, such as xdg-open) and waits
    // for its own exit status only. It gets no pipes: its standard output is the null device and its
    // standard error a private temporary file, of which the start (up to outputCap) is kept in
    // standardError; what the programs it started write later goes nowhere that can break them.
    virtual QCoro::Task<ProcessResult> runLauncher(QString program, QStringList arguments,
                                                   std::chrono::milliseconds timeLimit) = 0;

    // Starts a program that lives on by itself (nobody waits for it or reads its output) in
    // `workingDirectory` (empty: this process's own), its standard streams on the null device. Returns an empty text when it started, else why
    // it did not. A program that is not an absolute path is not started.
    virtual QString startDetached(QString program, QStringList arguments, QString workingDirectory) = 0;

    // Starts a program that runs until its HeldProcess ends it, is dropped, or this program exits
    // (it is then sent SIGTERM). Resumes once it has started or failed to. A program that is not an
    // absolute path is not started. Runners that cannot hold a process answer with a failure.
    virtual QCoro::Task<HeldStart> startHeld(QString program, QStringList arguments);

    // The absolute path of the executable `name` in PATH; empty when there is none. A name with a
    // slash is refused (empty), so that only PATH decides which program runs.
    static QString findProgram(const QString& name);
};

} // namespace tessarune
