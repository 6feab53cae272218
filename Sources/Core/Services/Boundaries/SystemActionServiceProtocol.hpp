#pragma once

#include "Data/Models/SystemOp.hpp"

#include <qcoro/qcorotask.h>

namespace tessarune {

// Carries out a system action; throws when it fails.
// Called on the main thread; operations resume there.
class SystemActionServiceProtocol {
public:
    virtual ~SystemActionServiceProtocol() = default;

    virtual QCoro::Task<> perform(SystemOp op) = 0;
};

} // namespace tessarune
