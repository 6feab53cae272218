#include "Features/Settings/Sidebar/SidebarListAccessible.hpp"

#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/PaintedElements.hpp"
#include "Features/Settings/Sidebar/SidebarList.hpp"
#include "Utilities/Localization.hpp"

#include <QPointer>

#include <map>

#include <algorithm>
#include <QWidget>
#include <QWindow>

namespace tessarune {

namespace {

// The clickable rows, in order: what the list's items stand for.
std::vector<int> clickableRows(const SidebarList* list) {
    std::vector<int> rows;
    for (size_t i = 0; i < list->rows().size(); ++i) {
        if (list->rows()[i].clickable()) {
            rows.push_back(static_cast<int>(i));
        }
    }
    return rows;
}

// The items in order: each clickable row, a deletable one followed by its delete control.
std::vector<std::pair<int, bool>> itemsOf(const SidebarList* list) {
    std::vector<std::pair<int, bool>> items;
    for (int row : clickableRows(list)) {
        items.emplace_back(row, false);
        if (list->rows()[static_cast<size_t>(row)].deletable()) {
            items.emplace_back(row, true);
        }
    }
    return items;
}

// The identity of an item across changes of the rows: its row's key, and whether it is the delete control.
using ItemKey = std::pair<QString, bool>;

ItemKey keyOf(const SidebarList* list, std::pair<int, bool> item) {
    return {SidebarList::rowKey(list->rows()[static_cast<size_t>(item.first)]), item.second};
}

class RowItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowItem(SidebarList* list, int row, bool deleteControl)
        : m_list(list), m_row(row), m_delete(deleteControl), m_key(keyOf(list, {row, deleteControl})) {
        // The identifier lives on an object of the item's own, as a widget's lives on the widget.
        const SidebarRow& shown = list->rows()[static_cast<size_t>(row)];
        if (deleteControl) {
            m_identity.setObjectName(QStringLiteral("settings.sidebar.deleteProfile"));
        } else if (shown.kind == SidebarRow::Kind::add) {
            m_identity.setObjectName(QStringLiteral("settings.addAppProfile"));
        }
        m_told = text(QAccessible::Name);
    }

    bool isValid() const override { return m_list && m_row < static_cast<int>(m_list->rows().size()); }
    QObject* object() const override { return m_identity.objectName().isEmpty() ? nullptr : &m_identity; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (kind == PaintedElements::identifierText) {
            return m_identity.objectName(); // as painted elements answer with theirs
        }
        if (!isValid() || kind != QAccessible::Name) {
            return {};
        }
        const SidebarRow& row = m_list->rows()[static_cast<size_t>(m_row)];
        if (m_delete) {
            return deleteControlName(row.title); // which profile it deletes
        }
        return row.count ? QStringLiteral("%1 %2").arg(row.title).arg(*row.count) : row.title;
    }
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        QRect frame = m_list->rowRect(m_row);
        if (m_delete) {
            frame = SidebarRows::deleteControl(frame).toAlignedRect();
        }
        return QRect(m_list->mapToGlobal(frame.topLeft()), frame.size());
    }
    QAccessible::Role role() const override { return m_delete ? QAccessible::Button : QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (isValid() && !m_delete) {
            state.selectable = true;
            state.selected = m_list->rows()[static_cast<size_t>(m_row)].selected;
            state.focusable = true;
            state.focused = m_list->hasFocus() && m_list->currentRow() == m_row && !m_list->deleteControlFocused();
        } else if (isValid()) {
            state.focusable = true;
            state.focused = m_list->deleteControlFocused() && m_list->currentRow() == m_row;
        }
        state.invisible = !m_list || !m_list->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (!isValid() || name != pressAction()) {
            return;
        }
        if (m_delete) {
            emit m_list->deleteClicked(m_row);
        } else {
            emit m_list->rowClicked(m_row);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const ItemKey& key() const { return m_key; }
    // The row it stands for moved to `row` in the list's new rows.
    void moveTo(int row) { m_row = row; }
    // A reader keeps the name it was once told of an item: a kept row whose title or count changed
    // (an application excluded, an entry saved to the library) tells its new one.
    void tellNewName() { tessarune::tellNewName(this, m_told); }

private:
    QPointer<SidebarList> m_list;
    int m_row;
    bool m_delete;
    ItemKey m_key;
    mutable QObject m_identity;
    QString m_told; // the name readers were last told
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("tessarune::SidebarList") && object && object->isWidgetType()) {
        return new SidebarListAccessible(static_cast<SidebarList*>(object));
    }
    return nullptr;
}

} // namespace

SidebarListAccessible::SidebarListAccessible(SidebarList* list)
    : QAccessibleWidget(list, QAccessible::List) {}

SidebarListAccessible::~SidebarListAccessible() {
    for (QAccessibleInterface* item : m_items) {
        if (item) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
        }
    }
}

void SidebarListAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

SidebarList* SidebarListAccessible::list() const {
    return static_cast<SidebarList*>(widget());
}

void SidebarListAccessible::rowsChanged() const {
    // A row that stays keeps its item: a reader that was just told of it (the row a key moved to,
    // whose click rebuilds the rows) still finds it. Only the items of rows that went are dropped.
    std::map<ItemKey, RowItem*> kept;
    for (QAccessibleInterface* item : m_items) {
        if (item) {
            auto* row = static_cast<RowItem*>(item);
            kept.emplace(row->key(), row);
        }
    }
    m_generation = list()->rowsGeneration();
    const std::vector<std::pair<int, bool>> items = itemsOf(list());
    m_items.assign(items.size(), nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto found = kept.find(keyOf(list(), items[i]));
        if (found != kept.end()) {
            found->second->moveTo(items[i].first);
            found->second->tellNewName();
            m_items[i] = found->second;
            kept.erase(found);
        }
    }
    for (const auto& [key, item] : kept) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }
}

int SidebarListAccessible::childCount() const {
    int count = 0;
    for (int row : clickableRows(list())) {
        count += list()->rows()[static_cast<size_t>(row)].deletable() ? 2 : 1;
    }
    return count;
}

int SidebarListAccessible::childIndex(const SidebarList* list, int row, bool deleteControl) {
    const std::vector<std::pair<int, bool>> items = itemsOf(list);
    const auto found = std::find(items.begin(), items.end(), std::pair{row, deleteControl});
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

QAccessibleInterface* SidebarListAccessible::child(int index) const {
    const std::vector<std::pair<int, bool>> items = itemsOf(list());
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return nullptr;
    }
    if (m_generation != list()->rowsGeneration() || m_items.size() != items.size()) {
        rowsChanged(); // the rows were made again while no reader was listening
    }
    QAccessibleInterface*& item = m_items[static_cast<size_t>(index)];
    if (!item) {
        const auto [row, isDelete] = items[static_cast<size_t>(index)];
        item = new RowItem(list(), row, isDelete);
        QAccessible::registerAccessibleInterface(item);
    }
    return item;
}

int SidebarListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (m_generation != list()->rowsGeneration()) {
        rowsChanged();
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QAccessibleInterface* SidebarListAccessible::childAt(int x, int y) const {
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface* item = child(i);
        if (item && item->rect().contains(x, y)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace tessarune
