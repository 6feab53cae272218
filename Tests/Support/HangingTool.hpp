#pragma once

#include "Support/FakeTool.hpp"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace tessarune::test {

// What /proc tells of a process; absent once it is gone. A zombie counts as gone: it runs nothing
// and only waits for its parent (or init) to reap it.
struct ProcessStat {
    qint64 group = 0;
    qint64 session = 0;
};

inline std::optional<ProcessStat> liveProcessStat(qint64 pid) {
    const QByteArray line = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name, in parentheses, may hold spaces and parentheses itself: the fields follow the last ')'.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' '); // state, parent, group, session
    if (fields.size() < 4 || fields[0] == "Z" || fields[0] == "X") {
        return std::nullopt;
    }
    return ProcessStat{fields[2].toLongLong(), fields[3].toLongLong()};
}

// The live processes that `wanted` accepts.
inline QList<qint64> liveProcessesWhere(const std::function<bool(qint64 pid, const ProcessStat& stat)>& wanted) {
    QList<qint64> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number) {
            if (const std::optional<ProcessStat> stat = liveProcessStat(pid); stat && wanted(pid, *stat)) {
                found.append(pid);
            }
        }
    }
    return found;
}

// The live processes whose process group is `group`.
inline QList<qint64> liveProcessesOfGroup(qint64 group) {
    return liveProcessesWhere([group](qint64, const ProcessStat& stat) { return stat.group == group; });
}

// The live processes that carry `argument` on their command line.
inline QList<qint64> liveProcessesWithArgument(const QByteArray& argument) {
    return liveProcessesWhere([&argument](qint64 pid, const ProcessStat&) {
        return readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').contains(argument);
    });
}

// A stand-in for a desktop tool that never answers: it starts a child that blocks reading a FIFO
// nobody writes to, notes its own pid and the child's, and waits for the child. What is left of it
// when it goes is killed, so that a failing test leaves nothing running.
class HangingTool {
public:
    // Makes the tool at `path` (its folder is made too).
    explicit HangingTool(const QString& path)
        : m_path(path)
        , m_pids(path + QStringLiteral(".pids"))
        , m_fifo(path + QStringLiteral(".fifo")) {
        QDir().mkpath(QDir::cleanPath(path + QStringLiteral("/..")));
        ::mkfifo(QFile::encodeName(m_fifo).constData(), 0600);
        writeScript(m_path, "grep -q never '" + QFile::encodeName(m_fifo) + "' &\n"
                            "printf '%s %s\\n' \"$$\" \"$!\" > '" + QFile::encodeName(m_pids) + ".part'\n"
                            "mv '" + QFile::encodeName(m_pids) + ".part' '" + QFile::encodeName(m_pids) + "'\n"
                            "wait\n");
    }
    ~HangingTool() {
        for (const qint64 pid : pids()) {
            // Only while the pid is still one of ours (both name the tool's path on their command line).
            if (readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(QFile::encodeName(m_path))) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    }
    HangingTool(const HangingTool&) = delete;
    HangingTool& operator=(const HangingTool&) = delete;

    const QString& path() const { return m_path; }
    // Its own pid and its child's, once it has started them.
    QList<qint64> pids() const {
        QList<qint64> result;
        for (const QByteArray& field : readFile(m_pids).simplified().split(' ')) {
            if (field.toLongLong() > 0) {
                result.append(field.toLongLong());
            }
        }
        return result;
    }
    bool started() const { return pids().size() == 2; }
    // Neither it, nor its child, nor anything else of its process group runs any more.
    bool allGone() const {
        const QList<qint64> ours = pids();
        for (const qint64 pid : ours) {
            if (liveProcessStat(pid)) {
                return false;
            }
        }
        return ours.isEmpty() || liveProcessesOfGroup(ours.front()).isEmpty();
    }

private:
    QString m_path;
    QString m_pids;
    QString m_fifo;
};

} // namespace tessarune::test
