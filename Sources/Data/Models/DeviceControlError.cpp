/*
 * Gives each device error a fixed text and a hash over the same three fields that operator==
 * compares.
 */
#include "Data/Models/DeviceControlError.hpp"

#include <QHashFunctions>

namespace tessarune {

// Returns string literals, so the pointer outlives the error object.
const char* DeviceControlError::what() const noexcept {
    switch (m_kind) {
    case Kind::deviceNotFound:
        return "deviceNotFound";
    case Kind::connectionFailed:
        return "connectionFailed";
    case Kind::audioDeviceNotFound:
        return "audioDeviceNotFound";
    case Kind::routeFailed:
        return "routeFailed";
    case Kind::unsupported:
        return "unsupported";
    case Kind::serviceUnavailable:
        return "serviceUnavailable";
    }
    return "unsupported";
}

size_t qHash(const DeviceControlError& error, size_t seed) noexcept {
    // The name is hashed as it is, because operator== compares it exactly and not by canonical
    // equivalence.
    return qHashMulti(seed, int(error.kind()), error.name(), error.code());
}

} // namespace tessarune
