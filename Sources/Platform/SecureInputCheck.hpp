#pragma once

namespace tessarune {

// Whether the desktop currently keeps synthetic keys away from applications (secure keyboard input).
class SecureInputCheck {
public:
    virtual ~SecureInputCheck() = default;

    virtual bool isSecureInputActive() = 0;
};

} // namespace tessarune
