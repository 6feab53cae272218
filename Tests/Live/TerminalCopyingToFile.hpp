#pragma once

#include "LiveSupport.hpp"

#include "Platform/WindowSystem.hpp"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessarune::live {

// A terminal emulator in front whose shell copies everything typed into it to a file.
class TerminalCopyingToFile {
public:
    // xterm takes the command's words after "-e", lxterminal one string after "--command=".
    TerminalCopyingToFile(const QString& program, const QStringList& options, bool commandAsOneString) {
        m_output = m_folder.filePath(QStringLiteral("typed"));
        // The path travels as an argument of the shell, never inside its script.
        const QStringList shell{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec cat > \"$1\""),
                                QStringLiteral("sh"), m_output};
        QStringList arguments = options;
        if (commandAsOneString) {
            QStringList quoted;
            for (const QString& word : shell) {
                quoted << u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
            }
            arguments << QStringLiteral("--command=") + quoted.join(u' ');
        } else {
            arguments << QStringLiteral("-e") << shell;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStandardPaths::findExecutable(program));
        m_process.setArguments(arguments);
        m_process.start();
    }
    ~TerminalCopyingToFile() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    // Waits until the terminal's shell writes to the file and the terminal is the active window.
    bool waitReady(WindowSystem& windows) {
        if (m_process.program().isEmpty()) {
            ADD_FAILURE() << "the terminal is not installed (scripts/install-deps.sh installs it)";
            return false;
        }
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        const auto pid = static_cast<std::int32_t>(m_process.processId());
        const bool ready = waitUntil(
            [&] {
                const std::optional<WindowInfo> active = windows.activeWindow();
                if (active && active->pid == pid) {
                    return QFile::exists(m_output);
                }
                // The window manager keeps a new window behind the one the keys or the pointer worked
                // in a moment before (on a slow machine the terminal maps within that moment): bring
                // it forward as a click on it would.
                for (const WindowInfo& window : windows.clientWindows()) {
                    if (window.pid == pid) {
                        windows.activate(window.id);
                        break;
                    }
                }
                return false;
            });
        if (!ready) {
            const std::optional<WindowInfo> active = windows.activeWindow();
            QStringList shown;
            for (const WindowInfo& window : windows.clientWindows()) {
                shown << QStringLiteral("%1 pid %2 %3").arg(window.id).arg(window.pid.value_or(-1)).arg(window.wmClass);
            }
            ADD_FAILURE() << "terminal pid " << pid << ", state " << int(m_process.state()) << ", its file "
                          << (QFile::exists(m_output) ? "made" : "missing") << ", active "
                          << (active ? active->pid.value_or(-1) : -2) << ", windows: " << qPrintable(shown.join(u"; "))
                          << "\n" << m_process.readAllStandardError().constData();
        }
        return ready;
    }
    std::int32_t pid() const { return static_cast<std::int32_t>(m_process.processId()); }
    QString typed() const {
        QFile file(m_output);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_folder;
    QString m_output;
    QProcess m_process;
};

} // namespace tessarune::live
