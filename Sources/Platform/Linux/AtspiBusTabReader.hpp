#pragma once

#include "Platform/Linux/AtspiTabReader.hpp"

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tessarune {

// Reads the address of the front browser tab through the session's accessibility bus, and which
// window is in front or on top through a display connection of its own. Blocking: one thread at a
// time, never the main thread. A trigger's read (read()) waits `callLimit` at most for each bus call
// and `budget` for the whole, so a hung browser costs one budget; the read a user asked for and waits
// on (readTopWindowOf()) has limits of its own, of seconds, so that a busy browser still answers it.
// A bus that never answers is not connected to at all. A stop asked for through a call's `stop` ends
// its waits at once, or within a trigger's bus call's limit.
class AtspiBusTabReader {
public:
    enum class Access { alreadyOn, turnedOn, failed };

    struct Limits {
        std::chrono::milliseconds whole;
        std::chrono::milliseconds call;
    };
    static constexpr Limits askedReadLimits{std::chrono::seconds(10), std::chrono::seconds(5)};
    // A note of the window in front holds back the trigger reads after it: a busy browser's late
    // answers are waited for only this long.
    static constexpr Limits noteLimits{std::chrono::seconds(1), std::chrono::milliseconds(250)};

    // `sessionBus`: the address of the session bus to find the accessibility bus on; the
    // process's own session bus when empty.
    explicit AtspiBusTabReader(std::chrono::milliseconds budget = std::chrono::milliseconds(200),
                               std::chrono::milliseconds callLimit = std::chrono::milliseconds(100),
                               QString sessionBus = {}, Limits askedRead = askedReadLimits);
    ~AtspiBusTabReader();
    AtspiBusTabReader(const AtspiBusTabReader&) = delete;
    AtspiBusTabReader& operator=(const AtspiBusTabReader&) = delete;

    // Sets the session's accessibility on when it is off (browsers then build their trees). Never
    // sets it off: a screen reader may need it.
    Access enableAccessibility(std::stop_token stop = {});
    // The front tab of the window in front. None when that window is no readable browser window (or
    // this program's own) or the read ran out of time. Every read ends by `limit` or by the budget,
    // whichever comes first.
    std::optional<QString> read(QDeadlineTimer limit = QDeadlineTimer(QDeadlineTimer::Forever), std::stop_token stop = {});
    // The front tab of the topmost window of the processes `pids` (a browser's), whichever window is
    // in front; none when they have no window. Within the asked read's limits.
    std::optional<QString> readTopWindowOf(const std::vector<std::uint32_t>& pids,
                                           QDeadlineTimer limit = QDeadlineTimer(QDeadlineTimer::Forever),
                                           std::stop_token stop = {});

    // Notes which accessible frame the window in front is, as its browser marks it active, so that
    // readTopWindowOf() tells it from windows lying on the same place later, when another window is
    // in front. False when that cannot be told yet: the browser marks the frame a moment after its
    // window comes to the front, so it is worth asking again. Within `noteLimits`.
    bool noteActiveFrame(std::stop_token stop = {});

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tessarune
