#pragma once

#include "Platform/DesktopAppIndex.hpp"

#include <QStringList>

#include <vector>

namespace tessarune {

// The desktop entries of the XDG data folders ($XDG_DATA_HOME/applications first, then each of
// $XDG_DATA_DIRS/applications); an id found in an earlier folder hides the same id further on.
// Read on first use and again on reload().
class XdgDesktopAppIndex final : public DesktopAppIndex {
public:
    std::vector<DesktopEntry> entries() override;
    std::optional<DesktopEntry> entry(const QString& id) override;
    // Matches StartupWMClass against the window's class (then instance), then the entry id against
    // them, then the entries' programs against the process's executable (/proc/<pid>/exe).
    WindowApplication applicationOf(const WindowInfo& window) override;
    void reload() override;

    // The applications folders in the order of precedence, read from the environment.
    static QStringList applicationFolders();
    // The executable of a running process; absent when it cannot be read.
    static std::optional<QString> executableOfProcess(std::int32_t pid);

private:
    struct Indexed {
        DesktopEntry entry;
        QStringList programPaths; // Exec's and TryExec's programs, resolved and canonical
    };

    void ensureLoaded();

    bool m_loaded = false;
    std::vector<Indexed> m_entries; // by id
};

} // namespace tessarune
