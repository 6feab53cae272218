#pragma once

#include "Core/Services/Boundaries/WindowManagementServiceProtocol.hpp"
#include "Core/Services/Implementations/WindowFrameCalculator.hpp"
#include "Platform/WindowPlacement.hpp"

#include <memory>
#include <vector>

namespace tessarune {

// Places the active window on a half, quarter or third of its monitor's work area, fills it, centres
// it, or moves it to the same relative spot of the next monitor. The window system's top-down pixels
// are turned into bottom-up WindowRects here and back, with the primary monitor's bottom edge as
// y = 0. Throws WindowManagementError; once the request is sent nothing more is reported.
class WindowManagementService final : public WindowManagementServiceProtocol {
public:
    explicit WindowManagementService(std::shared_ptr<WindowPlacement> placement);

    QCoro::Task<> apply(WindowOp op) override;

    // A monitor in bottom-up coordinates.
    struct Display {
        WindowRect frame;
        WindowRect visible;
    };
    // The frame `current` takes on the display after the one holding its centre (the first display
    // when none does), keeping its relative position and shrinking to fit. Throws noScreen with
    // fewer than two displays.
    static WindowRect nextDisplayFrame(const WindowRect& current, const std::vector<Display>& displays);

private:
    std::shared_ptr<WindowPlacement> m_placement;
};

} // namespace tessarune
