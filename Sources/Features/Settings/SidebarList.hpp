#pragma once

#include "Features/Settings/SidebarRows.hpp"

#include <QWidget>

#include <vector>

namespace tessarune {

// A column of sidebar rows painted in one widget: only the rows in view are drawn, so hundreds of
// profiles cost nothing until they scroll in. The pointer's row is hovered; a click reports the row
// (or its delete control). Replacing the rows keeps the hover where the pointer is.
class SidebarList : public QWidget {
    Q_OBJECT
public:
    explicit SidebarList(SidebarRows::IconPainter appIcon, QWidget* parent = nullptr);

    void setRows(std::vector<SidebarRow> rows);
    const std::vector<SidebarRow>& rows() const { return m_rows; }
    // The row's rectangle in this widget's coordinates; empty for an index out of range.
    QRect rowRect(int index) const;
    // The first row that `match` accepts, or -1.
    int find(const std::function<bool(const SidebarRow&)>& match) const;
    int hoveredRow() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void rowClicked(int index);
    void deleteClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutRows();
    int rowAt(const QPointF& point) const;
    void setHovered(int index);

    SidebarRows::IconPainter m_appIcon;
    std::vector<SidebarRow> m_rows;
    std::vector<QRectF> m_frames;
    double m_height = 0;
    int m_hovered = -1;
};

} // namespace tessarune
