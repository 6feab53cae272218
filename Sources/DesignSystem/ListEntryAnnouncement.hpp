#pragma once

#include <functional>

class QAccessibleInterface;
class QString;
class QWidget;

namespace tessarune {

// Readers hear a list that takes the keyboard focus as the list first, then the row the keys are on.
// The toolkit tells the list's own focus only once the list's focusInEvent has returned, so a list
// tells no row from there: it calls this instead, and `tellRow` runs on the next turn of the event
// loop, if the list still has the focus then and a reader is listening.
void tellRowAfterEntry(QWidget* list, std::function<void()> tellRow);
// Tells readers that `element` has the focus; nothing for null.
void tellFocus(QAccessibleInterface* element);
// A reader keeps the name it was once told of an element that stays (a row whose item changed):
// tells readers the element's name when it differs from `told`, the one they were last told, and
// keeps it there.
void tellNewName(QAccessibleInterface* element, QString& told);
// The same for the element's description and name. A reader takes the one event and reads the other
// text from what it kept, so the description goes first: by the name's event it is fresh, and both are
// told with their new values.
void tellNewTexts(QAccessibleInterface* element, QString& toldName, QString& toldDescription);

// What a list does when the keys delete one of its entries. The keys go to the entry after it, or the
// one before it when it was the last: the answer is that entry's index among the `count` entries there
// were, -1 when it was the only one (the list itself, or its add control, takes the keys then).
int neighbourOfDeleted(int index, int count);
// What readers hear of the control that deletes the entry called `name`, and what they are told once
// it is deleted.
QString deleteControlName(const QString& name);
QString deletedText(const QString& name);
// What readers are told once an entry called `name` is saved (to the library).
QString savedText(const QString& name);

} // namespace tessarune
