#pragma once

#include "Platform/AppAliases.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tessarune {

class ProcessRunner;

// Asks the desktop's own tools which applications it opens web links and folders with:
// `xdg-settings get default-web-browser` and `xdg-mime query default inode/directory`, both at once
// through a process runner, each within the time limit. A tool that is missing, fails, gives no
// entry or runs past the limit leaves its answer absent, logged. Main thread only.
class XdgDefaultApplications {
public:
    static constexpr std::chrono::milliseconds timeLimit{2000};

    struct Tools {
        QString xdgSettings; // empty: not installed
        QString xdgMime;
        // The tools found in PATH.
        static Tools found();
    };

    XdgDefaultApplications() = delete;

    // The runner is used only before the first suspension: it may go while the tools run (its
    // going ends them, and their answers are absent then).
    static QCoro::Task<DesktopDefaults> read(ProcessRunner& runner, Tools tools,
                                             std::chrono::milliseconds limit = timeLimit);
};

} // namespace tessarune
