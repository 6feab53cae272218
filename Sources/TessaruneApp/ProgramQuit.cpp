#include "TessaruneApp/ProgramQuit.hpp"

#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/TessaruneShell.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tessarune {

ProgramQuit::ProgramQuit(std::unique_ptr<ApplicationRoot>& root, std::unique_ptr<TessaruneShell>& shell)
    : m_root(root)
    , m_shell(shell) {}

const Logger& ProgramQuit::log() {
    static const Logger logger = AppLog::make(QStringLiteral("quit"));
    return logger;
}

void ProgramQuit::request(const QString& reason) {
    if (m_requested) {
        log().info(reason + QStringLiteral(": the quit is already under way"));
        return;
    }
    m_requested = true;
    TimingMarks::mark("quit asked");
    log().info(reason);
    stopInputs();

    QList<QPointer<QWidget>> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            shown.append(window);
        }
    }
    // Sheets and other owned windows before the windows that own them.
    std::stable_partition(shown.begin(), shown.end(),
                          [](const QPointer<QWidget>& window) { return window->parentWidget() != nullptr; });
    for (const QPointer<QWidget>& window : shown) {
        if (window && window->isVisible()) {
            window->close();
        }
    }
    log().info(QStringLiteral("Quit: windows closed (%1); the event loop ends").arg(shown.size()));
    QCoreApplication::exit(0);
}

void ProgramQuit::stopInputs() {
    if (m_inputsStopped || !m_shell) {
        return;
    }
    m_inputsStopped = true;
    m_shell->stopInputs();
    log().info(QStringLiteral("Quit: inputs stopped (triggers given back, reopen channel closed, start-up told)"));
}

void ProgramQuit::finish(int status, std::chrono::milliseconds settleLimit) {
    TimingMarks::mark("loop ended");
    if (!m_requested) {
        log().info(QStringLiteral("Quit: the event loop ended with status %1").arg(status));
    }
    // A quit that came another way (a relaunch, a self-test, the display lost) stops them here.
    stopInputs();
    if (m_shell) {
        // Its editors hand over what they still hold as the window goes.
        const bool open = m_shell->existingSettingsWindow() != nullptr;
        m_shell->endSettingsWindow();
        log().info(open ? QStringLiteral("Quit: Settings window gone") : QStringLiteral("Quit: no Settings window left"));
    }
    if (m_root) {
        // Those edits, and any waiting behind a write still under way, resume only in an event loop.
        // The shell stays meanwhile: a start-up step cut short by the quit may resume there too.
        QElapsedTimer settling;
        settling.start();
        const QStringList unsettled = m_root->settleEdits(settleLimit);
        if (unsettled.isEmpty()) {
            log().info(QStringLiteral("Quit: edits settled in %1 ms").arg(settling.elapsed()));
        } else {
            log().warning(QStringLiteral("Quit: edits not settled after %1 ms: %2; what they held is lost")
                              .arg(settling.elapsed())
                              .arg(unsettled.join(QStringLiteral(", "))));
        }
    }
    m_shell.reset();
    TimingMarks::mark("shell gone");
    log().info(QStringLiteral("Quit: shell gone"));
    if (m_root) {
        m_root->shutdown(); // the keep-awake child ended
        m_root.reset();     // stores closed, grabs released
        log().info(QStringLiteral("Quit: stores closed"));
    }
    TimingMarks::mark("root gone");
    log().info(QStringLiteral("Tessarune ended"));
}

} // namespace tessarune
