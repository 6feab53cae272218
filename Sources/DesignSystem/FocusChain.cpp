#include "DesignSystem/FocusChain.hpp"

#include <QList>
#include <QWidget>

namespace tessarune::FocusChain {

namespace {

bool isStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

void placeAfter(QWidget* before, QWidget* subtree) {
    if (before == nullptr || subtree == nullptr || subtree->isAncestorOf(before) || !isStop(before)) {
        return;
    }
    QList<QWidget*> stops;
    if (isStop(subtree)) {
        stops.append(subtree);
    }
    for (QWidget* widget = subtree->nextInFocusChain(); widget != subtree; widget = widget->nextInFocusChain()) {
        if (subtree->isAncestorOf(widget) && isStop(widget)) {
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

} // namespace tessarune::FocusChain
