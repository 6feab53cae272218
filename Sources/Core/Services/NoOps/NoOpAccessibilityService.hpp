#pragma once

#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpAccessibilityService final : public AccessibilityServiceProtocol {
public:
    // Never trusted; posting permission follows from the defaults.
    QCoro::Task<bool> isTrusted() override { co_return false; }
    QCoro::Task<bool> requestTrust(bool) override { co_return false; }
};

} // namespace tessarune
