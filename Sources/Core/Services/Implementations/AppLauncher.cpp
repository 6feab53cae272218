/*
 * Resolves an identifier to a desktop entry, then either activates a window of the running
 * application or starts the entry's command as a detached process. launch() waits for the
 * application index before it looks anything up, and start() is reached only when no window
 * matched. Each failure on the way becomes an AppLauncherError.
 */
#include "Core/Services/Implementations/AppLauncher.hpp"

#include "Core/Services/Implementations/AppLauncherError.hpp"

#include "Utilities/MainThread.hpp"

#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

namespace tessarune {

namespace {

// Debian's alternative for the user's terminal; it takes the program to run after "-e".
const QString terminalEmulator = QStringLiteral("x-terminal-emulator");

} // namespace

AppLauncher::AppLauncher(std::shared_ptr<DesktopAppIndex> applications, std::shared_ptr<WindowSystem> windows,
                         std::shared_ptr<ProcessRunner> processes)
    : m_applications(std::move(applications))
    , m_windows(std::move(windows))
    , m_processes(std::move(processes)) {}

QCoro::Task<> AppLauncher::launch(QString bundleID) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    if (bundleID.isEmpty()) {
        throw AppLauncherError::appNotFound(bundleID);
    }
    // Right after start-up the desktop entries may still be being read.
    QFuture<void> loaded = m_applications->loaded();
    if (!loaded.isFinished()) {
        co_await loaded;
    }
    // The entry may be another application standing in for the one named (the desktop's browser).
    const std::optional<DesktopEntry> entry = m_applications->entry(bundleID);
    // Searched before a missing entry is reported, so an application without an entry can still be
    // brought forward by the identifier itself.
    if (const std::optional<WindowInfo> window = runningWindow(entry ? entry->id : bundleID)) {
        if (!m_windows->activate(window->id)) {
            throw AppLauncherError::launchFailed(
                bundleID, QStringLiteral("The window of the running application could not be brought forward."));
        }
        co_return;
    }
    if (!entry) {
        throw AppLauncherError::appNotFound(bundleID);
    }
    // Errors from here on name the entry's id, which can differ from the requested one when
    // another application stands in.
    start(*entry);
}

std::optional<WindowInfo> AppLauncher::runningWindow(const QString& appKey) {
    const std::vector<WindowInfo> windows = m_windows->clientWindows();
    // Walks from the back because the newest window is wanted and the list is taken to run from
    // oldest to newest.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (m_applications->appKeyOf(*window) == appKey) {
            return *window;
        }
    }
    return std::nullopt;
}

void AppLauncher::start(const DesktopEntry& entry) {
    const std::optional<DesktopCommand> command = entry.command();
    if (!command) {
        throw AppLauncherError::launchFailed(entry.id, QStringLiteral("The desktop entry has no command to start."));
    }
    // Looks a bare name up in PATH and gives an absolute path, or an empty string when nothing
    // executable is found.
    QString program = QStandardPaths::findExecutable(command->program);
    if (program.isEmpty()) {
        throw AppLauncherError::launchFailed(
            entry.id, QStringLiteral("The program \"%1\" was not found or is not executable.").arg(command->program));
    }
    QStringList arguments = command->arguments;
    if (entry.terminal) {
        const QString terminal = QStandardPaths::findExecutable(terminalEmulator);
        if (terminal.isEmpty()) {
            throw AppLauncherError::launchFailed(
                entry.id, QStringLiteral("No terminal emulator (%1) was found to run the program in.").arg(terminalEmulator));
        }
        // Prepending builds the list backwards: "/usr/bin/tool" with argument "a" becomes "-e
        // /usr/bin/tool a". `program` may be replaced by the terminal only after it has been put
        // into the list.
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("-e"));
        program = terminal;
    }

    // An empty string means the process was started; other text is the reason it was not.
    const QString failure = m_processes->startDetached(program, arguments, entry.workingDirectory);
    if (!failure.isEmpty()) {
        throw AppLauncherError::launchFailed(entry.id, failure);
    }
}

} // namespace tessarune
