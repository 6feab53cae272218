#pragma once

#include <QPalette>

namespace tessarune {

// The program's fixed light appearance, whatever the desktop theme: the Fusion style's light
// colours with the platform accent (blue) as highlight and a half-transparent black as secondary
// label text (the placeholder-text role). The application shell installs it at start.
namespace LightPalette {
inline constexpr QColor accent{0, 122, 255};
inline constexpr QColor secondaryLabel{0, 0, 0, 128};

QPalette make();
} // namespace LightPalette

} // namespace tessarune
