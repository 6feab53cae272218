#pragma once

#include "Features/Settings/ProfileEditor/MenuRow.hpp"

#include <QAbstractListModel>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// The profile's menus as the list shows them, over the controller's snapshot. Replacing the rows
// reports what really changed: a changed row, one row in or out, or (for anything else) a reset, so
// that the view repaints only what moved. Dragging a row carries "menu:" and its id as plain text.
class MenuListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        MenuSummary menu;
        MenuRow::State state;
    };
    enum Roles { MenuIDRole = Qt::UserRole + 1 };

    explicit MenuListModel(QObject* parent = nullptr);

    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }
    const Row* row(int index) const;
    // The row of the menu, or -1.
    int indexOf(const QUuid& menuID) const;
    std::optional<int> selectedRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    std::vector<Row> m_rows;
};

} // namespace tessarune
