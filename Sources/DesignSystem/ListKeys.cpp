/*
 * Decides from the key, its modifiers and its repeat flag whether a list acts.
 */
#include "DesignSystem/ListKeys.hpp"

#include <QKeyEvent>

namespace tessarune::ListKeys {

bool moves(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool acts(const QKeyEvent& event) {
    // Keys on the keypad carry KeypadModifier themselves, so it is masked out before the test.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    return moves(event.key()) || !event.isAutoRepeat();
}

} // namespace tessarune::ListKeys
