#include "Platform/MouseButtonMap.hpp"

#include <bit>
#include <limits>

namespace tessarune {

namespace {

// X numbers the buttons past the wheel from 8 on; macOS numbers them from 3 on.
constexpr std::int64_t firstExtraMacButton = 3;
constexpr std::uint32_t firstExtraXButton = 8;
constexpr std::int64_t extraOffset = firstExtraXButton - firstExtraMacButton;

} // namespace

std::optional<std::uint32_t> MouseButtonMap::xButton(std::int64_t macButton) {
    switch (macButton) {
    case 0:
        return 1;
    case 1:
        return 3;
    case 2:
        return 2;
    default:
        break;
    }
    if (macButton < firstExtraMacButton ||
        macButton > std::int64_t(std::numeric_limits<std::uint32_t>::max()) - extraOffset) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(macButton + extraOffset);
}

std::optional<std::int64_t> MouseButtonMap::macButton(std::uint32_t xButton) {
    switch (xButton) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        break;
    }
    if (xButton < firstExtraXButton) {
        return std::nullopt; // 0 is no button; 4 to 7 are the wheel, which never triggers
    }
    return std::int64_t(xButton) - extraOffset;
}

std::optional<std::int64_t> MouseButtonMap::macButton(Qt::MouseButton button) {
    const auto bits = static_cast<std::uint32_t>(button);
    if (!std::has_single_bit(bits)) {
        return std::nullopt;
    }
    // Qt's order is left, right, middle, back, forward, then the extra buttons: the macOS numbering.
    return std::countr_zero(bits);
}

} // namespace tessarune
