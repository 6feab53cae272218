#pragma once

#include <QDeadlineTimer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace tessarune {

// A controller's writes while the quit lets the edits settle, until its deadline. A write that failed
// in a way that may pass (another program holding the store) may be made again: after a pause, so a
// refusal given at once does not spin, and only when an attempt that waits as long as it may still
// ends before the deadline. What still fails is kept by name for the quit's own line. Main thread
// only, held by its controller.
class SettlingWrites {
public:
    static constexpr std::chrono::milliseconds pause{250};

    void until(QDeadlineTimer deadline) { m_deadline = deadline; }
    bool settling() const { return m_deadline.has_value(); }
    const std::optional<QDeadlineTimer>& deadline() const { return m_deadline; }

    // After a failed attempt of at most `attemptLimit`: answers false at once when no further attempt
    // fits before `deadline` (or there is none), else true once the pause has passed. Touches nothing
    // of its caller's, which may be gone when it resumes.
    static QCoro::Task<bool> pauseForAnother(std::optional<QDeadlineTimer> deadline, std::chrono::milliseconds attemptLimit);

    // A write that failed, by its store and label (never an action's contents): kept while settling.
    void failed(const QString& what);
    // Adds names (of what the failed write held) to the one kept last.
    void nameLast(const QStringList& names);
    const QStringList& failures() const { return m_failures; }

private:
    std::optional<QDeadlineTimer> m_deadline;
    QStringList m_failures;
};

} // namespace tessarune
