/*
 * Reports secure input as on or off from a flag tests set.
 */
#pragma once

#include "Platform/SecureInputCheck.hpp"

namespace tessarune {

class FakeSecureInputCheck final : public SecureInputCheck {
public:
    bool active = false;

    bool isSecureInputActive() override { return active; }
};

} // namespace tessarune
