/*
 * Draws one menu as a vertical card of equally tall rows and turns pointer and assistive input on
 * those rows into signals. setContent builds the row list from the shared menu snapshot; painting,
 * hit testing and the accessible elements then work on row numbers, which rowItemIndex maps back
 * to menu items. Titles are cut to fit the first time paintEvent reaches them. A mouse click and
 * an assistive press end in the same pressPaintedElement. Slots may call setContent while a signal
 * is being sent, so hoverAt compares the generation counter before it touches rows again.
 */
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"

#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "Features/LurelRing/Views/LurelTextFit.hpp"
#include "Utilities/Localization.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessarune {

namespace MenuListLayout {

// Sorts positions instead of items, so a row can point back into the shared menu without a copy.
// Orders 3, -1, 3 give the indices 1, 0, 2.
std::vector<int> sortedItemIndices(const std::vector<MenuItem>& items) {
    std::vector<int> indices(items.size());
    std::iota(indices.begin(), indices.end(), 0);
    std::stable_sort(indices.begin(), indices.end(),
                     [&](int a, int b) { return items[a].order < items[b].order; });
    return indices;
}

double cardHeight(double headerHeight, double rowHeight, int rows) {
    return headerHeight + rowHeight * rows + bottomPadding;
}

} // namespace MenuListLayout

namespace {

namespace Layout = MenuListLayout;

const QString backTitle = L("戻る");
const LurelIcon backIcon = LurelIcon::sfSymbol(QStringLiteral("chevron.left"));

struct ListRow {
    int itemIndex = -1; // -1: the back row
    QString key;        // upper case; empty: no badge
    // Fitted to its room when the row is first drawn: a long list only ever draws a few of its rows.
    std::optional<QString> title;
    // Includes the badge's padding. It stays 0 until fittedTitle has run for the row, so drawing
    // must call that first.
    double badgeWidth = 0;
};

} // namespace

struct MenuListRuntimeView::State {
    SharedMenu menu;
    bool canGoBack = false;
    std::vector<ListRow> rows;
    // Goes back to 0 with each setContent, even when the rows and their fitted titles are kept, so
    // reopening an unchanged menu can leave it at 0.
    int titlesFitted = 0; // since the content was set
    // This and the next two are row numbers, not item indices, and lose their meaning when the
    // rows are rebuilt. setContent clears all three.
    std::optional<int> hovered;
    std::optional<int> chosen; // the row its selection key chose, for screen readers
    std::optional<int> pressed;
    QString header;
    int generation = 0; // counts setContent calls, so that a callback that replaces the content is noticed

    QFont headerFont = Typography::font(TextSize::caption, QFont::DemiBold);
    QFont iconFont = Typography::font(TextSize::listSymbol);
    QFont titleFont = Typography::font(TextSize::groupTitle);
    QFont keyFont = Typography::font(TextSize::hint, QFont::DemiBold, Typography::Design::monospaced); // digits line up
    QFont chevronFont = Typography::font(TextSize::caption, QFont::DemiBold);
    double headerHeight = 0;
    double rowHeight = 0;
    double chevronSide = 0;
};

MenuListRuntimeView::MenuListRuntimeView(QWidget* parent)
    : QWidget(parent)
    , m_state(std::make_unique<State>()) {
    A11y::apply(this, A11y::lurelRing::root);
    setMouseTracking(true);
    State& s = *m_state;
    // 12 pt above the text and 6 pt below it. paintEvent places the header with the same 12 and
    // takes off the sum, 18, so the numbers must change together.
    s.headerHeight = 12 + QFontMetricsF(s.headerFont).height() + 6;
    s.chevronSide = LurelIconRenderer::symbolSide(s.chevronFont);
    // A row is as tall as its tallest part: icon, title, key badge or chevron. The 16 is the
    // badge's minimum height in paintEvent. The height does not depend on the content, which lets
    // rows be found by division.
    const double content = std::max({15 * LurelIconRenderer::symbolScale, QFontMetricsF(s.titleFont).height(), 16.0,
                                     QFontMetricsF(s.keyFont).height(), s.chevronSide});
    s.rowHeight = content + 2 * Layout::rowPaddingY;
    // An icon file can finish loading after its row was painted with the fallback, so the view has
    // to be painted again.
    m_icons.setFileLoadedHandler([this] { update(); });
}

