#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace tessarune::WindowFit {

// Room left for a window manager's frame while it has not told its size yet.
inline constexpr QMargins assumedFrame{8, 32, 8, 8};

// Where a window whose frame adds `frame` to its client area goes so that the frame lies inside
// `area`: the client rectangle `client` shrunk as far as needed and moved by the least amount.
QRect fitted(const QRect& client, const QMargins& frame, const QRect& area);

// Keeps a top-level window, title bar included, on the available area of the screen it opens on,
// shrinking it (and, on a screen smaller than that, its minimum size) to fit.
void keepOnScreen(QWidget& window);

} // namespace tessarune::WindowFit
