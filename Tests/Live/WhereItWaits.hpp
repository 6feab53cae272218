#pragma once

#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace tessarune::live {

// Where a process that should have answered by now waits, for a failed test to say: what it runs
// (a child that never reached exec still runs the test binary), each thread's state and kernel wait,
// the processes it started, and its threads' stacks as gdb reads them when gdb is installed.
inline QString whereProcessWaits(qint64 pid) {
    if (pid <= 0) {
        return QStringLiteral("no process was started\n");
    }
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    const QByteArray stat = test::readFile(proc + QStringLiteral("/stat"));
    if (stat.isEmpty()) {
        return QStringLiteral("process %1 is gone\n").arg(pid);
    }
    QString text = QStringLiteral("process %1 runs %2: %3\n")
                       .arg(pid)
                       .arg(QFile::symLinkTarget(proc + QStringLiteral("/exe")),
                            QString::fromUtf8(test::readFile(proc + QStringLiteral("/cmdline")).replace('\0', ' ')));
    const auto stateOf = [](const QByteArray& line) { return QString::fromUtf8(line.mid(line.lastIndexOf(')') + 2, 1)); };
    for (const QString& task : QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = proc + QStringLiteral("/task/") + task;
        text += QStringLiteral("  thread %1 %2 state %3 waits in %4\n")
                    .arg(task, QString::fromUtf8(test::readFile(folder + QStringLiteral("/comm")).trimmed()),
                         stateOf(test::readFile(folder + QStringLiteral("/stat"))),
                         QString::fromUtf8(test::readFile(folder + QStringLiteral("/wchan"))));
    }
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray line = test::readFile(QStringLiteral("/proc/") + name + QStringLiteral("/stat"));
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' '); // state, parent, ...
        if (fields.size() > 1 && fields[1].toLongLong() == pid) {
            text += QStringLiteral("  started %1 (state %2): %3\n")
                        .arg(name, QString::fromUtf8(fields[0]),
                             QString::fromUtf8(test::readFile(QStringLiteral("/proc/") + name + QStringLiteral("/cmdline"))
                                                   .replace('\0', ' ')));
        }
    }
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty()) {
        return text + QStringLiteral("(no gdb installed for the threads' stacks)\n");
    }
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(gdb, {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-nx"),
                       QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40")});
    // Reading a sanitizer build's symbols takes a while on a loaded machine; a stuck gdb is ended.
    if (!reader.waitForFinished(90000)) {
        reader.kill();
        reader.waitForFinished(3000);
    }
    // Only the threads and their frames, each cut short: gdb's own chatter and the full names of
    // template frames say nothing more of where the process waits.
    for (const QByteArray& line : reader.readAll().split('\n')) {
        if (line.startsWith("Thread ") || line.startsWith('#')) {
            text += QString::fromUtf8(line.left(200)) + u'\n';
        }
    }
    return text;
}

// Writes where the process `pid` waits into the test's output and into an artifact file named after
// `what` and the pid; a wait that timed out calls it before the test fails on it.
inline void reportWhereProcessWaits(qint64 pid, const QString& what) {
    const QString text = QStringLiteral("%1; where the program waits:\n").arg(what) + whereProcessWaits(pid);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    QFile file(test::artifactsDir() + QStringLiteral("/program-%1-waits.txt").arg(pid));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(bytes);
    }
}

// Runs the event loop until `condition` holds; when it does not within the time, says where the
// still running `process` waits, or how it ended (`what` names what was waited for), and answers false.
inline bool waitOrReport(QProcess& process, const QString& what, const std::function<bool()>& condition,
                         int timeoutMs = 60000) {
    if (test::spinUntil(condition, timeoutMs)) {
        return true;
    }
    const QString waited = QStringLiteral("waited %1 ms for %2").arg(timeoutMs).arg(what);
    if (process.state() != QProcess::NotRunning) {
        reportWhereProcessWaits(process.processId(), waited);
    } else {
        // A program that is gone says nothing more in its log: how it ended is all there is.
        const QString ended = process.error() == QProcess::FailedToStart
                                  ? QStringLiteral("it was never started: %1").arg(process.errorString())
                              : process.exitStatus() == QProcess::CrashExit
                                  ? QStringLiteral("it was ended by a signal (number %1)").arg(process.exitCode())
                                  : QStringLiteral("it ended with status %1").arg(process.exitCode());
        const QByteArray line = (waited + QStringLiteral("; ") + ended + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    return false;
}

} // namespace tessarune::live
