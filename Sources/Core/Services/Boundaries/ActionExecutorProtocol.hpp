#pragma once

#include "Data/Models/Action.hpp"

#include <qcoro/qcorotask.h>

namespace tessarune {

// Runs one action; an error says why it did not complete.
// Called on the main thread; operations resume there.
class ActionExecutorProtocol {
public:
    virtual ~ActionExecutorProtocol() = default;

    virtual QCoro::Task<> execute(Action action) = 0;
};

} // namespace tessarune
