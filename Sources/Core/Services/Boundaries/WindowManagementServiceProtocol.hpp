#pragma once

#include "Data/Models/WindowOp.hpp"

#include <qcoro/qcorotask.h>

namespace tessarune {

// Moves or sizes the focused window of the frontmost application; throws when it cannot.
// Called on the main thread; operations resume there.
class WindowManagementServiceProtocol {
public:
    virtual ~WindowManagementServiceProtocol() = default;

    virtual QCoro::Task<> apply(WindowOp op) = 0;
};

} // namespace tessarune
