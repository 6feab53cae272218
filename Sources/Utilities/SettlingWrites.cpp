/*
 * Works out the waits around a repeated write from the deadline in the shared state, and adds
 * names to the latest recorded failure.
 */
#include "Utilities/SettlingWrites.hpp"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace tessarune {

std::chrono::milliseconds SettlingWrites::attemptWait(std::chrono::milliseconds usual) const {
    if (!settling()) {
        return usual;
    }
    // A deadline already passed gives 0, never a negative wait.
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(m_state->deadline->remainingTimeAsDuration()));
}

QCoro::Task<bool> SettlingWrites::pauseForAnother(std::optional<QDeadlineTimer> deadline, std::chrono::milliseconds least) {
    // With `least` at 100 ms, 350 ms must remain: 250 for the pause and 100 for the attempt.
    if (!deadline || deadline->remainingTimeAsDuration() < pause + least) {
        co_return false;
    }
    // Never shorter than said: a coarse timer may fire a twentieth early.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(pause);
    auto waiting = qCoro(timer).waitForTimeout();
    co_await waiting;
    co_return true;
}

void SettlingWrites::nameLast(const QStringList& names) {
    // Names go to the newest failure only, as "what (a, b)".
    if (!m_state->failures.isEmpty() && !names.isEmpty()) {
        m_state->failures.last() += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
    }
}

} // namespace tessarune