MenuListRuntimeView::~MenuListRuntimeView() = default;

void MenuListRuntimeView::setContent(const Menu& menu, bool canGoBack) {
    // The copy gets a new address, and setContent compares snapshots by pointer, so this overload
    // lays the rows out again even when the menu is equal to the last one.
    setContent(std::make_shared<const Menu>(menu), canGoBack);
}

void MenuListRuntimeView::setContent(SharedMenu shared, bool canGoBack) {
    State& s = *m_state;
    // The menu shown last, from the same snapshot (a held snapshot never changes): its rows, keys
    // and fitted titles stand, so the next open of an unchanged long list lays nothing out again.
    const bool sameRows = shared == s.menu && canGoBack == s.canGoBack;
    // The comparison above has to come before this move, which overwrites the old pointer. The new
    // one must not be null, as it is read right away.
    s.menu = std::move(shared);
    const Menu& menu = *s.menu;
    s.canGoBack = canGoBack;
    // Counted even when the rows are kept, because the hover state below is cleared in that case
    // too.
    ++s.generation;
    // Cleared without emitting hoveredItemChanged, so a host that replaces the content gets no
    // report that the old item was left.
    s.hovered.reset();
    s.chosen.reset();
    s.pressed.reset();
    s.titlesFitted = 0;
    if (!sameRows) {
        s.rows.clear();
        s.header = elidedLine(menu.name, s.headerFont, Layout::cardWidth - 2 * Layout::rowPaddingX);
        if (canGoBack) {
            s.rows.push_back(ListRow{});
        }
        // Keys are resolved over the whole menu in its list order, before sorting. An item missing
        // from the result gets an empty key and therefore no badge.
        const QHash<QUuid, QString> keys = MenuItem::resolvedSelectionKeys(menu.items);
        const std::vector<int> sorted = Layout::sortedItemIndices(menu.items);
        s.rows.reserve(s.rows.size() + sorted.size());
        for (int index : sorted) {
            ListRow row;
            row.itemIndex = index;
            row.key = keys.value(menu.items[static_cast<size_t>(index)].id()).toUpper();
            s.rows.push_back(std::move(row));
        }
    }
    setAccessibleName(menu.name);
    updateGeometry();
    update();
    paintedElementsChanged();
}

// Null for the back row and for a row number out of range. The pointer leads into the held
// snapshot, so don't keep it across a setContent or a signal.
const MenuItem* MenuListRuntimeView::rowItem(int row) const {
    const State& s = *m_state;
    const int itemIndex = rowItemIndex(row);
    return itemIndex >= 0 && s.menu ? &s.menu->items[static_cast<size_t>(itemIndex)] : nullptr;
}

QString MenuListRuntimeView::rowTitle(int row) const {
    const MenuItem* item = rowItem(row);
    return item != nullptr ? item->displayTitle() : backTitle;
}

bool MenuListRuntimeView::rowShowsChevron(int row) const {
    const MenuItem* item = rowItem(row);
    return item != nullptr && item->action.kind() == Action::Kind::openMenu;
}

// Fills the row's cache although the method is const, which works because the state sits behind a
// pointer. The row must be in range. An icon and title alone leave 240 - 28 - 20 - 11 - 11 - 4 =
// 166 pt; a badge of the minimum 22 pt and its spacing bring that down to 133.
const QString& MenuListRuntimeView::fittedTitle(int row) const {
    State& s = *m_state;
    ListRow& r = s.rows[static_cast<size_t>(row)];
    if (!r.title) {
        // Icon, title, a spacer of at least 4 pt, then the badge and the chevron at the right end.
        double room = Layout::cardWidth - 2 * Layout::rowPaddingX - Layout::iconFrameWidth - Layout::rowSpacing -
                      Layout::rowSpacing - 4;
        if (!r.key.isEmpty()) {
            // Narrow keys share a minimum width of 16 pt plus 6 pt of padding, so single letters
            // get badges of equal size where they fit in it.
            r.badgeWidth = std::max(16.0, QFontMetricsF(s.keyFont).horizontalAdvance(r.key)) + 6;
            room -= Layout::rowSpacing + r.badgeWidth;
        }
        if (rowShowsChevron(row)) {
            room -= Layout::rowSpacing + s.chevronSide;
        }
        r.title = elidedLine(rowTitle(row), s.titleFont, std::max(0.0, room));
        ++s.titlesFitted;
    }
    return *r.title;
}

