#pragma once

#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"

namespace tessarune {

// Answers every question yes, at once, without a prompt.
class AlwaysTrustedAccessibilityService final : public AccessibilityServiceProtocol {
public:
    QCoro::Task<bool> isTrusted() override { co_return true; }
    QCoro::Task<bool> requestTrust(bool) override { co_return true; }
};

// Answers every question no, at once, without a prompt.
class NeverTrustedAccessibilityService final : public AccessibilityServiceProtocol {
public:
    QCoro::Task<bool> isTrusted() override { co_return false; }
    QCoro::Task<bool> requestTrust(bool) override { co_return false; }
};

} // namespace tessarune
