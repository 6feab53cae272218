#pragma once

#include "Core/Services/Boundaries/SystemActionServiceProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpSystemActionService final : public SystemActionServiceProtocol {
public:
    QCoro::Task<> perform(SystemOp) override { co_return; }
};

} // namespace tessarune
