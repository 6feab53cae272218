#pragma once

namespace tessarune {

// Layout spacing scale in points.
namespace Spacing {
inline constexpr int xs = 4;
inline constexpr int sm = 8;
inline constexpr int md = 16;
inline constexpr int lg = 24;
inline constexpr int xl = 32;
} // namespace Spacing

// Corner-radius scale in points; `pill` exceeds any control, which gives capsule ends.
namespace Radius {
inline constexpr int sm = 4;
inline constexpr int md = 8;
inline constexpr int lg = 12;
inline constexpr int xl = 16;
inline constexpr int pill = 9999;
} // namespace Radius

} // namespace tessarune