int MenuListRuntimeView::titlesFitted() const { return m_state->titlesFitted; }

// The name is the whole title, not the one cut for drawing. A row counts as selected and focused
// through the pointer or through its selection key.
PaintedElement MenuListRuntimeView::paintedElement(int row) const {
    const ListRow& r = m_state->rows[static_cast<size_t>(row)];
    PaintedElement element;
    element.name = rowTitle(row);
    element.role = QAccessible::MenuItem; // the list is a menu, as the ring is
    element.rect = rowRect(row).toAlignedRect();
    element.selectable = true;
    element.selected = element.focused = m_state->hovered == row || m_state->chosen == row;
    element.keyBinding = r.key;
    return element;
}

// An id that is not in the list changes nothing. No repaint is asked for, since the chosen row is
// reported to screen readers but not drawn differently.
void MenuListRuntimeView::announceChosen(const QUuid& itemID) {
    const State& s = *m_state;
    for (size_t row = 0; row < s.rows.size(); ++row) {
        const int itemIndex = s.rows[row].itemIndex;
        if (itemIndex >= 0 && s.menu && static_cast<size_t>(itemIndex) < s.menu->items.size() &&
            s.menu->items[static_cast<size_t>(itemIndex)].id() == itemID) {
            m_state->chosen = static_cast<int>(row);
            paintedElementStateChanged(static_cast<int>(row));
            return;
        }
    }
}

// Numbers outside the current rows are ignored, so the lookups below stay in range.
void MenuListRuntimeView::pressPaintedElement(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    const int itemIndex = m_state->rows[static_cast<size_t>(row)].itemIndex;
    if (itemIndex < 0) {
        emit backRequested();
    } else {
        const MenuItem item = m_state->menu->items[static_cast<size_t>(itemIndex)]; // the host may replace the menu
        emit itemActivated(item);
    }
}

void MenuListRuntimeView::setIconSources(LurelIconRenderer::FileResolver files, DesktopAppIndex* apps) {
    m_icons.setFileResolver(std::move(files));
    m_icons.setAppIndex(apps);
}

// Before the first setContent paintEvent draws nothing, so the back title and both chevrons are
// drawn here by hand to load their glyphs in any case.
void MenuListRuntimeView::prewarm() {
    QPixmap target(size().isEmpty() ? sizeHint() : size());
    target.fill(Qt::transparent);
    render(&target);
    QPainter painter(&target);
    painter.setFont(m_state->titleFont);
    painter.drawText(QPointF(0, 20), backTitle);
    for (const char* name : {"chevron.left", "chevron.right"}) {
        m_icons.paint(painter, {0, 0, 20, 20}, LurelIcon::sfSymbol(QString::fromLatin1(name)),
                      {15, m_state->iconFont, LurelColors::ringTextPrimary});
    }
}

int MenuListRuntimeView::rowCount() const { return static_cast<int>(m_state->rows.size()); }

// Out of range gives -1 just as the back row does, so a caller that must tell them apart has to
// check the row number itself.
int MenuListRuntimeView::rowItemIndex(int row) const {
    return row >= 0 && row < rowCount() ? m_state->rows[row].itemIndex : -1;
}

// A card taller than the widget sticks out equally at both ends: 600 pt in a 400 pt widget starts
// at y = -100.
QRectF MenuListRuntimeView::cardRect() const {
    const State& s = *m_state;
    const double height = Layout::cardHeight(s.headerHeight, s.rowHeight, rowCount());
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - Layout::cardWidth * 0.5, centre.y() - height * 0.5, Layout::cardWidth, height};
}

