#pragma once

#include "Core/Services/Boundaries/AppLauncherProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpAppLauncher final : public AppLauncherProtocol {
public:
    QCoro::Task<> launch(QString) override { co_return; }
};

} // namespace tessarune
