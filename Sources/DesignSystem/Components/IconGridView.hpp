#pragma once

#include "DesignSystem/PaintedElements.hpp"

#include <QAbstractScrollArea>

#include <functional>
#include <optional>

namespace tessarune {

// A scrolling grid of equal cells in flexible columns that paints only the rows in view. The cells
// are drawn by a callback; a click on a cell and the tooltip of the cell under the pointer are
// reported by index. Each cell is an accessible button named by its tooltip (or its own name) that
// presses as a click does. The grid is one Tab stop and takes the keys by the press rule of
// ListKeys: the arrow keys, Home/End and Page Up/Page Down move a cursor over the cells, which starts
// on the chosen cell, and a fresh Return or Space presses it as a click does, once however long it is
// held. Used by the icon picker's grids and the application grid.
class IconGridView : public QAbstractScrollArea, public PaintedElements {
    Q_OBJECT
public:
    struct Layout {
        int columns = 8;
        double columnSpacing = 5;
        double rowSpacing = 5;
        double cellHeight = 30;
        std::optional<double> cellWidth; // centred in its column; absent: the column's width
        double paddingTop = 1;
        double paddingBottom = 1;
        double paddingSide = 0;
    };
    using PaintCell = std::function<void(QPainter&, const QRectF&, int index)>;
    using CellText = std::function<QString(int index)>;
    using CellTest = std::function<bool(int index)>;

    explicit IconGridView(Layout layout, QWidget* parent = nullptr);

    void setPainter(PaintCell paint) { m_paint = std::move(paint); }
    void setTooltips(CellText tooltip) { m_tooltip = std::move(tooltip); }
    // The accessible name of a cell where the tooltip is no name (the tooltip then describes it).
    void setCellNames(CellText name) { m_name = std::move(name); }
    // Which cell is drawn as the chosen one; without a test no cell is selectable.
    void setCellSelected(CellTest selected) { m_selected = std::move(selected); }
    // The number of cells; the view scrolls back to the top when `resetScroll`.
    void setCount(int count, bool resetScroll = true);
    int count() const { return m_count; }

    // Geometry, in the viewport's coordinates with the current scroll position.
    QRectF cellRect(int index) const;
    std::optional<int> cellAt(const QPointF& point) const;
    double contentHeight() const;
    // Scrolls so that the cell is in view.
    void scrollToCell(int index);
    // How many cells the last paint drew.
    int lastPaintedCells() const { return m_lastPainted; }
    // The keyboard's cell; -1 before the grid first has the focus.
    int cursor() const { return m_cursor; }

    int paintedElementCount() const override { return m_count; }
    PaintedElement paintedElement(int index) const override;
    void pressPaintedElement(int index) override;

signals:
    void cellClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveCursor(int index);
    // The cursor onto the chosen cell (else the first) when the grid gets the keys.
    void enterCursor();
    int rows() const;
    void updateScrollBar();
    double columnWidth() const;

    Layout m_layout;
    PaintCell m_paint;
    CellText m_tooltip;
    CellText m_name;
    CellTest m_selected;
    int m_count = 0;
    int m_lastPainted = 0;
    int m_cursor = -1;
    bool m_entering = false; // the focus is coming in: the cell is told after the grid
};

} // namespace tessarune
