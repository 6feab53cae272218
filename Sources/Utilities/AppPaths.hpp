#pragma once

#include <QString>

namespace tessarune {

// The program's folders, following the XDG base directories. Each call reads the environment, so
// tests can point them at temporary folders.
class AppPaths {
public:
    static constexpr const char* programFolder = "Tessarune";

    // $XDG_DATA_HOME/Tessarune: stores, library and settings files, imported icons.
    static QString dataDir();
    // $XDG_CONFIG_HOME/Tessarune: user-defaults suites.
    static QString configDir();
    // $XDG_STATE_HOME/Tessarune: log files.
    static QString stateDir();

    // Creates the folder (and parents) when missing, each new one user-only (0700); false when it
    // cannot be made.
    static bool ensureDir(const QString& path);
};

} // namespace tessarune
