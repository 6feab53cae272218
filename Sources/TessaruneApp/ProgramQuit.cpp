#include "TessaruneApp/ProgramQuit.hpp"

#include "Platform/Linux/QtProcessRunner.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/TessaruneShell.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"
#include "Utilities/PictureDecodes.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tessarune {

ProgramQuit::ProgramQuit(std::unique_ptr<ApplicationRoot>& root, std::unique_ptr<TessaruneShell>& shell, Bounds bounds)
    : m_root(root)
    , m_shell(shell)
    , m_bounds(std::move(bounds)) {
    QtProcessRunner::takeRunsIntoTheProgramsQuit(true);
}

ProgramQuit::ProgramQuit(std::unique_ptr<ApplicationRoot>& root, std::unique_ptr<TessaruneShell>& shell)
    : ProgramQuit(root, shell, Bounds{}) {}

ProgramQuit::~ProgramQuit() {
    if (!m_finished) {
        m_watchdog.ended();
    }
    QtProcessRunner::takeRunsIntoTheProgramsQuit(false);
}

const Logger& ProgramQuit::log() {
    static const Logger logger = AppLog::make(QStringLiteral("quit"));
    return logger;
}

void ProgramQuit::step(const QString& line) {
    log().info(line);
    m_watchdog.reached(line);
}

void ProgramQuit::request(const QString& reason, int status) {
    if (m_loopEnded) {
        // Ending the loops now would end the one the edits settle in.
        log().info(reason + QStringLiteral(": the event loop has ended; the quit goes on"));
        return;
    }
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
    QCoreApplication::exit(status);
}

void ProgramQuit::stopInputs() {
    if (m_inputsStopped || !m_shell) {
        return;
    }
    m_inputsStopped = true;
    m_shell->stopInputs();
    step(QStringLiteral("Quit: inputs stopped (triggers given back, reopen channel closed, start-up told)"));
}

void ProgramQuit::finish(int status, std::chrono::milliseconds settleLimit) {
    TimingMarks::mark("loop ended");
    m_loopEnded = true;
    m_watchdog.loopEnded(m_bounds.wayOut, m_bounds.overrun);
    if (!m_requested) {
        step(QStringLiteral("Quit: the event loop ended with status %1").arg(status));
    }
    // A loop that ended without a request stops them here.
    stopInputs();
    // Killed, each run resumes its awaiting work with a cancelled result, in a loop of its own.
    const int runs = QtProcessRunner::endRunsForTheProgramsQuit();
    step(runs > 0 ? QStringLiteral("Quit: desktop tools' runs ended (%1)").arg(runs)
                  : QStringLiteral("Quit: no desktop tool run under way"));
    if (m_shell) {
        // Its editors hand over what they still hold as the window goes.
        const bool open = m_shell->existingSettingsWindow() != nullptr;
        m_shell->endSettingsWindow();
        step(open ? QStringLiteral("Quit: Settings window gone") : QStringLiteral("Quit: no Settings window left"));
    }
    if (m_root) {
        // Those edits, and any waiting behind a write still under way, resume only in an event loop.
        // The shell stays meanwhile: a start-up step cut short by the quit may resume there too.
        QElapsedTimer settling;
        settling.start();
        m_watchdog.reached(QStringLiteral("Quit: edits settling"));
        const ApplicationRoot::Settled settled = m_root->settleEdits(settleLimit);
        if (settled.unsettled.isEmpty() && settled.failedWrites.isEmpty()) {
            step(QStringLiteral("Quit: edits settled in %1 ms").arg(settling.elapsed()));
        } else {
            QStringList what;
            if (!settled.failedWrites.isEmpty()) {
                what << QStringLiteral("%1 failed writes: %2")
                            .arg(settled.failedWrites.size())
                            .arg(settled.failedWrites.join(QStringLiteral("; ")));
            }
            if (!settled.unsettled.isEmpty()) {
                what << QStringLiteral("still under way: %1").arg(settled.unsettled.join(QStringLiteral(", ")));
            }
            log().warning(QStringLiteral("Quit: edits not settled after %1 ms (%2); what they held is lost")
                              .arg(settling.elapsed())
                              .arg(what.join(QStringLiteral("; "))));
            m_watchdog.reached(QStringLiteral("Quit: edits not settled"));
        }
    }
    m_shell.reset();
    TimingMarks::mark("shell gone");
    step(QStringLiteral("Quit: shell gone"));
    if (m_root) {
        m_root->shutdown(); // the keep-awake child ended
        m_root.reset();     // stores closed, grabs released
        step(QStringLiteral("Quit: stores closed"));
    }
    TimingMarks::mark("root gone");
    // A picture decode ends at its next read once stopped; one that does not is left behind rather
    // than waited for as the application object goes, and the exit handlers are not run under it.
    m_finished = true;
    if (PictureDecodes::stopAndWait(std::chrono::seconds(1))) {
        m_watchdog.ended();
    } else {
        log().warning(QStringLiteral("Quit: a picture decode is still under way; it is left behind, and the process ends "
                                     "without its exit handlers"));
        m_watchdog.endedLeavingWorkBehind(status);
    }
    log().info(QStringLiteral("Tessarune ended"));
}

} // namespace tessarune
