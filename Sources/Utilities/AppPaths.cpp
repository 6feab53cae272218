/*
 * Builds the program's folder paths from the XDG variables or the home folder, and makes folders
 * on request. Asking for a path creates nothing, so ensureDir has to come before the first write.
 */
#include "Utilities/AppPaths.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace tessarune {

namespace {

QString xdgBase(const char* variable, const char* fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    // An unset, empty or relative value gives way to the home folder.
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

bool AppPaths::ensureDir(const QString& path) {
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir()) {
        return true;
    }
    // Made one level at a time, each user-only: the folders hold the user's menus and snippets.
    qsizetype next = 1;
    // For /a/b, the slash at 2 gives /a, then no further slash gives /a/b and ends the loop.
    while (next > 0) {
        next = absolute.indexOf(QLatin1Char('/'), next + 1);
        const QString level = next < 0 ? absolute : absolute.left(next);
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // EEXIST also comes from a plain file of that name, so the end result is checked.
    return QFileInfo(absolute).isDir();
}

} // namespace tessarune
