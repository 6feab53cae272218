#pragma once

#include "Data/Models/Menu.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/PaintedElements.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessarune {

class DesktopAppIndex;

namespace MenuListLayout {
inline constexpr double cardWidth = 240;
inline constexpr double cardCorner = 16;
inline constexpr double bottomPadding = 8;
inline constexpr double rowPaddingX = 14;
inline constexpr double rowPaddingY = 9;
inline constexpr double rowSpacing = 11;
inline constexpr double iconFrameWidth = 20;
inline constexpr double highlightInset = 6;
inline constexpr double highlightCorner = 9;

// Indices of `items` sorted by ascending order (signed); equal orders keep their list order.
std::vector<int> sortedItemIndices(const std::vector<MenuItem>& items);
// The card's height for a header and rows of the given heights.
double cardHeight(double headerHeight, double rowHeight, int rows);
} // namespace MenuListLayout

// A list menu at run time: a 240 pt card with the menu's name, an optional back row ("戻る") and one
// row per item in ascending order (icon, title, selection key, a chevron for sub-menus). The card is
// drawn centred in the widget and grows with its rows. Configured in place; nothing animates. Each
// row is an accessible menu item, named by its title and bound to its selection key, that presses as
// a click does; the view is named by the menu. Main thread only.
class MenuListRuntimeView : public QWidget, public PaintedElements {
    Q_OBJECT
public:
    explicit MenuListRuntimeView(QWidget* parent = nullptr);
    ~MenuListRuntimeView() override;

    // The menu is kept as shared, never copied.
    void setContent(SharedMenu menu, bool canGoBack);
    void setContent(const Menu& menu, bool canGoBack);
    void setIconSources(LurelIconRenderer::FileResolver files, DesktopAppIndex* apps);
    void prewarm();

    // Rows top to bottom: the back row (index -1 in `rowItemIndex`) then the items sorted by order.
    int rowCount() const;
    // Whether a row's icon file is still being read (the row shows the fallback meanwhile).
    bool iconFilesLoading() const { return m_icons.loadingFiles(); }
    // The item index (into the menu's items) of a row; -1 for the back row.
    int rowItemIndex(int row) const;
    QRectF cardRect() const;          // widget coordinates
    QRectF rowRect(int row) const;    // widget coordinates
    std::optional<int> rowAt(const QPointF& widgetPoint) const;
    // The rows [first, end) that meet `area` (widget coordinates).
    std::pair<int, int> rowsWithin(const QRectF& area) const;
    std::optional<int> hoveredRow() const;
    void hoverAt(const std::optional<QPointF>& widgetPoint);
    // Screen readers hear the item its selection key chose (the pointer's item they hear on hover).
    void announceChosen(const QUuid& itemID);

    // How many row titles were fitted to their room since the content was set (they are fitted when
    // first drawn).
    int titlesFitted() const;

    QSize sizeHint() const override;

    int paintedElementCount() const override { return rowCount(); }
    PaintedElement paintedElement(int row) const override;
    void pressPaintedElement(int row) override;
    bool paintedElementsAreRows() const override { return true; }

signals:
    // A click (or an assistive press) on an item row; the item is a copy, so the host may set new
    // content from the slot.
    void itemActivated(const MenuItem& item);
    void backRequested(); // the back row
    // The pointer entered an item row (the item) or left it (none).
    void hoveredItemChanged(const std::optional<MenuItem>& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const MenuItem* rowItem(int row) const; // none for the back row
    QString rowTitle(int row) const;        // whole, as a reader says it
    bool rowShowsChevron(int row) const;
    const QString& fittedTitle(int row) const;

    struct State;
    std::unique_ptr<State> m_state;
    LurelIconRenderer m_icons;
};

} // namespace tessarune
