#pragma once

#include "Platform/ScreenLayout.hpp"

namespace tessarune {

// A pointer and monitors the test sets.
class FakeScreenLayout final : public ScreenLayout {
public:
    std::optional<QPoint> pointerPosition() override { return pointer; }
    std::vector<ScreenArea> screens() override { return areas; }

    std::optional<QPoint> pointer = QPoint(960, 540);
    std::vector<ScreenArea> areas{ScreenArea{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055), 1.0, true}};
};

} // namespace tessarune
