/*
 * Queues turns through futures. Each request puts its own promise's future into m_tail and waits
 * for the one it took out, so the order is settled before anything suspends. Ending a Turn
 * finishes its promise, which lets the next request go on.
 */
#include "Utilities/SerialSection.hpp"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace tessarune {

SerialSection::Turn& SerialSection::Turn::operator=(Turn&& other) noexcept {
    if (this != &other) {
        end();
        m_done = std::move(other.m_done);
    }
    return *this;
}

void SerialSection::Turn::end() {
    // m_done is emptied before finishing, so a second end(), or one on a moved-from turn, does
    // nothing.
    if (auto done = std::exchange(m_done, nullptr)) {
        done->finish();
    }
}

SerialSection::SerialSection() {
    QPromise<void> finished;
    // A finished tail lets the first enter() pass without waiting.
    finished.start();
    finished.finish();
    m_tail = finished.future();
}

QCoro::Task<SerialSection::Turn> SerialSection::enter() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> previous = std::exchange(m_tail, done->future());
    Turn turn(std::move(done));
    if (!previous.isFinished()) {
        co_await previous;
    }
    co_return turn;
}

QCoro::Task<std::optional<SerialSection::Turn>> SerialSection::enterFor(QObject* owner) {
    QPointer<QObject> alive(owner);
    // Only the frame is used after the wait: the section may have gone with its owner.
    auto entering = enter();
    Turn turn = co_await entering;
    if (!alive) {
        co_return std::nullopt;
    }
    co_return std::optional<Turn>(std::move(turn));
}

} // namespace tessarune
