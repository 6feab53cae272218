#include "Utilities/AppPaths.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

namespace tessarune {

namespace {

QString xdgBase(const char* variable, const char* fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return value;
    }
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
}

} // namespace

QString AppPaths::dataDir() {
    return xdgBase("XDG_DATA_HOME", ".local/share") + QLatin1Char('/') + QLatin1String(programFolder);
}

QString AppPaths::configDir() {
    return xdgBase("XDG_CONFIG_HOME", ".config") + QLatin1Char('/') + QLatin1String(programFolder);
}

QString AppPaths::stateDir() {
    return xdgBase("XDG_STATE_HOME", ".local/state") + QLatin1Char('/') + QLatin1String(programFolder);
}

QString AppPaths::privateTempDir() {
    // One fresh folder per process: mkdtemp makes it 0700 and never follows a planted name.
    static const QString path = [] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QByteArray pattern = QFile::encodeName(base + QStringLiteral("/Tessarune-XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr) {
            return QString();
        }
        return QFile::decodeName(pattern);
    }();
    return path;
}

bool AppPaths::ensureDir(const QString& path) {
    return QDir().mkpath(path);
}

} // namespace tessarune
