#pragma once

#include "Platform/Linux/AtspiTabReader.hpp"

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tessarune {

// Reads the address of the front browser tab through the session's accessibility bus, and the window
// in front (or, while this program's own window is, the topmost browser window) through a display
// connection of its own. Blocking: one thread at a time, never the main
// thread. Each bus call waits `callLimit` at most and a whole read `budget`, so a hung browser costs
// one budget.
class AtspiBusTabReader {
public:
    enum class Access { alreadyOn, turnedOn, failed };

    // `sessionBus`: the address of the session bus to find the accessibility bus on; the
    // process's own session bus when empty.
    explicit AtspiBusTabReader(std::chrono::milliseconds budget = std::chrono::milliseconds(200),
                               std::chrono::milliseconds callLimit = std::chrono::milliseconds(100),
                               QString sessionBus = {});
    ~AtspiBusTabReader();
    AtspiBusTabReader(const AtspiBusTabReader&) = delete;
    AtspiBusTabReader& operator=(const AtspiBusTabReader&) = delete;

    // Sets the session's accessibility on when it is off (browsers then build their trees). Never
    // sets it off: a screen reader may need it.
    Access enableAccessibility();
    // None when the window in front is no readable browser window or the read ran out of time. Every
    // call of the read ends by `limit` or by the budget, whichever comes first.
    std::optional<QString> read(QDeadlineTimer limit = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tessarune
