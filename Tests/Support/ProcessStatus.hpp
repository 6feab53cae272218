#pragma once

// What a process says of itself in /proc/<pid>/status.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace tessarune::test {

// The figure of `field` ("VmRSS", "VmHWM" ...) of the process `pid` (this one by default), in KiB;
// 0 when it cannot be read.
inline double processStatusKiB(const char* field, const QString& pid = QStringLiteral("self")) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed().split(' ').first().toDouble();
        }
    }
    return 0;
}

} // namespace tessarune::test
