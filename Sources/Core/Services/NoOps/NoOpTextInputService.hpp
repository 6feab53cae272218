#pragma once

#include "Core/Services/Boundaries/TextInputServiceProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpTextInputService final : public TextInputServiceProtocol {
public:
    QCoro::Task<> input(QString) override { co_return; }
};

} // namespace tessarune
