#pragma once

#include <QDeadlineTimer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace tessarune {

// A controller's writes as the quit sees them. Every write that failed since the last one stored is
// kept by name, for the quit's own line. While the quit lets the edits settle, until its deadline, a
// write that failed in a way that may pass (another program holding the store) may be made again:
// after a pause, so a refusal given at once does not spin, and each attempt may wait for the store as
// long as the deadline allows. Main thread only. Copies share one state, so a write under way keeps
// it when its controller goes.
class SettlingWrites {
public:
    static constexpr std::chrono::milliseconds pause{250};

    void until(QDeadlineTimer deadline) { m_state->deadline = deadline; }
    bool settling() const { return m_state->deadline.has_value(); }
    const std::optional<QDeadlineTimer>& deadline() const { return m_state->deadline; }

    // How long an attempt starting now may wait for the store: `usual` while the program runs, the
    // time left before the deadline while the edits settle.
    std::chrono::milliseconds attemptWait(std::chrono::milliseconds usual) const;

    // After a failed attempt: answers false at once when no further attempt of at least `least` fits
    // after the pause before `deadline` (or there is none), else true once the pause has passed.
    static QCoro::Task<bool> pauseForAnother(std::optional<QDeadlineTimer> deadline, std::chrono::milliseconds least);

    // A write that failed, by its store and label (never an action's contents): kept until one is stored.
    void failed(const QString& what) { m_state->failures << what; }
    // Adds names (of what the failed write held) to the one kept last.
    void nameLast(const QStringList& names);
    // A write was stored: what failed before is behind it.
    void stored() { m_state->failures.clear(); }
    const QStringList& failures() const { return m_state->failures; }

private:
    struct State {
        std::optional<QDeadlineTimer> deadline;
        QStringList failures;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace tessarune
