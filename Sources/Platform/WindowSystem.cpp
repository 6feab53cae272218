/*
 * Hashes the same fields that equality compares; hashing has_value() too keeps an absent pid apart
 * from pid 0.
 */
#include "Platform/WindowSystem.hpp"

#include <QHashFunctions>

namespace tessarune {

size_t qHash(const WindowInfo& window, size_t seed) noexcept {
    return qHashMulti(seed, window.id, window.pid.has_value(), window.pid.value_or(0), window.wmInstance,
                      window.wmClass);
}

} // namespace tessarune
