#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tessarune {

// Lets the coroutines of one thread take turns: `co_await section.enter()` resumes once every earlier
// turn has ended, in the order the turns were asked for, and hands back a Turn that ends when it is
// dropped. A waiting coroutine always resumes on a later turn of the event loop, never inside the
// code that ended the previous turn. One thread only (a controller's main thread).
class SerialSection {
public:
    class Turn {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<QPromise<void>> done)
            : m_done(std::move(done)) {}
        Turn(Turn&&) noexcept = default;
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { end(); }

        void end();

    private:
        std::shared_ptr<QPromise<void>> m_done;
    };

    SerialSection();

    // Await it as a named local (g++ 12: no task temporaries inside a co_await expression).
    QCoro::Task<Turn> enter();
    // A turn for work of `owner`, which holds this section: none when the owner went while it waited
    // (the turn has then ended already).
    QCoro::Task<std::optional<Turn>> enterFor(QObject* owner);
    // True while a turn is held or waited for.
    bool busy() const { return !m_tail.isFinished(); }

private:
    QFuture<void> m_tail; // finishes when the last turn asked for has ended
};

} // namespace tessarune
