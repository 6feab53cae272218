/*
 * Shows assistive technology the things a widget paints itself, which have no widgets of their
 * own. A factory gives a widget that is also a PaintedElements one container interface, and that
 * container makes an interface per element when first asked. Element interfaces keep an index, not
 * a copy, and read the widget's present description at each query. Container and source point at
 * each other, and whichever goes first clears the other's pointer. A change to the set of elements
 * has to be reported, since that drops the old interfaces and raises the generation that a queued
 * press is checked against.
 */
#include "DesignSystem/PaintedElements.hpp"

#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <mutex>
#include <vector>

namespace tessarune {

// The widget's interface: its painted elements first, then its child widgets as Qt exposes them.
// The element interfaces it hands out are registered with Qt's accessibility cache by id, so that a
// reader keeps one element across queries; they are dropped when the elements change. Rows are also
// the cells of a one-column table (which AT-SPI readers take as a list that manages its rows).
class PaintedElementsAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // The role is asked once, here, and handed to the base class. Storing itself in the source is
    // what lets later change reports and the source's destructor reach this interface.
    PaintedElementsAccessible(QWidget* widget, PaintedElements* source)
        : QAccessibleWidget(widget, source->paintedElementsRole()), m_source(source) {
        m_source->m_accessible = this;
    }
    // The source is told only while it still exists: after detach() the pointer is null and there
    // is nothing left to clear. The element interfaces point back here, so they must go with this
    // object.
    ~PaintedElementsAccessible() override {
        if (m_source != nullptr) {
            m_source->m_accessible = nullptr;
        }
        dropChildren();
    }

    PaintedElements* source() const { return m_source; }
    QWidget* view() const { return widget(); }
    int generation() const { return m_generation; }

    // The widget is going away: no element answers any more.
    void detach() {
        // Cleared before the children are dropped, so that from here on paintedCount() is 0 and
        // isValid() is false for the elements, and nothing calls into a source that is being
        // destroyed.
        m_source = nullptr;
        dropChildren();
    }
    void dropChildren() {
        // Raised even when no interface was handed out. A press queued under the old number then
        // no longer matches and is discarded.
        ++m_generation;
        for (QAccessible::Id id : m_children) {
            if (id != 0) {
                // This removes the cache entry and deletes the interface object too, so pointers
                // to the elements must not be kept across this call.
                QAccessible::deleteAccessibleInterface(id);
            }
        }
        m_children.clear();
    }
    // The element's interface if one was handed out.
    QAccessibleInterface* existingChild(int index) const {
        // The vector grows only as far as the highest index asked for, so an index past its end
        // means "not handed out yet", not "no such element".
        if (index < 0 || index >= static_cast<int>(m_children.size()) || m_children[index] == 0) {
            return nullptr;
        }
        return QAccessible::accessibleInterface(m_children[index]);
    }

    // Zero once the source is gone. Loops and range checks built on this count therefore need no
    // null check of their own before they use m_source.
    int paintedCount() const { return m_source != nullptr ? m_source->paintedElementCount() : 0; }
    bool rows() const { return m_source != nullptr && m_source->paintedElementsAreRows(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The table side is offered only while the source says its elements are rows; otherwise a
        // reader sees a plain container with children.
        return type == QAccessible::TableInterface && rows() ? static_cast<QAccessibleTableInterface*>(this)
                                                             : QAccessibleWidget::interface_cast(type);
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 && row >= 0 && row < paintedCount() ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows()) {
            cells.append(child(row));
        }
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return paintedCount(); }
    QList<int> selectedColumns() const override { return {}; }
    // Collected afresh by asking about every element, and the count and the cell list are built on
    // it, so each of those queries costs a full pass.
    QList<int> selectedRows() const override {
        QList<int> selected;
        for (int row = 0; row < paintedCount(); ++row) {
            if (m_source->paintedElement(row).selected) {
                selected.append(row);
            }
        }
        return selected;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return row >= 0 && row < paintedCount() && m_source->paintedElement(row).selected;
    }
    // What selects a row is the widget's own (the pointer, its keys); a reader presses it instead.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {} // every answer asks the widget afresh

