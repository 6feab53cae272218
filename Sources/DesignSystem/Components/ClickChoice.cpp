#include "DesignSystem/Components/ClickChoice.hpp"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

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

// The arrow keys of a radio group: the neighbour in reading order takes the focus and is chosen.
class RadioKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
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
            if (isChoice(each) && kindOf(each) == Kind::radio && each->isVisible() && each->isEnabled()) {
                group.push_back(each);
            }
        }
        std::stable_sort(group.begin(), group.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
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
    }
}

} // namespace tessarune::ClickChoice
