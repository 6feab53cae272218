#pragma once

#include "Platform/SecureInputCheck.hpp"

namespace tessarune {

// X11 has no secure keyboard input that keeps synthetic keys out: never active.
class X11SecureInputCheck final : public SecureInputCheck {
public:
    bool isSecureInputActive() override { return false; }
};

} // namespace tessarune
