#pragma once

#include "Core/Services/Boundaries/URLOpenerProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpURLOpener final : public URLOpenerProtocol {
public:
    QCoro::Task<> open(QString) override { co_return; }
};

} // namespace tessarune
