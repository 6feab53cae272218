/*
 * Answers each question about acting for the user with the same fresh check of the shared
 * permissions object, so a change there shows at the next call.
 */
#include "Core/Services/Implementations/AccessibilityService.hpp"

namespace tessarune {

AccessibilityService::AccessibilityService(std::shared_ptr<InputPermissions> permissions)
    : m_permissions(std::move(permissions)) {}

QCoro::Task<bool> AccessibilityService::isTrusted() {
    co_return m_permissions->canPostEvents();
}

// The prompt flag has no effect.
QCoro::Task<bool> AccessibilityService::requestTrust(bool) {
    co_return m_permissions->canPostEvents();
}

QCoro::Task<bool> AccessibilityService::canPostEvents() {
    co_return m_permissions->canPostEvents();
}

QCoro::Task<bool> AccessibilityService::requestPostEvents() {
    co_return m_permissions->canPostEvents();
}

} // namespace tessarune
