#pragma once

#include <QListView>
#include <QUuid>

#include <optional>

namespace tessarune {

class MenuListModel;

// The menu list: one painted view over the model, however many menus there are. It takes the focus as
// one Tab stop and takes its keys by the press rule of ListKeys: Up/Down, Home/End and the page keys
// move the selection, Return and Space select the current row, Delete deletes it as its delete
// control does or says why it keeps its menu (each once however long it is held), Ctrl+C copies the
// shown menu, and the Menu key or Shift+F10 opens the row's actions. A press on a row selects it; the
// hovered row shows its delete control unless it is the default or the profile's last menu.
class MenuListView final : public QListView {
    Q_OBJECT
public:
    // The gap between two rows, and the list's margin.
    static constexpr int rowGap = 4;
    static constexpr int margin = 14;

    explicit MenuListView(MenuListModel& model, QWidget* parent = nullptr);

    // Selects the model's selected row, without asking for a selection; while the list has the focus
    // that row is also the current one (the keyboard's), otherwise none is.
    void syncSelection();
    MenuListModel& menus() const { return m_menus; }
    int hoveredRow() const { return m_hovered; }
    bool showsDelete(int row) const;
    // The row's painted frame, and its delete control's, in the viewport's coordinates.
    QRect rowFrame(int row) const;
    QRect deleteControl(int row) const;
    // The row's actions, as the Menu key opens them (shown at `at`, global); for tests the menu is
    // returned once shown.
    class QMenu* openActions(int row, const QPoint& at);

signals:
    void selectRequested(const QUuid& menuID);
    void deleteRequested(const QUuid& menuID);
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    // Delete on a row that keeps its menu says why, seen and heard.
    void tellUndeletable(int row);
    void setHovered(int row);
    void rehover();
    std::optional<QUuid> menuAt(int row) const;
    bool deleteHit(const QPoint& viewportPoint) const;

    MenuListModel& m_menus;
    int m_hovered = -1;
    int m_pressedDelete = -1;
    bool m_syncing = false;
    bool m_entering = false; // the focus is coming in: the row is told after the list
};

} // namespace tessarune
