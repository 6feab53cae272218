#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

class QWidget;

namespace tessarune {

class PaintedElementsAccessible;

// What assistive technology is told about one element a widget paints itself (a grid cell, a ring
// tile): it has no widget of its own, so it would otherwise not exist for a screen reader.
struct PaintedElement {
    QString name;
    QString description;
    QString value;
    QString identifier; // the stable identifier of the A11y table's form, for tests and automation
    QAccessible::Role role = QAccessible::Button;
    QRect rect; // widget coordinates
    bool selectable = false;
    bool selected = false;
    bool focused = false; // where the pointer or the selection keys are
    bool focusable = false; // the keyboard can put its cursor on it
    bool pressable = true; // offers the press action
    bool enabled = true;   // false: shown but not usable (read as disabled, offers no action)
    bool checkable = false; // a switch or check box: read with its checked state
    bool checked = false;
    QString keyBinding;    // the key that presses it, where one does (a ring item's selection key)
};

// A widget whose painted elements are its accessible children, ahead of its child widgets. The
// widget derives from this as well as from QWidget and answers on every query, so the accessible
// tree holds no copy that can go stale. Main thread only.
class PaintedElements {
public:
    // The accessible text of the element that `identifier` (QAccessible::UserText) answers with.
    static constexpr QAccessible::Text identifierText = QAccessible::UserText;
    // The name of the press action.
    static QString pressAction();

    PaintedElements();
    virtual ~PaintedElements();
    PaintedElements(const PaintedElements&) = delete;
    PaintedElements& operator=(const PaintedElements&) = delete;

    virtual int paintedElementCount() const = 0;
    virtual PaintedElement paintedElement(int index) const = 0;
    // Does what a click on the element (or the key that selects it) does.
    virtual void pressPaintedElement(int index) = 0;
    // What the widget itself is to a reader.
    virtual QAccessible::Role paintedElementsRole() const { return QAccessible::Grouping; }
    // The elements are the rows of a list that can grow long: readers are offered a table of one
    // column, which tells them to ask for the focused or selected row instead of walking every one.
    virtual bool paintedElementsAreRows() const { return false; }

protected:
    // The elements are others now (new content): children handed out before are dropped, and
    // listening readers are told.
    void paintedElementsChanged();
    // The element's selection or focus changed: listening readers are told.
    void paintedElementStateChanged(int index);

private:
    friend class PaintedElementsAccessible;
    PaintedElementsAccessible* m_accessible = nullptr; // while one exists
};

} // namespace tessarune
