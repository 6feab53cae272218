#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessarune {

// The application that was frontmost when the ring opened.
struct CapturedTarget {
    int32_t pid = 0;
    std::optional<QString> bundleID;

    friend bool operator==(const CapturedTarget&, const CapturedTarget&) = default;
};

inline size_t qHash(const CapturedTarget& target, size_t seed = 0) noexcept {
    return qHashMulti(seed, target.pid, target.bundleID.has_value(), target.bundleID.value_or(QString()));
}

} // namespace tessarune
