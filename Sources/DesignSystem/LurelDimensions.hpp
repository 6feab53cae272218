#pragma once

#include <QSize>

namespace tessarune {

// Ring geometry in points (logical pixels).
namespace LurelDimensions {
inline constexpr double ringDiameter = 444;
inline constexpr double plateSize = 354;
inline constexpr double plateCorner = 30;
inline constexpr double itemDiameter = 52;
inline constexpr double itemCorner = 12;
inline constexpr double itemRadius = 128; // ring centre to an item's centre
inline constexpr double itemAngleDeg = 30; // between neighbouring slots, in degrees
inline constexpr double coreDiameter = 76;
inline constexpr double tooltipOffset = 46;
} // namespace LurelDimensions

// Window sizes, width x height in points.
namespace LurelWindowSize {
inline constexpr QSize settingsScene{1080, 700};
inline constexpr QSize settingsView{1080, 680};
inline constexpr QSize itemEditor{400, 460};
inline constexpr QSize onboarding{480, 540};
} // namespace LurelWindowSize

} // namespace tessarune
