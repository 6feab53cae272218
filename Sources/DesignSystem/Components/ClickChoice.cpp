#include "DesignSystem/Components/ClickChoice.hpp"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace tessarune::ClickChoice {

namespace {

constexpr const char* kindProperty = "tessaruneClickChoice";

Kind kindOf(const QObject* object) {
    return static_cast<Kind>(object->property(kindProperty).toInt());
}

bool isChoice(const QObject* object) {
    return object->property(kindProperty).isValid();
}

class ClickChoiceAccessible final : public QAccessibleWidget {
public:
    explicit ClickChoiceAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, kindOf(button) == Kind::radio ? QAccessible::RadioButton : QAccessible::CheckBox) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = button()->text();
        }
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override {
        if (!button()->isEnabled()) {
            return {};
        }
        return {toggleAction(), pressAction()};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) {
            return;
        }
        // Run from the event loop: the click may rebuild the control (and this interface) while the
        // reader's call is still inside it.
        QPointer<QAbstractButton> target = button();
        QTimer::singleShot(0, target, [target] {
            if (target && target->isEnabled()) {
                target->click();
            }
        });
    }
};

QAccessibleInterface* clickChoiceFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr || !isChoice(button)) {
        return nullptr;
    }
    return new ClickChoiceAccessible(button);
}

constexpr const char* focusProperty = "tessaruneClickChoiceFocus";

bool isRadio(const QAbstractButton* button) {
    return isChoice(button) && kindOf(button) == Kind::radio;
}

void sortReadingOrder(QList<QAbstractButton*>& buttons) {
    std::stable_sort(buttons.begin(), buttons.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
}

// A radio group is one Tab stop, and this is its only keeper: while the focus is in the group, the
// member that has it (the keys may move the focus without choosing), else the checked member, else
// the first keeps Tab in its focus policy, so Tab enters the group once, on its choice, and the next
// Tab leaves it from wherever the focus is.
void fixTabStop(QWidget* parent) {
    if (parent == nullptr) {
        return;
    }
    QList<QAbstractButton*> group;
    for (QAbstractButton* each : parent->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (!isRadio(each)) {
            continue;
        }
        // The policy the host gave it, kept the first time so that taking Tab away can be undone.
        if (!each->property(focusProperty).isValid()) {
            each->setProperty(focusProperty, static_cast<int>(each->focusPolicy()));
        }
        group.push_back(each);
    }
    // Hidden or disabled members are never the stop, or Tab would pass over the whole group.
    QList<QAbstractButton*> reachable;
    for (QAbstractButton* each : group) {
        if (!each->isHidden() && each->isEnabled()) {
            reachable.push_back(each);
        }
    }
    sortReadingOrder(reachable);
    QAbstractButton* stop = nullptr;
    for (QAbstractButton* each : reachable) {
        if (each->hasFocus()) {
            stop = each;
            break;
        }
    }
    if (stop == nullptr) {
        for (QAbstractButton* each : reachable) {
            if (each->isChecked()) {
                stop = each;
                break;
            }
        }
    }
    if (stop == nullptr && !reachable.isEmpty()) {
        stop = reachable.front();
    }
    for (QAbstractButton* each : group) {
        const auto own = static_cast<Qt::FocusPolicy>(each->property(focusProperty).toInt());
        const auto policy = each == stop ? own : static_cast<Qt::FocusPolicy>(own & ~Qt::TabFocus);
        if (each->focusPolicy() != policy) {
            each->setFocusPolicy(policy);
        }
    }
}

// The arrow keys of a radio group: the neighbour in reading order takes the focus and is chosen.
// The group's Tab stop follows its members being shown, hidden, enabled, focused or left.
class RadioKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                fixTabStop(widget->parentWidget());
            }
            return false;
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        int step = 0;
        if (key == Qt::Key_Left || key == Qt::Key_Up) {
            step = -1;
        } else if (key == Qt::Key_Right || key == Qt::Key_Down) {
            step = 1;
        }
        if (button == nullptr || step == 0 || button->parentWidget() == nullptr) {
            return false;
        }
        QList<QAbstractButton*> group;
        for (QAbstractButton* each : button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (isRadio(each) && each->isVisible() && each->isEnabled()) {
                group.push_back(each);
            }
        }
        sortReadingOrder(group);
        const qsizetype at = group.indexOf(button);
        const qsizetype next = at + step;
        if (at < 0 || next < 0 || next >= group.size()) {
            return true; // the ends of the group hold the focus
        }
        QAbstractButton* target = group[next];
        target->setFocus(Qt::TabFocusReason);
        target->click();
        return true;
    }
};

} // namespace

void make(QAbstractButton* button, Kind kind) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(clickChoiceFactory); });
    button->setProperty(kindProperty, static_cast<int>(kind));
    // An interface made before this (a state change while a reader listens) would stay cached.
    if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(button);
        existing != nullptr && dynamic_cast<ClickChoiceAccessible*>(existing) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
    button->setCheckable(true);
    if (button->focusPolicy() == Qt::NoFocus) {
        button->setFocusPolicy(Qt::TabFocus);
    }
    if (kind == Kind::radio) {
        button->installEventFilter(new RadioKeys(button));
        QObject::connect(button, &QAbstractButton::toggled, button, [button] { fixTabStop(button->parentWidget()); });
    }
}

} // namespace tessarune::ClickChoice
