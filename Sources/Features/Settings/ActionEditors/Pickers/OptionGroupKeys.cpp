#include "Features/Settings/ActionEditors/Pickers/OptionGroupKeys.hpp"

#include "DesignSystem/Components/ClickChoice.hpp"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <cmath>
#include <limits>

namespace tessarune::OptionGroupKeys {

namespace {

class Keys final : public QObject {
public:
    Keys(const QList<QAbstractButton*>& options, QObject* parent) : QObject(parent) {
        for (QAbstractButton* option : options) {
            m_options.push_back(QPointer<QWidget>(option));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* option = qobject_cast<QAbstractButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (option == nullptr || modifiers != Qt::NoModifier) {
            return false;
        }
        switch (key->key()) {
        case Qt::Key_Left:
            moveTo(step(option, -1));
            return true;
        case Qt::Key_Right:
            moveTo(step(option, 1));
            return true;
        case Qt::Key_Up:
            moveTo(vertical(option, -1));
            return true;
        case Qt::Key_Down:
            moveTo(vertical(option, 1));
            return true;
        case Qt::Key_Home:
            moveTo(reachable().value(0));
            return true;
        case Qt::Key_End:
            moveTo(reachable().value(reachable().size() - 1));
            return true;
        default:
            return false;
        }
    }

private:
    QList<QAbstractButton*> reachable() const {
        QList<QAbstractButton*> shown;
        for (const QPointer<QWidget>& held : m_options) {
            QAbstractButton* option = button(held);
            if (option && option->isVisible() && option->isEnabled()) {
                shown.push_back(option);
            }
        }
        return shown;
    }

    QAbstractButton* step(QAbstractButton* from, int by) const {
        const QList<QAbstractButton*> shown = reachable();
        const qsizetype at = shown.indexOf(from);
        return at < 0 ? nullptr : shown.value(at + by);
    }

    // The option in the nearest row above (-1) or below (1) whose middle is closest to `from`'s.
    QAbstractButton* vertical(QAbstractButton* from, int direction) const {
        const QRect origin = from->geometry();
        QAbstractButton* best = nullptr;
        int bestRowDistance = std::numeric_limits<int>::max();
        int bestSideways = std::numeric_limits<int>::max();
        for (QAbstractButton* option : reachable()) {
            const QRect place = option->geometry();
            const int rowDistance = direction < 0 ? origin.top() - place.bottom() : place.top() - origin.bottom();
            if (rowDistance <= 0) {
                continue;
            }
            const int sideways = std::abs(place.center().x() - origin.center().x());
            if (rowDistance < bestRowDistance || (rowDistance == bestRowDistance && sideways < bestSideways)) {
                best = option;
                bestRowDistance = rowDistance;
                bestSideways = sideways;
            }
        }
        return best;
    }

    static void moveTo(QAbstractButton* target) {
        // The ends hold the focus.
        if (target == nullptr) {
            return;
        }
        target->setFocus(Qt::TabFocusReason);
        // A scroller brings a child into view on Tab only: an option the arrows reach may lie below it.
        for (QWidget* above = target->parentWidget(); above != nullptr; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(above)) {
                area->ensureWidgetVisible(target);
                break;
            }
        }
    }

    // Held as widgets: while an option is destroyed it is a plain widget, and `button` gives null.
    QList<QPointer<QWidget>> m_options;

    static QAbstractButton* button(const QPointer<QWidget>& option) {
        return qobject_cast<QAbstractButton*>(option.data());
    }
};

} // namespace

void install(const QList<QAbstractButton*>& options) {
    if (options.isEmpty()) {
        return;
    }
    auto* keys = new Keys(options, options.front()->parentWidget());
    for (QAbstractButton* option : options) {
        // A click gives the focus too, so that the group's stop stays in the window's chain.
        option->setFocusPolicy(Qt::StrongFocus);
        // The radio keeps the group's one Tab stop: on the chosen option, and on the focused one
        // while the arrows have moved the focus there.
        ClickChoice::make(option, ClickChoice::Kind::radio);
        // After the radio's own keys, so these come first.
        option->installEventFilter(keys);
    }
}

} // namespace tessarune::OptionGroupKeys
