#pragma once

#include "Platform/AppAliases.hpp"

#include <QString>

namespace tessarune {

// Asks the desktop's own tools which applications it opens web links and folders with:
// `xdg-settings get default-web-browser` and `xdg-mime query default inode/directory`. Blocks the
// calling thread for up to the time limit per tool: call it off the main thread. A tool that is
// missing, fails, gives no entry or runs past the limit leaves its answer absent, logged.
class XdgDefaultApplications {
public:
    static constexpr int timeLimitMs = 2000;

    struct Tools {
        QString xdgSettings; // empty: not installed
        QString xdgMime;
        // The tools found in PATH.
        static Tools found();
    };

    XdgDefaultApplications() = delete;

    static DesktopDefaults read(const Tools& tools, int limitMs = timeLimitMs);
};

} // namespace tessarune
