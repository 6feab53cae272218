#pragma once

#include "Data/Models/RingAppearance.hpp"

#include <optional>

namespace tessarune {

// The sizes a ring is drawn with, derived from the user's ring appearance and the label display the
// tiles need room for. Points (logical pixels). Pure and cheap.
struct LurelMetrics {
    using LabelDisplay = RingAppearance::LabelDisplay;

    double itemDiameter = 52;
    double itemCorner = 11.96;
    double itemRadius = 128;
    double plateSize = 354;
    double plateCorner = 30;
    bool showPlate = true;

    // The metrics of the default appearance.
    LurelMetrics() = default;
    // Without a label display the appearance's own is used.
    explicit LurelMetrics(const RingAppearance& appearance, std::optional<LabelDisplay> labelDisplay = std::nullopt);

    bool operator==(const LurelMetrics&) const = default;
};

} // namespace tessarune
