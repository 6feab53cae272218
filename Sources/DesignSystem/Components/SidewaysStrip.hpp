#pragma once

class QScrollArea;

namespace tessarune {

// A row that scrolls only sideways (chips, recent icons) with no scroll bar: a vertical wheel, as
// most mice have, scrolls it sideways, and a control in it that takes the keyboard focus is scrolled
// into view. The row itself is no Tab stop: its controls are.
void makeSidewaysStrip(QScrollArea* area);

} // namespace tessarune
