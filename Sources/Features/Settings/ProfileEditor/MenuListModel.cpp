/*
 * Keeps the rows of the menu list and turns each replacement of them into the narrowest notice a
 * view can be given. setRows compares old and new menu ids, then sends change, insert, remove or
 * reset signals; a change is told only once the new rows are stored, so a view that reads back at
 * once sees them. row(), data() and mimeData() read the same vector and answer an index outside it
 * with null or an empty value. Selection is part of a row's state, so a new selection arrives
 * through setRows too.
 */
#include "Features/Settings/ProfileEditor/MenuListModel.hpp"

#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"

#include <QMimeData>

#include <utility>

namespace tessarune {

namespace {

bool sameRow(const MenuListModel::Row& a, const MenuListModel::Row& b) {
    return a.state == b.state && a.menu == b.menu;
}

// Compares the two tails by id and order alone, ignoring names and states. Neither start may lie
// past the end of its vector, or the unsigned subtraction wraps; setRows checks the sizes first,
// which keeps common + 1 within the longer one.
bool sameIDs(const std::vector<MenuListModel::Row>& a, size_t aFrom, const std::vector<MenuListModel::Row>& b,
             size_t bFrom) {
    if (a.size() - aFrom != b.size() - bFrom) {
        return false;
    }
    for (size_t i = 0; aFrom + i < a.size(); ++i) {
        if (a[aFrom + i].menu.id() != b[bFrom + i].menu.id()) {
            return false;
        }
    }
    return true;
}

} // namespace

MenuListModel::MenuListModel(QObject* parent)
    : QAbstractListModel(parent) {}

// With A B C becoming A X B C, common is 1 and the tails B C match, so X is inserted at 1. B A C
// has the old length but differs at 0, so it falls through to the reset.
void MenuListModel::setRows(std::vector<Row> rows) {
    // The first place where the menus differ tells an insertion or a removal from a reshuffle.
    size_t common = 0;
    while (common < m_rows.size() && common < rows.size() && m_rows[common].menu.id() == rows[common].menu.id()) {
        ++common;
    }
    const auto reportChanged = [this](const std::vector<Row>& before, size_t from) {
        // Rows whose menus stayed in place: only those that look different are repainted.
        for (size_t i = from; i < m_rows.size(); ++i) {
            if (i >= before.size() || !sameRow(before[i], m_rows[i])) {
                const QModelIndex at = index(int(i));
                emit dataChanged(at, at);
            }
        }
    };
    if (rows.size() == m_rows.size() && common == rows.size()) {
        std::vector<Row> before = std::exchange(m_rows, std::move(rows));
        reportChanged(before, 0);
        return;
    }
    if (rows.size() == m_rows.size() + 1 && sameIDs(m_rows, common, rows, common + 1)) {
        beginInsertRows({}, int(common), int(common));
        std::vector<Row> before = m_rows;
        m_rows = std::move(rows);
        endInsertRows();
        // Lines the old copy up with the new rows: the inserted row compares equal to itself and
        // is not reported twice, while a row that lost its selection in the same call still is.
        before.insert(before.begin() + std::ptrdiff_t(common), m_rows[common]);
        reportChanged(before, 0);
        return;
    }
    if (rows.size() + 1 == m_rows.size() && sameIDs(m_rows, common + 1, rows, common)) {
        beginRemoveRows({}, int(common), int(common));
        std::vector<Row> before = m_rows;
        before.erase(before.begin() + std::ptrdiff_t(common));
        m_rows = std::move(rows);
        endRemoveRows();
        reportChanged(before, 0);
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The pointer leads into m_rows and must not be kept across a setRows.
const MenuListModel::Row* MenuListModel::row(int index) const {
    return index >= 0 && index < int(m_rows.size()) ? &m_rows[size_t(index)] : nullptr;
}

int MenuListModel::indexOf(const QUuid& menuID) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].menu.id() == menuID) {
            return int(i);
        }
    }
    return -1;
}

std::optional<int> MenuListModel::selectedRow() const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].state.isSelected) {
            return int(i);
        }
    }
    return std::nullopt;
}

int MenuListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MenuListModel::data(const QModelIndex& index, int role) const {
    const Row* entry = index.isValid() ? row(index.row()) : nullptr;
    if (!entry) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // A copy, because replace() changes the string in place and the stored name has to keep
        // its line breaks.
        QString name = entry->menu.name;
        return name.replace(u'\n', u' ');
    }
    case Qt::AccessibleDescriptionRole:
        return MenuRow::subtitle(entry->menu) +
               (entry->state.isDefault ? QStringLiteral(" · ") + MenuRow::badgeText() : QString());
    case MenuIDRole:
        return entry->menu.id();
    default:
        return {};
    }
}

Qt::ItemFlags MenuListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList MenuListModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* MenuListModel::mimeData(const QModelIndexList& indexes) const {
    const Row* entry = indexes.isEmpty() ? nullptr : row(indexes.front().row());
    if (!entry) {
        return nullptr;
    }
    auto* data = new QMimeData;
    data->setText(MenuDragPayload::menu(entry->menu.id())); // plain text only
    return data;
}

} // namespace tessarune
