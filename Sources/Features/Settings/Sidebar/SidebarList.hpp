#pragma once

#include "Features/Settings/Sidebar/SidebarRows.hpp"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <vector>

class QAccessibleInterface;

namespace tessarune {

// A column of sidebar rows painted in one widget: only the rows in view are drawn, so hundreds of
// profiles cost nothing until they scroll in. The pointer's row is hovered; a click reports the row
// (or its delete control) when the press and the release fall on the same one. Replacing the rows
// keeps the hover where the pointer is. The list is one Tab stop: Up/Down and Home/End move to a row
// and report it as reached (the add row only once Return or Space is pressed on it), Return and Space
// report the current row as clicked, Delete and the Menu key or Shift+F10 reach a profile's delete control; on a profile's
// row Tab stops once more on that control (Return or Space presses it) before it leaves. When the
// keyboard's profile goes, the keys go to the profile after it, else the one before, else the selected
// row, and readers hear that row. Profile and utility rows ease into and out of their hovered look
// over 0.12 s and their selected look over 0.16 s; the add row changes at once.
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
    // The row the keyboard is on, or -1.
    int currentRow() const { return m_current; }
    // Whether the keyboard is on the current row's delete control rather than on the row.
    bool deleteControlFocused() const { return m_onDelete && hasFocus(); }
    // Counts the times the rows were replaced.
    int rowsGeneration() const { return m_generation; }
    // What keeps a row apart from the others while the rows are replaced.
    static QString rowKey(const SidebarRow& row);
    // How far the row is into its looks now.
    SidebarRows::RowLook look(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // A click, Return or Space on the row.
    void rowClicked(int index);
    // The keys moved onto a row that shows a pane.
    void rowReached(int index);
    void deleteClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // One eased change of a look, from where it was towards 0 or 1.
    struct Ease {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
        double value(qint64 nowMs, double seconds) const;
    };
    struct Looks {
        Ease hover;
        Ease selected;
    };
    void retarget();
    void tick();

    void layoutRows();
    int rowAt(const QPointF& point) const;
    // What a press or release at `point` falls on: a row, and whether its delete control.
    std::pair<int, bool> partAt(const QPointF& point) const;
    void setHovered(int index);
    void setCurrent(int index);
    // What readers see of the current row (or of its delete control while the keys are on it); null
    // when there is none.
    QAccessibleInterface* currentAccessible() const;
    // The clickable row `step` rows away from the current one (or the first or last with `edge`).
    int neighbour(int step, bool edge) const;
    void openActions(int index);

    SidebarRows::IconPainter m_appIcon;
    std::vector<SidebarRow> m_rows;
    int m_generation = 0;
    std::vector<QRectF> m_frames;
    double m_height = 0;
    int m_hovered = -1;
    int m_current = -1;
    bool m_entering = false; // the focus is coming in: the row is told after the list
    bool m_onDelete = false; // the keyboard is on the current row's delete control
    std::pair<int, bool> m_pressed{-1, false};
    std::vector<Looks> m_looks;
    QElapsedTimer m_clock;
    QTimer m_animationTick;
};

} // namespace tessarune
