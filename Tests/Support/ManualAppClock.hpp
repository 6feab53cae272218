#pragma once

#include "Utilities/AppClock.hpp"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tessarune::test {

// A clock whose sleeps really wait: each one stays suspended until `advance` moves the clock past
// its end (or its stop token fires), and then resumes on a later turn of the event loop.
class ManualAppClock final : public AppClock {
public:
    ~ManualAppClock() override { wake(); }

    QDateTime now() const override {
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).addMSecs(qint64(m_now.count() / 1'000'000));
    }
    std::chrono::nanoseconds monotonicNow() const override { return m_now; }

    void advance(double seconds) {
        m_now += std::chrono::nanoseconds(std::int64_t(seconds * 1e9));
        wake();
    }
    // Sleeps now waiting.
    int sleepers() const {
        return int(std::count_if(m_waiters.begin(), m_waiters.end(),
                                 [](const auto& waiter) { return !waiter->future().isFinished(); }));
    }

    QCoro::Task<> sleep(double seconds, std::stop_token stop = {}) override {
        const auto end = m_now + std::chrono::nanoseconds(std::int64_t(std::max(seconds, 0.0) * 1e9));
        while (m_now < end) {
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            auto waiter = std::make_shared<QPromise<void>>();
            waiter->start();
            QFuture<void> woken = waiter->future();
            m_waiters.push_back(waiter);
            std::stop_callback onStop(stop, [waiter] { finish(*waiter); });
            co_await woken;
        }
    }

private:
    static void finish(QPromise<void>& waiter) {
        if (!waiter.future().isFinished()) {
            waiter.finish();
        }
    }
    void wake() {
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (const auto& waiter : waiters) {
            finish(*waiter);
        }
    }

    std::chrono::nanoseconds m_now{0};
    std::vector<std::shared_ptr<QPromise<void>>> m_waiters;
};

} // namespace tessarune::test
