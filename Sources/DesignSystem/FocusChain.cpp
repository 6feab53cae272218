#include "DesignSystem/FocusChain.hpp"

#include <QBoxLayout>
#include <QList>
#include <QWidget>

namespace tessarune::FocusChain {

namespace {

bool isStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Whatever may take the focus moves, not only today's Tab stops: a group whose one stop moves among
// its members (a radio group) keeps all of them in place.
bool takesFocus(const QWidget* widget) {
    return widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

void placeAfter(QWidget* before, QWidget* subtree) {
    if (before == nullptr || subtree == nullptr || subtree->isAncestorOf(before) || !isStop(before)) {
        return;
    }
    // In the window's order, read from the window: a part of the subtree placed earlier (cards put
    // before their add button) may stand in the chain before the subtree's own widget.
    QList<QWidget*> stops;
    QWidget* window = subtree->window();
    for (QWidget* widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        if ((widget == subtree || subtree->isAncestorOf(widget)) && takesFocus(widget)) {
            stops.append(widget);
        }
    }
    QWidget* previous = before;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void placeBefore(QWidget* after, QWidget* subtree) {
    if (after == nullptr || subtree == nullptr) {
        return;
    }
    QWidget* previous = after->previousInFocusChain();
    while (previous != after && (previous == subtree || subtree->isAncestorOf(previous) || !isStop(previous))) {
        previous = previous->previousInFocusChain();
    }
    if (previous != after) {
        placeAfter(previous, subtree);
    }
}

void replace(QBoxLayout* layout, QWidget* old, QWidget* fresh, QWidget* before) {
    if (layout == nullptr || fresh == nullptr) {
        return;
    }
    const int at = old != nullptr ? layout->indexOf(old) : -1;
    if (old != nullptr) {
        layout->removeWidget(old);
        delete old;
    }
    layout->insertWidget(at, fresh);
    placeAfter(before, fresh);
}

} // namespace tessarune::FocusChain
