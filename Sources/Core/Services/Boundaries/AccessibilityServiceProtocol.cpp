/*
 * Default answers that derive event posting from trust, for implementations that do not override
 * them.
 */
#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"

namespace tessarune {

QCoro::Task<bool> AccessibilityServiceProtocol::canPostEvents() {
    co_return co_await isTrusted();
}

QCoro::Task<bool> AccessibilityServiceProtocol::requestPostEvents() {
    co_return co_await requestTrust(true);
}

} // namespace tessarune
