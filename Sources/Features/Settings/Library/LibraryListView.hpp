#pragma once

#include <QListView>

#include <array>

namespace tessarune {

class LibraryListModel;
class LurelIconRenderer;

// The painted list of one library section: trigger and action rows and group headers, each drawn
// from the model (only the rows on screen), with the row's buttons painted while the pointer is over
// it or it is selected. It grows with its rows (the pane scrolls). One Tab stop, by the press rule of
// ListKeys: Up/Down/Home/End move the selection, Return/Space act on it (edit, or rename a group),
// Delete does what its delete button does (each once however long it is held), and the Menu key or
// Shift+F10 asks for its menu. Rows and named headers are dragged
// as plain text; headers take dropped text.
class LibraryListView : public QListView {
    Q_OBJECT
public:
    enum class Part { none, body, move, edit, remove, title, dissolve };

    LibraryListView(LibraryListModel* model, const LurelIconRenderer& icons, QWidget* parent = nullptr);

    LibraryListModel* libraryModel() const { return m_model; }
    // Where a part of a row is, in the viewport's coordinates; empty when the row has no such part.
    QRect partRect(int row, Part part) const;
    Part partAt(int row, const QPoint& at) const;
    int hoveredRow() const { return m_hovered; }
    // Where the pointer last moved over the list (viewport coordinates).
    QPoint pointer() const { return m_pointer; }
    int targetedRow() const { return m_targeted; }
    int currentRow() const;
    void setCurrentRow(int row);
    // Whether a row's buttons are drawn (under the pointer, or selected).
    bool showsButtons(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // A row's height with its kind label on one line.
    static int rowHeight();
    static int headerHeight();
    // The height of `row` in a list `width` wide: a kind label that does not fit wraps and makes it taller.
    int rowHeightAt(int row, int width) const;
    static constexpr int rowSpacing = 7;

signals:
    void partClicked(int row, tessarune::LibraryListView::Part part);
    void rowActivated(int row);
    void deleteRequested(int row);
    void menuRequested(int row, QPoint globalPos);
    void textDropped(int row, QString text);
    // The rectangle (viewport coordinates) that the pane should scroll into sight.
    void visibleRectWanted(QRect rect);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHovered(int row);
    void setTargeted(int row);
    void updateRow(int row);
    int contentHeight(int width) const;
    QString dragPayload(int row) const;

    LibraryListModel* m_model;
    int m_hovered = -1;
    int m_targeted = -1;
    int m_pressRow = -1;
    Part m_pressPart = Part::none;
    QPoint m_pressAt;
    QPoint m_pointer{-1, -1};
    bool m_dragged = false;
    bool m_entering = false; // the focus is coming in: the row is told after the list
    struct Measured {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Measured, 4> m_contentHeights; // contentHeight's last answers, forgotten when the rows change
};

} // namespace tessarune
