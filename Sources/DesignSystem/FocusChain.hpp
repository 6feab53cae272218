#pragma once

class QBoxLayout;
class QWidget;

namespace tessarune {

// Keeps a window's Tab order where things are drawn when part of a form is built again: a widget
// made later joins the end of its window's Tab chain, wherever it is placed. Main thread only.
namespace FocusChain {

// Moves the Tab stops inside `subtree`, in their order, to just after `before`. Controls that take
// the focus only by a click or from their group move along, so a stop moving among them stays there.
void placeAfter(QWidget* before, QWidget* subtree);
// Moves the Tab stops inside `subtree`, in their order, to just before `after` (after the Tab stop
// that precedes `after` outside `subtree`).
void placeBefore(QWidget* after, QWidget* subtree);
// A part of a form built again: `fresh` takes the place of `old` in `layout` (the end when `old` is
// null or not there), `old` is deleted, and fresh's Tab stops come right after `before`.
void replace(QBoxLayout* layout, QWidget* old, QWidget* fresh, QWidget* before);

} // namespace FocusChain

} // namespace tessarune
