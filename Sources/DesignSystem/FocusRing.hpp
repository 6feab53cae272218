#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>

class QPainter;
class QWidget;

namespace tessarune {

// The ring around the control that has the keyboard focus, for every window of the program, shown
// while the keyboard is what the user last used (a Tab, an arrow, a typed key) and gone after a click,
// so a pointer user sees no outline on what they clicked. It is drawn just outside the control's body
// by one overlay that follows the focus (it is no accessible element), so a control draws nothing for
// it; each kind of control only says where its body is and how round it is.
//
// Controls that show the keyboard's place themselves (lists with a cursor row, grids, controls that
// draw their ring inside their own body) say so and get no overlay; item views always do. Main
// thread only.
namespace FocusRing {

// Starts following the focus in the whole application; once is enough, later calls do nothing.
void install();

// The shape of the ring around `control`: the corner radius of its body, and how far the body sits
// inside its rectangle (a bezel drawn with a margin). Unset: the whole rectangle at a radius of 6.
void setShape(QWidget* control, double radius, QMargins bodyInset = {});
// While `focused` has the focus, the ring goes around `host` (a field's backing around its line edit).
void setHost(QWidget* focused, QWidget* host);
// `control` shows the keyboard's place itself: no overlay for it.
void setDrawnByControl(QWidget* control);
// `control` sits on a dark surface: its ring is drawn light.
void setOnDarkSurface(QWidget* control);

// Whether the last input was from the keyboard: the ring is shown only then.
bool keyboardInUse();

} // namespace FocusRing

// The ring of the control that has the keyboard focus, drawn just inside `frame`; on a dark fill pass
// a light `colour`.
void paintFocusRing(QPainter& painter, const QRectF& frame, double radius, const QColor& colour = QColor());

} // namespace tessarune
