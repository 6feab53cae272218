#pragma once

#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"

#include <chrono>
#include <memory>

namespace tessarune {

class ClipboardAccess;
class ProcessRunner;

// Runs and lists Shortcuts through the Shortcuts command-line tool. This system has no such tool, so
// the live runner lists nothing and every run fails with ShortcutRunnerError::runFailed.
// The clipboard text handed to a Shortcut goes through a file (0600) in a private folder (0700)
// that is removed when the run ends, whatever the outcome.
class ShortcutRunner final : public ShortcutRunnerProtocol {
public:
    struct Config {
        // The tool's absolute path; empty when there is none.
        QString tool;
        std::chrono::milliseconds runLimit{30000};
        std::chrono::milliseconds listLimit{15000};
        // Where each run's private input folder is made; empty: the system's temporary folder.
        QString inputParent;
    };

    ShortcutRunner(std::shared_ptr<ProcessRunner> processes, std::shared_ptr<ClipboardAccess> clipboard, Config config);

    // No Shortcuts tool on this system.
    static Config liveConfig() { return {}; }

    using ShortcutRunnerProtocol::run;
    // Throws ShortcutRunnerError.
    QCoro::Task<> run(QString name, bool passClipboard) override;
    QCoro::Task<QStringList> list() override;
    QCoro::Task<QStringList> folders() override;
    QCoro::Task<QStringList> list(QString folder) override;

private:
    QCoro::Task<QStringList> listing(QStringList arguments);

    std::shared_ptr<ProcessRunner> m_processes;
    std::shared_ptr<ClipboardAccess> m_clipboard;
    Config m_config;
};

} // namespace tessarune
