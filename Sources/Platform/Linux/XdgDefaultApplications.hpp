#pragma once

#include "Platform/AppAliases.hpp"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

// Which applications the desktop opens web links and folders with, read in-process in the order the
// desktops' own tools read them: the mimeapps.list files of the config folders, then of the data
// folders' applications folders (in each folder the desktop-specific ones first), then each
// applications folder's cache of desktop entries (mimeinfo.cache). No tool is started, so the answer
// is the same at every start whatever the machine's load.
class XdgDefaultApplications {
public:
    static constexpr const char* webBrowserType = "x-scheme-handler/http";
    static constexpr const char* fileManagerType = "inode/directory";

    // The files to read, by folder, in order of precedence.
    struct Folder {
        QStringList lists;       // mimeapps.list files, the desktop-specific ones first
        QString cache;           // mimeinfo.cache, or empty for a config folder
        bool operator==(const Folder&) const = default;
    };
    using Sources = std::vector<Folder>;

    XdgDefaultApplications() = delete;

    // The files named by the environment: $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the applications
    // folders of $XDG_DATA_HOME and $XDG_DATA_DIRS; $XDG_CURRENT_DESKTOP names the desktop-specific ones.
    static Sources sourcesFromEnvironment();

    // Reads the files (any thread; only regular files are read). `installed` tells whether an id names
    // an installed desktop entry: a default that is not installed gives way to the next one. Missing
    // or unreadable files count as empty.
    static DesktopDefaults read(const Sources& sources, const std::function<bool(const QString&)>& installed);
    // The default application of one type.
    static std::optional<QString> defaultFor(const Sources& sources, const QString& mimeType,
                                             const std::function<bool(const QString&)>& installed);
};

} // namespace tessarune