    // Painted elements take the low indexes and child widgets follow. With 5 elements and 2 child
    // widgets the count is 7, and index 5 is the first widget. child() and indexOfChild() must
    // keep to the same order.
    int childCount() const override { return paintedCount() + QAccessibleWidget::childCount(); }
    // The element under the keyboard's cursor, as a reader asks for the active one.
    QAccessibleInterface* focusChild() const override {
        for (int index = 0; index < paintedCount(); ++index) {
            if (m_source->paintedElement(index).focused) {
                return child(index);
            }
        }
        return QAccessibleWidget::focusChild();
    }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override {
        // Readers ask in screen coordinates, while element rectangles are in the widget's own.
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        // Searched from the last element back, so where rectangles overlap the higher index wins.
        // Child widgets are tried only when no element contains the point.
        for (int index = paintedCount() - 1; index >= 0; --index) {
            if (m_source->paintedElement(index).rect.contains(local)) {
                return child(index);
            }
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    PaintedElements* m_source;
    mutable std::vector<QAccessible::Id> m_children; // by element index; 0: none handed out
    // Number of times the elements were dropped; an element interface copies it when made.
    int m_generation = 0;
};

namespace {

// One painted element, known only by its index in the container. Every answer checks isValid() or
// rests on fixed values, because the element may be gone while a reader still holds the interface.
class PaintedElementAccessible : public QAccessibleInterface,
                                 public QAccessibleActionInterface,
                                 public QAccessibleTableCellInterface {
public:
    PaintedElementAccessible(PaintedElementsAccessible* parent, QWidget* widget, int index)
        : m_parent(parent), m_widget(widget), m_index(index), m_generation(parent->generation()) {}

    // The widget is tested first: its guarded pointer turns null when the widget is destroyed, and
    // the container is then not touched.
    bool isValid() const override {
        return m_widget && m_parent->source() != nullptr && m_index < m_parent->paintedCount();
    }
    QObject* object() const override { return nullptr; }
    // Null as long as the top-level widget has no native window yet.
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        const PaintedElement element = m_parent->source()->paintedElement(m_index);
        switch (t) {
        case QAccessible::Name:
            return element.name;
        case QAccessible::Description:
            return element.description;
        case QAccessible::Value:
            return element.value;
        case PaintedElements::identifierText:
            return element.identifier;
        case QAccessible::Accelerator:
            return element.keyBinding;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = m_parent->source()->paintedElement(m_index).rect;
        // Only the corner is mapped to the screen; the size is carried over unchanged.
        return {m_widget->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override {
        return isValid() ? m_parent->source()->paintedElement(m_index).role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const PaintedElement element = m_parent->source()->paintedElement(m_index);
        state.selectable = element.selectable;
        state.selected = element.selected;
        state.focused = element.focused;
        state.focusable = element.focusable;
        state.checkable = element.checkable;
        state.checked = element.checked;
        state.disabled = !element.enabled;
        // Visibility is the whole widget's. An element merely outside the visible area is reported
        // as offscreen instead.
        state.invisible = !m_widget->isVisible();
        // A cell scrolled out of its view.
        state.offscreen = !m_widget->rect().intersects(element.rect);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        // Goes by the same rows() test as the container's table interface, so a cell is never
        // offered without its table.
        return type == QAccessible::TableCellInterface && m_parent->rows() ? static_cast<QAccessibleTableCellInterface*>(this)
                                                                           : nullptr;
    }

    bool isSelected() const override { return isValid() && m_parent->source()->paintedElement(m_index).selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    // Row equals element index and the column is fixed at 0, which matches cellAt() in the
    // container.
    int rowIndex() const override { return m_index; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_parent; }

    // Empty for an element that is gone, disabled or not pressable. doAction() relies on this
    // list, so what is not offered here cannot be pressed either.
    QStringList actionNames() const override {
        if (!isValid()) {
            return {};
        }
        if (const PaintedElement element = m_parent->source()->paintedElement(m_index); !element.pressable || !element.enabled) {
            return {};
        }
        return {PaintedElements::pressAction()};
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (!isValid() || name != PaintedElements::pressAction()) {
            return {};
        }
        const QString key = m_parent->source()->paintedElement(m_index).keyBinding;
        return key.isEmpty() ? QStringList() : QStringList{key};
    }
    void doAction(const QString& name) override {
        if (name != PaintedElements::pressAction() || !actionNames().contains(name)) {
            return;
        }
        // The press may replace the elements, and with them this interface, while a reader is still
        // inside this call: it runs from the event loop, and only while the elements are the same.
        QPointer<QWidget> widget = m_widget;
        const int index = m_index;
        const int generation = m_generation;
        PaintedElementsAccessible* parent = m_parent;
        // With the widget as context, the call is dropped if the widget is destroyed first.
        // Everything needed is captured by value, since this interface may be deleted before the
        // event loop gets there.
        QTimer::singleShot(0, widget, [widget, parent, index, generation] {
            auto* current = dynamic_cast<PaintedElementsAccessible*>(QAccessible::queryAccessibleInterface(widget));
            // The captured container is only compared, not dereferenced. If index 3 was pressed in
            // generation 2 and the elements were replaced meanwhile, the generation is 3 and the
            // press is dropped rather than landing on a different element.
            if (current == parent && current->source() != nullptr && current->generation() == generation &&
                index < current->paintedCount()) {
                current->source()->pressPaintedElement(index);
            }
        });
    }

private:
    PaintedElementsAccessible* m_parent;
    QPointer<QWidget> m_widget;
    int m_index;
    int m_generation;
};

// Returning null lets Qt go on to its other factories, so widgets without painted elements keep
// their usual interface. The cast goes sideways from QWidget to PaintedElements, which works only
// for a class that derives from both.
QAccessibleInterface* paintedElementsFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    auto* source = dynamic_cast<PaintedElements*>(widget);
    return source != nullptr ? new PaintedElementsAccessible(widget, source) : nullptr;
}

} // namespace

// Hands out the same interface for an index until the elements are dropped. Past the painted ones
// the index is shifted for the base class: with 3 elements, index 4 is child widget 1.
QAccessibleInterface* PaintedElementsAccessible::child(int index) const {
    const int painted = paintedCount();
    if (index < 0) {
        return nullptr;
    }
    if (index >= painted) {
        return QAccessibleWidget::child(index - painted);
    }
    if (QAccessibleInterface* existing = existingChild(index)) {
        return existing;
    }
    if (static_cast<int>(m_children.size()) <= index) {
        m_children.resize(static_cast<size_t>(index) + 1, 0);
    }
    auto* element = new PaintedElementAccessible(const_cast<PaintedElementsAccessible*>(this), widget(), index);
    // Registering passes ownership to Qt's cache; only the id is kept, and dropChildren() deletes
    // through it.
    m_children[static_cast<size_t>(index)] = QAccessible::registerAccessibleInterface(element);
    return element;
}

// Looks only among interfaces already handed out, as a caller cannot hold any other. A child
// widget's index is moved up by the painted count, the reverse of child(), while -1 stays -1 for a
// stranger.
int PaintedElementsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (size_t index = 0; index < m_children.size(); ++index) {
        if (m_children[index] != 0 && QAccessible::accessibleInterface(m_children[index]) == child) {
            return static_cast<int>(index);
        }
    }
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : widgetIndex + paintedCount();
}

QString PaintedElements::pressAction() { return QAccessibleActionInterface::pressAction(); }

// The first instance installs the factory for the whole process, and later ones find it done, even
// when built at the same time on different threads.
PaintedElements::PaintedElements() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(paintedElementsFactory); });
}

