#pragma once

#include "Core/Services/Boundaries/WindowManagementServiceProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpWindowManagementService final : public WindowManagementServiceProtocol {
public:
    QCoro::Task<> apply(WindowOp) override { co_return; }
};

} // namespace tessarune
