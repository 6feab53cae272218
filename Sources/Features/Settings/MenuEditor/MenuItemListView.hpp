#pragma once

#include "DesignSystem/Components/DragThreshold.hpp"
#include "DesignSystem/LurelMotion.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"

#include <QHash>
#include <QListView>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QAccessibleInterface;

namespace tessarune {

class GlyphButton;
class ItemDragState;
class LurelIconRenderer;
class MenuItemListModel;
class MotionAnimation;

// The rows of the item list: one painted view over the model, however many items there are, as tall
// as its rows (the editor's column scrolls). Rows are drawn by ItemRow and EmptySlotRow; the only
// widget inside is the delete cross, which stands on the row under the pointer and takes no keys (the
// keyboard deletes the selected row with Delete or its actions menu). A click on a row asks
// for it, a press moved far enough asks for a drag of its item, and drags over the rows are told row
// by row. When the rows' sequence changes they glide to their new places and new rows fade in; the
// fills ease after a change of hover or selection. It is the rows' one Tab stop, where they are
// drawn; the keys it takes go on to the editor's column, which moves the current row (an item row
// selects its item, a free slot clears the selection), and the current row draws the focus ring while
// the keys are here or in the column. Readers see a list whose rows
// are buttons, and hear the row the keys move to.
class MenuItemListView final : public QListView {
    Q_OBJECT
public:
    static constexpr int rowSpacing = 5;

    MenuItemListView(MenuItemListModel& model, const LurelIconRenderer& icons, const ItemDragState& drag,
                     QWidget* parent = nullptr);
    ~MenuItemListView() override;

    MenuItemListModel& listModel() const { return m_model; }
    // The row's painted frame in the viewport's coordinates, where it is drawn now (also mid-glide).
    QRect rowFrame(int row) const;
    int rowAt(const QPoint& viewportPoint) const;
    int hoveredRow() const { return m_hovered; }
    // What the row shows now: its item's state with the drag's look; only for item rows.
    std::optional<ItemRow::State> rowState(int row) const;
    bool showsDelete(int row) const;
    bool showsChevron(int row) const;
    bool slotIsDropTarget(int row) const;
    // The fill as drawn now: on its way to ItemRow::fill after a change of hover (a short ease-out) or
    // of the selection (a spring); at once with reduced motion.
    QColor shownFill(int row) const;
    // The cross of the row under the pointer (hidden when there is none).
    GlyphButton* deleteButton() const { return m_cross; }
    // The row's image, for a drag.
    QPixmap rowImage(int row) const;
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }

    // The rows' positions before a publish that changes their sequence; startMotion then moves them
    // from there to their new places along `curve` (none: they jump).
    void prepareMotion();
    void startMotion(std::optional<MotionCurve> curve);
    bool animating() const;
    bool rowFading(int row) const;
    // The pointer stood still while rows moved under it, or a drag kept the list from hearing it.
    void refreshHover();

    // What readers see of a row: a button named after its item (or "add in slot n"), selected while its
    // item is; its press does what a click does. Owned by the view.
    QAccessibleInterface* accessibleRow(int row) const;
    // A reader's or a click's activation of a row.
    void activateRow(int row);
    int selectedRow() const; // -1: none
    // The row the keys are on: the selected item's, else the free slot they were moved to (a slot
    // holds no item to select); -1 when neither is shown.
    int currentRow() const;
    // The keys move to the free slot `slot` while no item is selected (none: back to the selection
    // alone); readers hear its row as they hear an item's.
    void setKeyboardSlot(std::optional<int64_t> slot);
    // The current row while the keys that move it are on the list or in the editor around it (it
    // draws the focus ring then); -1 otherwise.
    int keyboardRow() const;

    int contentHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // As tall as its rows: the scroll area around it brings the row into view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // The drop handler's answer accepts or refuses a drop on `row` (-1: outside the rows, or a row that
    // takes no drops of its own).
    std::function<bool(int row, const QStringList& texts)> dropHandler;

signals:
    void rowClicked(int row);
    void deleteRequested(int row);
    // A press on an item row moved far enough: `pressAt` is where it went down (viewport).
    void dragRequested(int row, QPoint pressAt);
    void dropTargeted(int row, bool inside);
    // The rows came to rest somewhere else than where they were.
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    friend class MenuItemRowDelegate;
    // A row's identity across publishes: an item (and which of the items sharing its id) or a slot.
    struct RowKey {
        QUuid id;
        int occurrence = 0;
        qint64 slot = -1;
        friend bool operator==(const RowKey&, const RowKey&) = default;
        friend size_t qHash(const RowKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.id, key.occurrence, key.slot);
        }
    };
    struct FillMotion {
        QColor from;
        QColor to;
        double progress = 1;
        MotionAnimation* animation = nullptr;
    };

    void paintRow(QPainter& painter, const QRect& cell, int row) const;
    int rowHeight(int row) const;
    int layoutTop(int row) const;
    double offset(int row) const;
    void rowsChanged();
    const std::vector<RowKey>& keys() const;
    int rowOfKey(const RowKey& key) const;
    void setHovered(int row);
    void updateRow(int row);
    void syncCross();
    void syncSelection();
    // The selected item's row, shown now, has the keys (off a free slot): it comes into view and,
    // with `tell`, readers hear it.
    void keysOnSelectedRow(bool tell);
    void moveFill(const QUuid& itemID, const QColor& from, const MotionCurve& curve);
    QColor targetFill(const QUuid& itemID) const;
    void placeRows(double progress);
    int dropRowAt(const QPoint& viewportPoint) const;
    void setDropRow(std::optional<int> row);
    void dropAccessibleRows();
    // Rows [first, last] that readers know tell them their names again where those changed.
    void tellNewNames(int first, int last);

    MenuItemListModel& m_model;
    const LurelIconRenderer& m_icons;
    const ItemDragState& m_drag;
    GlyphButton* m_cross;
    int m_crossRow = -1;
    int m_hovered = -1;
    int m_pressRow = -1;
    DragThreshold m_pressDrag;
    bool m_reduceMotion = false;
    std::optional<QUuid> m_selectedID;
    bool m_selectedShown = false;          // the selected item had a row when last synced
    std::optional<int64_t> m_keyboardSlot; // the free slot the keys are on, while no item row is selected
    QHash<QUuid, FillMotion> m_fills;

    mutable std::vector<RowKey> m_keys;
    mutable QHash<RowKey, int> m_rowOfKey;
    mutable bool m_keysDirty = true;
    QHash<RowKey, int> m_motionBefore; // key -> its drawn top, between prepareMotion and startMotion
    std::vector<int> m_from;
    std::vector<int> m_to;
    QSet<int> m_fading;
    double m_progress = 1;
    MotionAnimation* m_motion = nullptr;

    std::optional<int> m_dropRow; // the row a drag is over (-1: outside the rows)
    mutable QHash<RowKey, unsigned> m_accessibleRows;
};

} // namespace tessarune
