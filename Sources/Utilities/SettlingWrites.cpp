#include "Utilities/SettlingWrites.hpp"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tessarune {

QCoro::Task<bool> SettlingWrites::pauseForAnother(std::optional<QDeadlineTimer> deadline,
                                                  std::chrono::milliseconds attemptLimit) {
    if (!deadline || deadline->remainingTimeAsDuration() < pause + attemptLimit) {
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

void SettlingWrites::failed(const QString& what) {
    if (settling()) {
        m_failures << what;
    }
}

void SettlingWrites::nameLast(const QStringList& names) {
    if (settling() && !m_failures.isEmpty() && !names.isEmpty()) {
        m_failures.last() += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
    }
}

} // namespace tessarune
