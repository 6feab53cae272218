#pragma once

#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"
#include "Platform/InputPermissions.hpp"

#include <memory>

namespace tessarune {

// The desktop's answer on acting for the user. X11 has no trust setting and no prompt: trust means
// synthetic events can be posted, and asking only reports that.
class AccessibilityService final : public AccessibilityServiceProtocol {
public:
    explicit AccessibilityService(std::shared_ptr<InputPermissions> permissions);

    QCoro::Task<bool> isTrusted() override;
    QCoro::Task<bool> requestTrust(bool showPrompt) override;
    QCoro::Task<bool> canPostEvents() override;
    QCoro::Task<bool> requestPostEvents() override;

private:
    std::shared_ptr<InputPermissions> m_permissions;
};

} // namespace tessarune
