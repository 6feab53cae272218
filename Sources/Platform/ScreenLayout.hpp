#pragma once

#include <QPoint>
#include <QRect>
#include <QtMath>

#include <optional>
#include <vector>

namespace tessarune {

// One monitor as the program lays windows out on it. Rectangles are in the desktop's logical
// coordinates (origin top left of the desktop, y down, device pixels divided by the screen's scale
// from the screen's own top-left corner, as Qt places windows).
struct ScreenArea {
    QRect frame;
    QRect workArea; // without panels and docks
    double scale = 1.0;
    bool primary = false;

    bool operator==(const ScreenArea&) const = default;
};

// The pointer and the monitors. Reading never starts a process or reads a file.
class ScreenLayout {
public:
    virtual ~ScreenLayout() = default;

    // Logical coordinates; none without a display.
    virtual std::optional<QPoint> pointerPosition() = 0;
    virtual std::vector<ScreenArea> screens() = 0;

    // A point in device pixels of the whole desktop (as X reports positions) in logical coordinates:
    // scaled about the top-left corner of the screen that holds it. Unchanged outside every screen.
    static QPoint logicalFromDevice(const QPoint& device, const std::vector<ScreenArea>& screens) {
        for (const ScreenArea& screen : screens) {
            const QPoint origin = screen.frame.topLeft();
            const QRect deviceFrame(origin, QSize(qRound(screen.frame.width() * screen.scale),
                                                  qRound(screen.frame.height() * screen.scale)));
            if (deviceFrame.contains(device) && screen.scale > 0) {
                const QPoint offset = device - origin;
                return origin + QPoint(qFloor(offset.x() / screen.scale), qFloor(offset.y() / screen.scale));
            }
        }
        return device;
    }
};

} // namespace tessarune
