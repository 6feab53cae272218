#pragma once

#include <Qt>

#include <cstdint>
#include <optional>

namespace tessarune {

// Mouse buttons in the macOS numbering that triggers store (0 left, 1 right, 2 middle, 3 back,
// 4 forward, then further buttons) against X button numbers (1 left, 2 middle, 3 right, 4-7 the
// wheel, 8 back, 9 forward, then further buttons) and Qt's buttons.
class MouseButtonMap {
public:
    // Nothing for a negative number or one beyond the X range.
    static std::optional<std::uint32_t> xButton(std::int64_t macButton);
    // Nothing for the wheel (4-7) and for 0.
    static std::optional<std::int64_t> macButton(std::uint32_t xButton);
    // Nothing unless exactly one button is given.
    static std::optional<std::int64_t> macButton(Qt::MouseButton button);
};

} // namespace tessarune
