#pragma once

#include "Platform/ScreenLayout.hpp"

namespace tessarune {

// The pointer and monitors as Qt knows them: the pointer from one pointer query, the monitors and
// their work areas (from the window manager's _NET_WORKAREA) as Qt keeps them up to date.
class QtScreenLayout final : public ScreenLayout {
public:
    std::optional<QPoint> pointerPosition() override;
    std::vector<ScreenArea> screens() override;
};

} // namespace tessarune
