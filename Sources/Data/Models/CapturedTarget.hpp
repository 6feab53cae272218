#pragma once

#include "Utilities/TextNormalization.hpp"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessarune {

// The application that was frontmost when the ring opened.
struct CapturedTarget {
    int32_t pid = 0;
    std::optional<QString> bundleID;

    // Bundle identifiers compare by canonical equivalence.
    friend bool operator==(const CapturedTarget& a, const CapturedTarget& b) {
        return a.pid == b.pid && nfcEquals(a.bundleID, b.bundleID);
    }
};

inline size_t qHash(const CapturedTarget& target, size_t seed = 0) noexcept {
    return nfcHash(target.bundleID, ::qHash(target.pid, seed));
}

} // namespace tessarune
