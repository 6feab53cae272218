#include "DesignSystem/ButtonKeys.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace tessarune {

namespace {

class ReturnPresses final : public QObject {
public:
    ReturnPresses() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        // Seen on its way up from the focused button, which did not take it; a sheet would swallow
        // it, or a dialog press its default button instead. A button that takes no focus (one only
        // the pointer reaches) has it only by a stray setFocus, and is left alone as its keys are;
        // one that takes it only by a click or an arrow (a choice of a group) is a key's to press.
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        auto* passing = qobject_cast<QWidget*>(watched);
        if (button == nullptr || passing == nullptr || passing == button || !passing->isAncestorOf(button) ||
            !button->isEnabled() || !button->isVisible() || button->focusPolicy() == Qt::NoFocus) {
            return false;
        }
        event->accept();
        if (!key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }
};

} // namespace

namespace ButtonKeys {

void install() {
    static QPointer<ReturnPresses> installed;
    if (!installed) {
        installed = new ReturnPresses;
        installed->setParent(qApp);
    }
}

} // namespace ButtonKeys

} // namespace tessarune
