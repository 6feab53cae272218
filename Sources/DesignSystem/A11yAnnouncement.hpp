#pragma once

class QString;
class QWidget;

namespace tessarune::A11y {

// Tells readers `message` once, where a sighted user sees something change that takes no focus (a
// result that appears, an entry saved, a new page). Readers hear it as a notification of `context`'s
// window: an element of that role (a child "a11y.announcement" of the window; two take turns, so a
// reader still reading the last one reads it unchanged) shown with the message as its name, once the
// event loop turns (the last message of one turn is told). Nothing while the window is hidden.
void announce(QWidget* context, const QString& message);

// Takes back `message`, told through announce() for `context`'s window, once it no longer holds (a
// refusal that ended): the element that told it leaves the tree, and one still to be told is not.
void withdraw(QWidget* context, const QString& message);

} // namespace tessarune::A11y
