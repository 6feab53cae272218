#pragma once

#include <functional>

class QAccessibleInterface;
class QWidget;

namespace tessarune {

// Readers hear a list that takes the keyboard focus as the list first, then the row the keys are on.
// The toolkit tells the list's own focus only once the list's focusInEvent has returned, so a list
// tells no row from there: it calls this instead, and `tellRow` runs on the next turn of the event
// loop, if the list still has the focus then and a reader is listening.
void tellRowAfterEntry(QWidget* list, std::function<void()> tellRow);
// Tells readers that `element` has the focus; nothing for null.
void tellFocus(QAccessibleInterface* element);

} // namespace tessarune
