#pragma once

// What the benchmarks read of a process from outside: its resident memory, and the environment that
// starts the program on folders of its own.
#include "Support/ProcessStatus.hpp"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <utility>
#include <vector>

namespace tessarune::bench {

// The resident set of a process (this one by default), in KiB; 0 when it cannot be read.
inline double residentKiB(const QString& pid = QStringLiteral("self")) {
    return test::processStatusKiB("VmRSS", pid);
}

// This process's environment with every XDG base folder made afresh under `home`, and the program's
// log left on.
inline QProcessEnvironment environmentIn(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = home + u'/' + QString::fromLatin1(name);
        QDir().mkpath(dir);
        environment.insert(QString::fromLatin1(name), dir);
    }
    environment.remove(QStringLiteral("TESSARUNE_QUIET_LOG"));
    return environment;
}

// Runs `body` with the XDG folders of `environment` as this process's own, so that the stores it
// writes are the program's.
template <class Body>
void withFoldersOf(const QProcessEnvironment& environment, Body body) {
    std::vector<std::pair<const char*, QByteArray>> own;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        own.emplace_back(name, qgetenv(name));
        qputenv(name, environment.value(QString::fromLatin1(name)).toLocal8Bit());
    }
    body();
    for (const auto& [name, value] : own) {
        qputenv(name, value);
    }
}

} // namespace tessarune::bench