// The interface belongs to Qt's cache and may outlive this object, so it is cut loose here.
PaintedElements::~PaintedElements() {
    if (m_accessible != nullptr) {
        m_accessible->detach();
    }
}

void PaintedElements::paintedElementsChanged() {
    if (m_accessible == nullptr) {
        return; // nobody has asked yet
    }
    // Dropped before the event is sent, so a reader that asks again in response gets new
    // interfaces. This happens even with no reader active, since interfaces handed out earlier
    // would otherwise keep describing old indexes.
    m_accessible->dropChildren();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(m_accessible->view(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void PaintedElements::paintedElementStateChanged(int index) {
    if (m_accessible == nullptr || !QAccessible::isActive()) {
        return;
    }
    // Makes the interface if this element had none, as the events below need one to refer to.
    QAccessibleInterface* element = m_accessible->child(index);
    if (element == nullptr) {
        return;
    }
    const bool focused = element->state().focused;
    // These flags name which states may have changed, not their new values; a reader fetches those
    // from state(). A focused checkable element thus sends selected and checked here, then a
    // separate focus event.
    QAccessible::State changed;
    changed.selected = true;
    changed.focused = !focused; // the focus event below tells a focused element's state: heard once
    changed.checked = element->state().checkable;
    QAccessibleStateChangeEvent stateEvent(element, changed);
    QAccessible::updateAccessibility(&stateEvent);
    if (focused) {
        QAccessibleEvent focusEvent(element, QAccessible::Focus);
        QAccessible::updateAccessibility(&focusEvent);
    }
}

} // namespace tessarune
