#pragma once

#include "Core/Services/Boundaries/CGEventPostServiceProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpCGEventPostService final : public CGEventPostServiceProtocol {
public:
    QCoro::Task<> post(KeyCombo, PostTarget) override { co_return; }
};

} // namespace tessarune
