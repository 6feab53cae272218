#pragma once

#include "Core/Services/Boundaries/ActionExecutorProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpActionExecutor final : public ActionExecutorProtocol {
public:
    QCoro::Task<> execute(Action) override { co_return; }
};

} // namespace tessarune