QRectF MenuListRuntimeView::rowRect(int row) const {
    const QRectF card = cardRect();
    return {card.left(), card.top() + m_state->headerHeight + row * m_state->rowHeight, Layout::cardWidth,
            m_state->rowHeight};
}

std::optional<int> MenuListRuntimeView::rowAt(const QPointF& widgetPoint) const {
    // The rows are of one height: the one under the point is counted, not searched for.
    const int count = rowCount();
    if (count == 0) {
        return std::nullopt;
    }
    // Rounding can put the division one row off, so the neighbours are tested as well and the
    // rectangle decides, which also rules out points beside the card. A point on the border of two
    // rows goes to the upper one, because QRectF::contains counts edges as inside.
    const QRectF first = rowRect(0);
    const int guess = int(std::floor((widgetPoint.y() - first.top()) / m_state->rowHeight));
    for (int row = std::max(0, guess - 1); row <= std::min(count - 1, guess + 1); ++row) {
        if (rowRect(row).contains(widgetPoint)) {
            return row;
        }
    }
    return std::nullopt;
}

std::pair<int, int> MenuListRuntimeView::rowsWithin(const QRectF& area) const {
    // A long list's card runs far past the panel; only the rows the frame shows are drawn.
    const int count = rowCount();
    if (count == 0 || m_state->rowHeight <= 0) {
        return {0, 0};
    }
    const double top = rowRect(0).top();
    // With rows 36 pt high starting at y = 40, an area from 0 to 200 gives first = 0 and end = 5 +
    // 1 = 6. The extra row guards against rounding, and the lower bound of end keeps the range
    // from turning negative when the area misses the rows.
    const int first = std::clamp(int(std::floor((area.top() - top) / m_state->rowHeight)), 0, count);
    const int end = std::clamp(int(std::ceil((area.bottom() - top) / m_state->rowHeight)) + 1, first, count);
    return {first, end};
}

std::optional<int> MenuListRuntimeView::hoveredRow() const { return m_state->hovered; }

void MenuListRuntimeView::hoverAt(const std::optional<QPointF>& widgetPoint) {
    State& s = *m_state;
    const std::optional<int> target = widgetPoint ? rowAt(*widgetPoint) : std::nullopt;
    // Motion inside one row ends here, so the signals fire on crossing a row's border and not on
    // every move.
    if (target == s.hovered) {
        return;
    }
    const std::optional<int> previous = s.hovered;
    const int before = s.generation;
    // Leave the old row, then enter the new one; the back row reports nothing.
    if (s.hovered) {
        const int left = s.rows[*s.hovered].itemIndex;
        const int generation = s.generation;
        // Cleared before the signal, so a slot that asks for hoveredRow finds none.
        s.hovered.reset();
        if (left >= 0) {
            emit hoveredItemChanged(std::nullopt);
        }
        // The slot has set new content, and target was computed for the old rows.
        if (generation != s.generation) {
            return;
        }
    }
    if (target) {
        s.hovered = target;
        const int entered = s.rows[*target].itemIndex;
        if (entered >= 0) {
            // A copy: the host may set new content from inside the slot.
            const MenuItem item = s.menu->items[entered];
            emit hoveredItemChanged(item);
        }
    }
    // Readers are told about both rows after the hover has settled. The counter is checked again
    // for each, since the numbers mean other rows once a slot has replaced the content.
    for (const std::optional<int>& row : {previous, target}) {
        if (row && before == s.generation) {
            paintedElementStateChanged(*row);
        }
    }
    update();
}

QSize MenuListRuntimeView::sizeHint() const {
    const State& s = *m_state;
    return QSizeF(Layout::cardWidth, Layout::cardHeight(s.headerHeight, s.rowHeight, rowCount())).toSize();
}

void MenuListRuntimeView::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position()); }

void MenuListRuntimeView::leaveEvent(QEvent*) { hoverAt(std::nullopt); }

void MenuListRuntimeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_state->pressed = rowAt(event->position());
    }
}

