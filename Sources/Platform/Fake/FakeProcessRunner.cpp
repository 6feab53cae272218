/*
 * Runs no process: each run is logged and then answered from a table keyed by the program and its
 * exact argument list, so a test calls respond() before the code it exercises.
 */
#include "Platform/Fake/FakeProcessRunner.hpp"

namespace tessarune {

void FakeProcessRunner::respond(const QString& program, const QStringList& arguments, ProcessResult result) {
    // A second answer for the same program and arguments replaces the first.
    m_results.insert({program, arguments}, std::move(result));
}

ProcessResult FakeProcessRunner::exited(int exitCode, QByteArray standardOutput, QByteArray standardError) {
    ProcessResult result;
    result.started = true;
    result.normalExit = true;
    result.exitCode = exitCode;
    result.standardOutput = std::move(standardOutput);
    result.standardError = std::move(standardError);
    return result;
}

ProcessResult FakeProcessRunner::timedOut() {
    ProcessResult result;
    result.started = true;
    result.timedOut = true;
    return result;
}

QCoro::Task<ProcessResult> FakeProcessRunner::run(QString program, QStringList arguments,
                                                  std::chrono::milliseconds timeLimit) {
    calls.push_back({program, arguments, timeLimit});
    // The lookup leaves the entry in place, so repeated runs get the same answer; the time limit
    // is logged but has no effect on it.
    ProcessResult result = m_results.value({program, arguments});
    co_return result;
}

QCoro::Task<ProcessResult> FakeProcessRunner::runLauncher(QString program, QStringList arguments,
                                                          std::chrono::milliseconds timeLimit) {
    calls.push_back({program, arguments, timeLimit, true});
    ProcessResult result = m_results.value({program, arguments});
    co_return result;
}

QString FakeProcessRunner::startDetached(QString program, QStringList arguments, QString workingDirectory) {
    detachedCalls.push_back({program, arguments, workingDirectory});
    // A program without an entry yields a null QString, which stands for success.
    return detachedFailures.value(program);
}

} // namespace tessarune
