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
    // A sleep still suspended when the clock goes resumes after it, so what it reads is shared.
    ~ManualAppClock() override {
        m_state->gone = true;
        wake();
    }

    QDateTime now() const override {
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).addMSecs(qint64(m_state->now.count() / 1'000'000));
    }
    std::chrono::nanoseconds monotonicNow() const override { return m_state->now; }

    void advance(double seconds) {
        m_state->now += std::chrono::nanoseconds(std::int64_t(seconds * 1e9));
        wake();
    }
    // Sleeps now waiting.
    int sleepers() const {
        return int(std::count_if(m_state->waiters.begin(), m_state->waiters.end(),
                                 [](const auto& waiter) { return !waiter->future().isFinished(); }));
    }

    QCoro::Task<> sleep(double seconds, std::stop_token stop = {}) override {
        const std::shared_ptr<State> state = m_state;
        const auto end = state->now + std::chrono::nanoseconds(std::int64_t(std::max(seconds, 0.0) * 1e9));
        while (state->now < end) {
            if (stop.stop_requested() || state->gone) {
                throw CancellationError();
            }
            auto waiter = std::make_shared<QPromise<void>>();
            waiter->start();
            QFuture<void> woken = waiter->future();
            state->waiters.push_back(waiter);
            std::stop_callback onStop(stop, [waiter] { finish(*waiter); });
            co_await woken;
        }
    }

private:
    struct State {
        std::chrono::nanoseconds now{0};
        std::vector<std::shared_ptr<QPromise<void>>> waiters;
        bool gone = false;
    };

    static void finish(QPromise<void>& waiter) {
        if (!waiter.future().isFinished()) {
            waiter.finish();
        }
    }
    void wake() {
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (const auto& waiter : waiters) {
            finish(*waiter);
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace tessarune::test
