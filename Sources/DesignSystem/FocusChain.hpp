#pragma once

class QWidget;

namespace tessarune {

// Keeps a window's Tab order where things are drawn when part of a form is built again: a widget
// made later joins the end of its window's Tab chain, wherever it is placed. Main thread only.
namespace FocusChain {

// Moves the Tab stops inside `subtree`, in their order, to just after `before`.
void placeAfter(QWidget* before, QWidget* subtree);
// Moves the Tab stops inside `subtree`, in their order, to just before `after` (after the Tab stop
// that precedes `after` outside `subtree`).
void placeBefore(QWidget* after, QWidget* subtree);

} // namespace FocusChain

} // namespace tessarune