void MenuListRuntimeView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    State& s = *m_state;
    const std::optional<int> pressed = s.pressed;
    s.pressed.reset();
    // A release on another row cancels the click. The empty case is tested first, because a press
    // and a release both outside the rows would compare equal. As setContent clears the press, one
    // begun on an old menu cannot activate a row of the new one.
    if (!pressed || rowAt(event->position()) != pressed) {
        return;
    }
    pressPaintedElement(*pressed);
}

void MenuListRuntimeView::paintEvent(QPaintEvent* event) {
    const State& s = *m_state;
    if (!s.menu) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(LurelColors::ringPlate);
    painter.drawRoundedRect(card, Layout::cardCorner, Layout::cardCorner);
    painter.setPen(QPen(LurelColors::ringPlateRim, 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so that the 1 pt rim lies inside the plate's edge.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Layout::cardCorner - 0.5, Layout::cardCorner - 0.5);

    painter.setFont(s.headerFont);
    painter.setPen(LurelColors::ringTextSecondary);
    painter.drawText(QRectF(card.left() + Layout::rowPaddingX, card.top() + 12, Layout::cardWidth - 2 * Layout::rowPaddingX,
                            s.headerHeight - 18),
                     Qt::AlignLeft | Qt::AlignVCenter, s.header);

    const QFontMetricsF keyMetrics(s.keyFont);
    const auto [firstShown, endShown] = rowsWithin(event->rect());
    for (int index = firstShown; index < endShown; ++index) {
        const QString& title = fittedTitle(index); // lays the row's badge out too
        const ListRow& row = s.rows[static_cast<size_t>(index)];
        const MenuItem* item = rowItem(index);
        const QRectF r = rowRect(index);
        if (s.hovered == index) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(LurelColors::ringTileRaised);
            painter.drawRoundedRect(r.adjusted(Layout::highlightInset, 0, -Layout::highlightInset, 0), Layout::highlightCorner,
                                    Layout::highlightCorner);
        }
        const QRectF content = r.adjusted(Layout::rowPaddingX, Layout::rowPaddingY, -Layout::rowPaddingX, -Layout::rowPaddingY);
        m_icons.paint(painter, QRectF(content.left(), content.top(), Layout::iconFrameWidth, content.height()),
                      item != nullptr ? item->icon : backIcon,
                      {15, s.iconFont, LurelColors::ringTextPrimary});
        // The right end of the free space. The chevron takes its place first and moves it left, so
        // the badge sits against the chevron, or against the padding when there is none.
        double right = content.right();
        if (rowShowsChevron(index)) {
            m_icons.paint(painter, QRectF(right - s.chevronSide, content.center().y() - s.chevronSide * 0.5,
                                          s.chevronSide, s.chevronSide),
                          LurelIcon::sfSymbol(QStringLiteral("chevron.right")),
                          {std::nullopt, s.chevronFont, LurelColors::ringTextMuted});
            right -= s.chevronSide + Layout::rowSpacing;
        }
        if (!row.key.isEmpty()) {
            const double height = std::max(16.0, keyMetrics.height());
            const QRectF badge(right - row.badgeWidth, content.center().y() - height * 0.5, row.badgeWidth, height);
            painter.setPen(Qt::NoPen);
            painter.setBrush(LurelColors::ringTileRaised);
            painter.drawRoundedRect(badge, 5, 5);
            painter.setPen(QPen(LurelColors::ringHairline, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
            painter.setFont(s.keyFont);
            painter.setPen(LurelColors::ringTextSecondary);
            painter.drawText(badge, Qt::AlignCenter, row.key);
        }
        const double titleLeft = content.left() + Layout::iconFrameWidth + Layout::rowSpacing;
        painter.setFont(s.titleFont);
        painter.setPen(LurelColors::ringTextPrimary);
        // This box may run under the badge; what keeps the text clear is the cut made in
        // fittedTitle. Without a chevron, a 22 pt badge starts 190 pt into the 212 pt content,
        // while the title ends by 31 + 133 = 164.
        painter.drawText(QRectF(titleLeft, content.top(), std::max(0.0, right - titleLeft), content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}

} // namespace tessarune
