#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

namespace tessarune::test {

// The names of this process's threads as the system shows them (at most 15 bytes each).
inline QStringList threadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) {
            names << QString::fromUtf8(comm.readAll()).trimmed();
        }
    }
    return names;
}

} // namespace tessarune::test
