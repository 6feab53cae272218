#pragma once

#include "Data/Models/CapturedTarget.hpp"

#include <QString>

#include <optional>

namespace tessarune {

// The application in front, as one trigger sees it: every decision of that trigger (exclusion, the
// menu shown, where the chosen action goes) is made from the one reading.
struct FrontmostApp {
    // Its application key (desktop id, or "exec:" and its path); absent when it cannot be told.
    std::optional<QString> appKey;
    // Absent when no window is active or the window does not tell its process.
    std::optional<CapturedTarget> target;

    bool operator==(const FrontmostApp&) const = default;
};

} // namespace tessarune
