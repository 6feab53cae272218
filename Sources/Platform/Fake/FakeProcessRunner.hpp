#pragma once

#include "Platform/ProcessRunner.hpp"

#include <QMap>

#include <utility>
#include <vector>

namespace tessarune {

// Answers each run (a launcher's too) with the result recorded for its program and arguments; a run without one is
// "not started". Detached starts succeed unless a failure is recorded for the program. Every run and
// every detached start is recorded.
class FakeProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        std::chrono::milliseconds timeLimit;
        bool launcher = false; // made through runLauncher
        friend bool operator==(const Call&, const Call&) = default;
    };

    struct DetachedCall {
        QString program;
        QStringList arguments;
        QString workingDirectory;
        friend bool operator==(const DetachedCall&, const DetachedCall&) = default;
    };

    void respond(const QString& program, const QStringList& arguments, ProcessResult result);
    // A run that started and exited by itself with `exitCode`.
    static ProcessResult exited(int exitCode, QByteArray standardOutput = {}, QByteArray standardError = {});
    static ProcessResult timedOut();

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeLimit) override;
    QCoro::Task<ProcessResult> runLauncher(QString program, QStringList arguments,
                                           std::chrono::milliseconds timeLimit) override;
    QString startDetached(QString program, QStringList arguments, QString workingDirectory) override;

    std::vector<Call> calls;
    std::vector<DetachedCall> detachedCalls;
    // Why a detached start of the program fails; the start succeeds when there is none.
    QMap<QString, QString> detachedFailures;

private:
    QMap<std::pair<QString, QStringList>, ProcessResult> m_results;
};

} // namespace tessarune
