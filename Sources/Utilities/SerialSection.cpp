#include "Utilities/SerialSection.hpp"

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
    if (auto done = std::exchange(m_done, nullptr)) {
        done->finish();
    }
}

SerialSection::SerialSection() {
    QPromise<void> finished;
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

} // namespace tessarune
