#pragma once

#include <cstdint>

namespace tessarune::MouseButton {

// Mouse button numbers as stored in triggers.
inline constexpr int64_t left = 0;
inline constexpr int64_t right = 1;
inline constexpr int64_t middle = 2;

} // namespace tessarune::MouseButton
