#pragma once

#include <QSizeF>
#include <QString>

#include <algorithm>

namespace tessarune {

class UserDefaults;

// The keys of the main window's geometry in the saved settings. Only the width and height are read.
namespace WindowStateKey {
inline constexpr QLatin1StringView mainWindowX{"window.main.x"};
inline constexpr QLatin1StringView mainWindowY{"window.main.y"};
inline constexpr QLatin1StringView mainWindowW{"window.main.w"};
inline constexpr QLatin1StringView mainWindowH{"window.main.h"};
inline constexpr QLatin1StringView sidebarWidth{"window.main.sidebarWidth"};
} // namespace WindowStateKey

// The smallest size of a window that adopts it: the stored width and height, else 960 by 640.
// Stored values are used as they are; nothing is written back.
class WindowStateRestorer {
public:
    static constexpr double defaultWidth = 960;
    static constexpr double defaultHeight = 640;

    explicit WindowStateRestorer(const UserDefaults& defaults);

    // Read anew on every call.
    QSizeF minimumSize() const;

    // Gives the window (anything with setMinimumSize, a QWidget or a QWindow) that smallest size.
    template <class Window>
    void restore(Window& window) const {
        const QSizeF size = minimumSize();
        // Only the conversion to whole pixels is bounded, so that a huge stored value cannot overflow.
        const auto pixels = [](double value) { return int(std::clamp(value, 0.0, 16777215.0)); };
        window.setMinimumSize(QSize(pixels(size.width()), pixels(size.height())));
    }

private:
    const UserDefaults& m_defaults;
};

} // namespace tessarune
