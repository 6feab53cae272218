/*
 * Shows the library's saved triggers, actions and group headers as one list, and turns clicks,
 * keys and text drags on it into signals; what they change in the library is left to whoever
 * listens. Geometry has one source: `roomIn` and `rowTextIn` share out a row's width and
 * `partRect` places buttons and header parts, and painting, hit testing, tooltips and row heights
 * read from these, so they must change together. The hovered, targeted and current rows decide
 * what is lit, and changing one repaints the rows concerned. The view is as tall as its rows and
 * leaves scrolling to its surroundings, so `contentHeight` is its size, kept per width until the
 * model signals a change.
 */
#include "Features/Settings/Library/LibraryListView.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/Components/TextDrag.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/ListKeys.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Library/LibraryListModel.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

QColor ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}

// The fonts here are built on first call, not at load time when no application object exists yet,
// and then kept, so that measuring and painting use the very same font.
const QFont& nameFont() {
    static const QFont font = Typography::font(TextSize::columnTitle, QFont::DemiBold);
    return font;
}
const QFont& typeFont() {
    static const QFont font = Typography::font(TextSize::label);
    return font;
}
// Both variants are built on the first call, whichever is asked for. Measuring a value with the
// wrong one would give a pill that does not fit its text.
const QFont& valueFont(bool mono) {
    static const QFont plain = Typography::font(TextSize::field);
    static const QFont monospaced = Typography::font(TextSize::field, QFont::Normal, Typography::Design::monospaced);
    return mono ? monospaced : plain;
}
const QFont& headerFont() {
    static const QFont font = Typography::font(TextSize::label, QFont::DemiBold);
    return font;
}
const QFont& countFont() {
    static const QFont font = Typography::font(TextSize::rowSubtitle);
    return font;
}

// Measures of a trigger or action row. The text starts at 12 + 24 + 12 = 48 from the row's left
// edge; `roomIn`, `partRect` and `minimumSizeHint` each add these up themselves, so a new element
// in the row has to be entered in all three.
constexpr int rowPadX = 12;
constexpr int rowPadY = 9;
constexpr int rowGap = 12;
constexpr int tile = 24;
constexpr int clusterGap = 5;

// Measures of a group header. Its title starts at 6 + 11 + 7 = 24 from the left, and
// `headerHeight` adds the same vertical parts that `partRect` takes off again.
constexpr int headerInsetX = 6;
constexpr int headerInsetY = 4;
constexpr int headerAbove = 7;
constexpr int headerBelow = 1;
constexpr int headerGap = 7;
constexpr int gripWidth = 11;
constexpr int dissolveSide = 20;

// Stands in for the name of the header without a group. It is both painted and measured, so the
// title's clickable width fits it as it fits a real name.
const QString ungroupedTitle = L("未分類");

bool isHeader(const LibraryListModel& model, int row) {
    return model.entry(row).kind == LibraryListEntry::Kind::header;
}

// The frame a row paints in: its item rectangle without the spacing above it.
QRect frameOf(const QRect& item, int row) {
    // The first row has no spacing above it. The delegate's `sizeHint` adds the spacing under the
    // same condition; if the two differed, frames would be cut short or overlap the gap.
    return item.adjusted(0, row > 0 ? LibraryListView::rowSpacing : 0, 0, 0);
}

// Being lit changes only the fill and the strength of the symbol, never the size, so the rectangle
// painted is the one that `partRect` hit-tests.
void paintButton(QPainter& painter, const QRect& rect, const QString& symbol, bool lit) {
    paintBacking(painter, QRectF(rect), Radius::tile, lit ? LurelColors::glassRowHover : LurelColors::glassFieldFill,
                 LurelColors::glassFieldStroke);
    paintSymbol(painter, QRectF(rect), symbol, 11, ink(lit ? 0.85 : 0.55));
}

// A kind label's width on one line. The few labels there are are measured once, not once a row.
int typeLabelAdvance(const QString& label) {
    // Keyed by the label alone, which holds only as long as every label is set in `typeFont`.
    static QHash<QString, int> advances;
    const auto found = advances.constFind(label);
    if (found != advances.cend()) {
        return *found;
    }
    return *advances.insert(label, QFontMetrics(typeFont()).horizontalAdvance(label));
}

// The narrowest a value pill gets while it has room: its ellipsis and padding.
int leastPill(bool mono) {
    // The 18 is the pill's padding, 9 on each side, as `paintRow` insets the value when drawing
    // it.
    static const int plain = QFontMetrics(valueFont(false)).horizontalAdvance(QStringLiteral("…")) + 18;
    static const int monospaced = QFontMetrics(valueFont(true)).horizontalAdvance(QStringLiteral("…")) + 18;
    return mono ? monospaced : plain;
}

// How a row across `frame` shares its width, before its value is measured: the name and kind label
// start at `textLeft`, the buttons (which keep their room while hidden) at `clusterLeft`, and a value
// pill takes at most `room` of what lies between.
struct RowRoom {
    int textLeft = 0;
    int clusterLeft = 0;
    int between = 0;
    int room = 0;
    bool labelKeepsItsLine = false; // whatever the value, the kind label fits on one line
};
RowRoom roomIn(const QRect& frame, const LibraryRowContent& content, bool hasMove) {
    RowRoom row;
    // `right()` of a QRect is its last column, hence the + 1. Example: an action row 480 wide has
    // `right` 468, `clusterLeft` 468 - 72 - 10 = 386, `textLeft` 48 and `between` 386 - 12 - 48 =
    // 326. A trigger row has no move button, so its cluster starts at 415.
    const int right = frame.right() + 1 - rowPadX;
    row.clusterLeft = right - (hasMove ? 3 : 2) * tile - (hasMove ? 2 : 1) * clusterGap;
    row.textLeft = frame.left() + rowPadX + tile + rowGap;
    row.between = row.clusterLeft - rowGap - row.textLeft;
    const int label = typeLabelAdvance(content.typeLabel);
    // Without a value there is no pill to share with, and `room` stays 0: the label has all of
    // `between`.
    if (content.value.isEmpty()) {
        row.labelKeepsItsLine = label <= std::max(0, row.between);
        return row;
    }
    // The pill takes up to half the room; in a narrow row it leaves the kind label its one line
    // while it can still show its ellipsis, and the label wraps only past that.
    const int shared = std::max(0, row.between - (rowGap + 8 + rowGap));
    // What the pill may take if the label is to stay on one line; negative when the label alone is
    // too wide.
    const int labelRoom = shared - label;
    const int least = leastPill(content.valueIsMono);
    // Wide example: `between` 326 gives `shared` 294; a label of 60 leaves 234, so the pill gets
    // half of `between`, 163. Narrow example: `between` 86 gives `shared` 54; a label of 40 leaves
    // 14, and with a `least` of 30 the pill gets 30, leaving the label 24 to wrap in. The outer
    // `min` comes last so that the pill never exceeds `shared`, even if it then falls below
    // `least`.
    row.room = std::min(shared, std::max(least, std::min(std::max(0, row.between / 2), labelRoom)));
    // The pill is never wider than `labelRoom` then, so the label keeps `shared - labelRoom`.
    row.labelKeepsItsLine = labelRoom >= least;
    return row;
}

// Where a row's name and kind label go across `frame`: what the icon tile, the value pill and the
// buttons leave. `pill` gets the value pill's rectangle, empty without a value.
struct RowText {
    int left = 0;
    int width = 0;
};
// Measures the value, which `roomIn` avoids, and places the pill against the buttons with the text
// in what is left. `pill` is written only when there is a value, so a caller must hand in an empty
// rectangle to tell the two cases apart.
RowText rowTextIn(const QRect& frame, const LibraryRowContent& content, bool hasMove, QRect* pill = nullptr) {
    const RowRoom row = roomIn(frame, content, hasMove);
    int textRight = row.clusterLeft - rowGap;
    if (!content.value.isEmpty()) {
        const bool mono = content.valueIsMono;
        // Rounded up: a pill one fraction of a point short would elide a short value to nothing. A room
        // no wider than the padding is all taken, so the value need not be measured.
        const auto natural = [&] {
            return int(std::ceil(QFontMetricsF(valueFont(mono)).horizontalAdvance(content.value)));
        };
        // A short value gets a pill of its own width and leaves the rest to the text; a long one
        // stops at `room` and is elided when painted. With a natural width of 50 and a room of 163
        // the pill is 68 wide.
        const int pillWidth = row.room <= 18 ? row.room : std::min(natural() + 18, row.room);
        static const int plainHeight = QFontMetrics(valueFont(false)).height() + 6;
        static const int monoHeight = QFontMetrics(valueFont(true)).height() + 6;
        const int pillHeight = mono ? monoHeight : plainHeight;
        // `center()` rounds down to the pixel before the middle, so + 1 gives the half height: a
        // frame 54 high from 0 has its center at 26 and its middle at 27. `paintRow` and
        // `partRect` compute it the same way, which keeps pill, icon and buttons on one line.
        const int midY = frame.center().y() + 1;
        const QRect drawn(row.clusterLeft - rowGap - pillWidth, midY - pillHeight / 2, pillWidth, pillHeight);
        if (pill != nullptr) {
            *pill = drawn;
        }
        // These 32 are the same that `roomIn` takes off to get `shared`. If they differed, a label
        // promised one line could find less width than that and wrap in a row measured for one
        // line.
        textRight = drawn.left() - rowGap - 8 - rowGap;
    }
    // A very narrow row leaves nothing for the text; the width is then 0, not negative.
    return {row.textLeft, std::max(0, textRight - row.textLeft)};
}

// The kind label's height at `width`: it has no line limit and wraps onto as many lines as it needs.
int typeLabelHeight(const QString& label, int width) {
    // Row heights and painting both come through here with the same width, so a row is laid out
    // exactly as tall as the label later drawn in it.
    const QFontMetrics metrics(typeFont());
    if (typeLabelAdvance(label) <= width) {
        return metrics.height();
    }
    // Narrow rows of one kind share their widths: each wrap is measured once.
    static QHash<std::pair<QString, int>, int> wrapped;
    const std::pair key(label, width);
    const auto found = wrapped.constFind(key);
    if (found != wrapped.cend()) {
        return *found;
    }
    // Resizing meets a new width at every step and would grow the cache without end. Emptying it
    // costs only fresh measuring, as results are returned by value and nobody holds on to an
    // entry.
    if (wrapped.size() > 4096) {
        wrapped.clear();
    }
    // The bounds are tall enough not to limit the number of lines, and at least 1 wide, the same
    // minimum that `paintRow` uses for the rectangle it draws in.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, label);
    const int height = std::max(metrics.height(), bounds.height());
    return *wrapped.insert(key, height);
}

// Draws each row from the model; the view says which row is hovered, targeted or focused.
class LibraryRowDelegate final : public QStyledItemDelegate {
public:
    // The view becomes the delegate's parent and deletes it. The icon renderer is held by
    // reference and has to outlive both.
    LibraryRowDelegate(LibraryListView* view, const LurelIconRenderer& icons)
        : QStyledItemDelegate(view), m_view(view), m_icons(icons) {}

    // The height is measured at the viewport's width, since the label's wrapping depends on it,
    // and includes the spacing above the row that `frameOf` takes off again when painting.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int height = m_view->rowHeightAt(index.row(), m_view->viewport()->width());
        return {300, height + (index.row() > 0 ? LibraryListView::rowSpacing : 0)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The painter is shared by all the rows of one repaint: the pen, font and hints set for
        // this row must not carry over to the next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const int row = index.row();
        const QRect frame = frameOf(option.rect, row);
        if (isHeader(*m_view->libraryModel(), row)) {
            paintHeader(*painter, frame, row, option);
        } else {
            paintRow(*painter, frame, row, option);
        }
        painter->restore();
    }

private:
    bool focused(const QStyleOptionViewItem& option) const {
        // The item's own state is checked together with the view's real focus, so the ring goes
        // once the list loses the keyboard, though the row stays current.
        return (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
    }

    void paintFocusRing(QPainter& painter, const QRect& frame, double radius) const {
        QPen pen(LurelColors::accentHover, 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The 2 wide pen is centered on its path; moved in by 1, the ring lies wholly inside the
        // frame and is not cut off at the row's edge.
        painter.drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), radius, radius);
    }

    void paintRow(QPainter& painter, const QRect& frame, int row, const QStyleOptionViewItem& option) const {
        const LibraryListModel& model = *m_view->libraryModel();
        // Computed by the model at every call, so it is fetched once and used for the whole row.
        const LibraryRowContent content = model.content(row);
        const bool selected = option.state & QStyle::State_Selected;
        paintBacking(painter, QRectF(frame), Radius::card, selected ? LurelColors::glassRowHover : LurelColors::darkElevated,
                     LurelColors::glassFieldStroke);

        const int midY = frame.center().y() + 1;
        const QRect tileRect(frame.left() + rowPadX, midY - tile / 2, tile, tile);
        paintBacking(painter, QRectF(tileRect), Radius::tile, LurelColors::glassControlFill);
        if (content.icon) {
            IconStyle style;
            style.font = Typography::font(TextSize::caption, QFont::Medium);
            style.foreground = ink(0.62);
            m_icons.paint(painter, QRectF(tileRect.adjusted(4, 4, -4, -4)), *content.icon, style);
        } else {
            paintSymbol(painter, QRectF(tileRect), content.symbol, 11, ink(0.62));
        }

        const bool buttons = m_view->showsButtons(row);
        const QRect removeRect = m_view->partRect(row, LibraryListView::Part::remove);
        const QRect editRect = m_view->partRect(row, LibraryListView::Part::edit);
        const QRect moveRect = m_view->partRect(row, LibraryListView::Part::move);
        if (buttons) {
            // The pointer position is kept after the mouse has left the list, so it counts only
            // while this row is the hovered one. Otherwise a button would stay lit under a pointer
            // that is gone.
            const QPoint pointer = m_view->pointer();
            const bool under = m_view->hoveredRow() == row;
            paintButton(painter, editRect, QStringLiteral("pencil"), under && editRect.contains(pointer));
            paintButton(painter, removeRect, QStringLiteral("delete.left"), under && removeRect.contains(pointer));
            if (!moveRect.isEmpty()) {
                paintBacking(painter, QRectF(moveRect), Radius::tile, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
                paintSymbol(painter, QRectF(moveRect), QStringLiteral("folder"), 11, ink(0.55));
            }
        }
        QRect pill;
        // The width is shared out by whether the row has a move button, not by whether it is
        // showing. The text therefore does not shift when the buttons appear.
        const RowText text = rowTextIn(frame, content, !moveRect.isEmpty(), &pill);
        // Empty without a value, and also when the row is too narrow to leave the pill any room.
        if (!pill.isEmpty()) {
            const QFontMetricsF metrics(valueFont(content.valueIsMono));
            paintBacking(painter, QRectF(pill), Radius::tile, LurelColors::glassControlFill, LurelColors::glassFieldStroke);
            painter.setFont(valueFont(content.valueIsMono));
            painter.setPen(ink(0.78));
            painter.drawText(pill.adjusted(9, 0, -9, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             metrics.elidedText(content.value, Qt::ElideMiddle, pill.width() - 18));
        }
        const QFontMetrics nameMetrics(nameFont());
        // The kind label has no line limit: in a narrow row it wraps, and the row is as tall as it needs.
        const int typeHeight = typeLabelHeight(content.typeLabel, text.width);
        const int block = nameMetrics.height() + 1 + typeHeight;
        // Name and label are centered as one block, so a label that wraps pushes the name up as
        // much as it grows down.
        const int top = midY - block / 2;
        painter.setFont(withEmojiFallback(nameFont()));
        painter.setPen(LurelColors::textOnLight);
        painter.drawText(QRect(text.left, top, text.width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(content.name, Qt::ElideRight, text.width));
        painter.setFont(typeFont());
        painter.setPen(ink(0.5));
        painter.drawText(QRect(text.left, top + nameMetrics.height() + 1, std::max(1, text.width), typeHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content.typeLabel);
        if (focused(option)) {
            paintFocusRing(painter, frame, 9);
        }
    }

    // The title, the dissolve button and the pencil's room come from `partRect`, so what is drawn
    // is what reacts to a click. The ungrouped header gets no grip, pencil or dissolve button.
    void paintHeader(QPainter& painter, const QRect& frame, int row, const QStyleOptionViewItem& option) const {
        const LibraryListEntry& entry = m_view->libraryModel()->entry(row);
        const bool lit = m_view->showsButtons(row);
        // The space above and below that sets a header apart from its neighbors stays out of the
        // highlight.
        const QRectF highlight = QRectF(frame).adjusted(0, headerAbove, 0, -headerBelow);
        if (m_view->targetedRow() == row || (option.state & QStyle::State_Selected)) {
            paintBacking(painter, highlight, Radius::row, LurelColors::glassSelectionFill);
        }
        const QRect title = m_view->partRect(row, LibraryListView::Part::title);
        if (entry.group) {
            paintSymbol(painter, QRectF(frame.left() + headerInsetX, title.top(), gripWidth, title.height()),
                        QStringLiteral("line.3.horizontal"), 9, ink(lit ? 0.45 : 0.18));
        }
        const QString text = entry.group.value_or(ungroupedTitle);
        const QFontMetrics metrics(headerFont());
        painter.setFont(withEmojiFallback(headerFont()));
        painter.setPen(ink(entry.group ? 0.62 : 0.45));
        // 4 of gap and 10 of symbol, the same 14 that `partRect` adds to the title under the same
        // condition. The name is elided to what remains, so the pencil stays within the clickable
        // title.
        const int pencil = (entry.group && lit) ? 14 : 0;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, title.width() - pencil));
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shown);
        // The count follows the text as shown, not the title's full rectangle, so it stays close
        // to a name that was shortened.
        int x = title.left() + metrics.horizontalAdvance(shown);
        if (pencil) {
            paintSymbol(painter, QRectF(x + 4, title.top(), 10, title.height()), QStringLiteral("pencil"), 9, ink(0.4));
            x += pencil;
        }
        painter.setFont(countFont());
        painter.setPen(ink(0.4));
        painter.drawText(QRect(x + headerGap, title.top(), 60, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(entry.count));
        const QRect dissolve = m_view->partRect(row, LibraryListView::Part::dissolve);
        if (lit && !dissolve.isEmpty()) {
            paintBacking(painter, QRectF(dissolve), Radius::chip, LurelColors::glassControlFill);
            paintSymbol(painter, QRectF(dissolve), QStringLiteral("delete.left"), 10, ink(0.55));
        }
        if (focused(option)) {
            paintFocusRing(painter, highlight.toAlignedRect(), 7);
        }
    }

    LibraryListView* m_view;
    const LurelIconRenderer& m_icons;
};

} // namespace

// The height of a row whose label fits on one line: the taller of the text block and the icon
// tile, plus padding. A name of 20 and a label of 16 give 20 + 1 + 16 + 18 = 55. Measured once, as
// the fonts do not change.
int LibraryListView::rowHeight() {
    static const int height =
        std::max(QFontMetrics(nameFont()).height() + 1 + QFontMetrics(typeFont()).height(), tile) + 2 * rowPadY;
    return height;
}

// The height without the spacing above the row. The common case ends early, before the value is
// measured; only a label that may wrap needs the full split of the width.
int LibraryListView::rowHeightAt(int row, int width) const {
    if (isHeader(*m_model, row)) {
        return headerHeight();
    }
    const LibraryRowContent content = m_model->content(row);
    // Has to agree with `partRect`, which gives a move button to action rows only; `paintRow` goes
    // by that rectangle.
    const bool hasMove = m_model->entry(row).kind == LibraryListEntry::Kind::action;
    // Only the width matters to the split, so any height will do here.
    const QRect frame(0, 0, width, rowHeight());
    if (roomIn(frame, content, hasMove).labelKeepsItsLine) {
        return rowHeight();
    }
    const RowText text = rowTextIn(frame, content, hasMove);
    const int typeHeight = typeLabelHeight(content.typeLabel, text.width);
    const int block = QFontMetrics(nameFont()).height() + 1 + typeHeight;
    // With a name of 20, a label wrapped onto two lines of 16 gives 20 + 1 + 32 + 18 = 71, against
    // 55 for one line.
    return std::max(block, tile) + 2 * rowPadY;
}

int LibraryListView::headerHeight() {
    // At least the 20 of the dissolve button, so it fits the line even with a small font. A line
    // of 20 makes a header of 7 + 8 + 20 + 1 = 36.
    const int line = std::max(QFontMetrics(headerFont()).height(), 20);
    return headerAbove + headerInsetY * 2 + line + headerBelow;
}

LibraryListView::LibraryListView(LibraryListModel* model, const LurelIconRenderer& icons, QWidget* parent)
    : QListView(parent), m_model(model) {
    setModel(model);
    setItemDelegate(new LibraryRowDelegate(this, icons));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The built-in dragging of items is off: the mouse and drag handlers below carry plain text
    // instead. The viewport must then be told separately to accept drops, or no drag events would
    // reach them.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    // The height is fixed to what the rows need, and depends on the width because labels wrap.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A narrower list may wrap a kind label onto another line: the rows are laid out again.
    setResizeMode(QListView::Adjust);
    // Rows may have gone from under the hovered or targeted index, and one past the end must not
    // be kept. The layout around the list then has to ask for its new height.
    const auto resized = [this] {
        if (m_hovered >= m_model->rowCount()) {
            m_hovered = -1;
        }
        if (m_targeted >= m_model->rowCount()) {
            m_targeted = -1;
        }
        updateGeometry();
    };
    // Connected before the slots that call `updateGeometry`: slots run in the order they were
    // connected, so the old heights are gone before new ones can be asked for.
    const auto remeasure = [this] { m_contentHeights = {}; };
    connect(model, &QAbstractItemModel::rowsInserted, this, remeasure);
    connect(model, &QAbstractItemModel::rowsRemoved, this, remeasure);
    connect(model, &QAbstractItemModel::rowsMoved, this, remeasure);
    connect(model, &QAbstractItemModel::modelReset, this, remeasure);
    connect(model, &QAbstractItemModel::layoutChanged, this, remeasure);
    connect(model, &QAbstractItemModel::dataChanged, this, remeasure);
    connect(model, &QAbstractItemModel::rowsInserted, this, resized);
    connect(model, &QAbstractItemModel::rowsRemoved, this, resized);
    connect(model, &QAbstractItemModel::modelReset, this, resized);
    // A changed value or kind may change how many lines a row's kind label takes.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        scheduleDelayedItemsLayout();
        updateGeometry();
    });
}

int LibraryListView::contentHeight(int width) const {
    // Asked many times a layout, at a few widths (size hints, height for width, the list's own):
    // measured once a width until the rows change.
    for (const Measured& measured : m_contentHeights) {
        if (measured.width == width) {
            return measured.height;
        }
    }
    const int rows = m_model->rowCount();
    // Spacing lies only between rows, as in the delegate's `sizeHint`: three rows have two gaps,
    // and an empty list has height 0.
    int height = std::max(0, rows - 1) * rowSpacing;
    for (int row = 0; row < rows; ++row) {
        height += rowHeightAt(row, width);
    }
    // Newest first: the measurement at the back, the oldest, makes way.
    std::shift_right(m_contentHeights.begin(), m_contentHeights.end(), 1);
    m_contentHeights.front() = {width, height};
    return height;
}

QSize LibraryListView::sizeHint() const {
    return {480, contentHeight(viewport()->width())};
}

QSize LibraryListView::minimumSizeHint() const {
    // Room for the padding, the icon tile and all three buttons, 182 in all. Of the 40 in between,
    // 12 go to the gap before the buttons and 28 are left for the text.
    return {rowPadX * 2 + tile + rowGap + 40 + 3 * tile + 2 * clusterGap, contentHeight(viewport()->width())};
}

int LibraryListView::heightForWidth(int width) const {
    // No frame and no scroll bars: the rows are as wide as the list.
    return contentHeight(width);
}

int LibraryListView::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

// A row outside the list is ignored and the current row kept, so callers can pass the -1 that
// `indexAt` gives for an empty place.
void LibraryListView::setCurrentRow(int row) {
    if (row >= 0 && row < m_model->rowCount()) {
        setCurrentIndex(m_model->index(row));
    }
}

// The current row counts as well as the hovered one, so that the buttons also show when moving by
// keyboard. The check against 0 matters: with nothing hovered or current both are -1, and a row of
// -1 would match.
bool LibraryListView::showsButtons(int row) const {
    return row >= 0 && (row == m_hovered || row == currentRow());
}

// Where a part lies, in viewport coordinates. A part the row does not have gives an empty
// rectangle, which contains no point, so `partAt` passes over it. Buttons have their rectangle
// even while hidden, because their room is kept free.
QRect LibraryListView::partRect(int row, Part part) const {
    if (row < 0 || row >= m_model->rowCount()) {
        return {};
    }
    const QRect frame = frameOf(visualRect(m_model->index(row)), row);
    if (isHeader(*m_model, row)) {
        const LibraryListEntry& entry = m_model->entry(row);
        const int top = frame.top() + headerAbove + headerInsetY;
        // Takes off what `headerHeight` added: of a header 36 high, 11 above and 5 below go, and
        // the line keeps 20.
        const int lineHeight = frame.bottom() + 1 - headerBelow - headerInsetY - top;
        switch (part) {
        case Part::title: {
            const int left = frame.left() + headerInsetX + gripWidth + headerGap;
            int width = QFontMetrics(headerFont()).horizontalAdvance(entry.group.value_or(ungroupedTitle));
            if (entry.group && showsButtons(row)) {
                width += 4 + 10;
            }
            // 80 at the right stay out of the title, for the count and the dissolve button. A
            // header 480 wide allows a title of 480 - 24 - 80 = 376, and a longer name is elided.
            const int maxWidth = std::max(0, frame.width() - (left - frame.left()) - 80);
            return QRect(left, top, std::min(width, maxWidth), lineHeight);
        }
        case Part::dissolve:
            if (!entry.group) {
                return {};
            }
            return QRect(frame.right() + 1 - headerInsetX - dissolveSide, top + (lineHeight - dissolveSide) / 2,
                         dissolveSide, dissolveSide);
        case Part::body:
            return frame;
        default:
            return {};
        }
    }
    const int midY = frame.center().y() + 1;
    const int right = frame.right() + 1 - rowPadX;
    switch (part) {
    case Part::remove:
        // Buttons are placed from the right edge inward. In a row 480 wide, remove starts at 444,
        // edit at 415 and move at 386, the `clusterLeft` that `roomIn` finds for an action row.
        return QRect(right - tile, midY - tile / 2, tile, tile);
    case Part::edit:
        return QRect(right - 2 * tile - clusterGap, midY - tile / 2, tile, tile);
    case Part::move:
        if (m_model->entry(row).kind != LibraryListEntry::Kind::action) {
            return {};
        }
        return QRect(right - 3 * tile - 2 * clusterGap, midY - tile / 2, tile, tile);
    case Part::body:
        return frame;
    default:
        return {};
    }
}

LibraryListView::Part LibraryListView::partAt(int row, const QPoint& at) const {
    if (row < 0) {
        return Part::none;
    }
    // The body is tried last since it covers the whole row and would hide every other part.
    for (const Part part : {Part::move, Part::edit, Part::remove, Part::title, Part::dissolve}) {
        if (partRect(row, part).contains(at)) {
            return part;
        }
    }
    return partRect(row, Part::body).contains(at) ? Part::body : Part::none;
}

// Ignores rows outside the list, so the setters below can pass an old or new value of -1
// unchecked.
void LibraryListView::updateRow(int row) {
    if (row >= 0 && row < m_model->rowCount()) {
        viewport()->update(visualRect(m_model->index(row)));
    }
}

// Both rows are repainted: the one left loses its buttons and the one entered gains them.
void LibraryListView::setHovered(int row) {
    if (row == m_hovered) {
        return;
    }
    updateRow(m_hovered);
    m_hovered = row;
    updateRow(m_hovered);
}

void LibraryListView::setTargeted(int row) {
    if (row == m_targeted) {
        return;
    }
    updateRow(m_targeted);
    m_targeted = row;
    updateRow(m_targeted);
}

void LibraryListView::scrollTo(const QModelIndex& index, ScrollHint) {
    // The view is as tall as its rows: the pane around it does the scrolling.
    if (index.isValid()) {
        emit visibleRectWanted(visualRect(index));
    }
}

void LibraryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (m_entering) {
        // Not the list view's own, which tells readers of the row before the list is told of.
        QAbstractItemView::currentChanged(current, previous);
    } else {
        QListView::currentChanged(current, previous);
    }
    // The buttons and the title's pencil follow the selection.
    if (previous.isValid()) {
        updateRow(previous.row());
    }
}

void LibraryListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // A screen reader's action on a row selects it without making it current: make it current, as a
    // click does. A current row it unselects is selected again.
    const QModelIndexList rows = selected.indexes();
    // The comparison also ends the recursion: setting the current index can change the selection
    // and come back here, where the two then agree.
    if (!rows.isEmpty() && rows.first() != currentIndex()) {
        setCurrentIndex(rows.first());
    } else if (rows.isEmpty() && !deselected.isEmpty()) {
        // Put off until the selection change under way is complete. By then the current row may be
        // gone or selected again, so both are checked anew, and the timer is dropped if the view
        // is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (currentIndex().isValid() && !selectionModel()->isSelected(currentIndex())) {
                selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
            }
        });
    }
}

void LibraryListView::focusInEvent(QFocusEvent* event) {
    // Set while the base class and the lines below may pick a first row, so that `currentChanged`
    // leaves out the list view's own announcement. The row is told at the end, by
    // `tellRowAfterEntry`.
    m_entering = true;
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && m_model->rowCount() > 0) {
        setCurrentRow(0);
    }
    m_entering = false;
    // The focus ring depends on the view's focus, which changes without any change of row.
    updateRow(currentRow());
    tellRowAfterEntry(this, [this] {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
        // The row is looked up when this runs, not when it is handed over, so it is the row
        // current at that time. The model has one column, so the row number serves as the child's
        // index.
        tellFocus(list != nullptr && currentIndex().isValid() ? list->child(currentIndex().row()) : nullptr);
    });
}

void LibraryListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    updateRow(currentRow());
}

void LibraryListView::keyPressEvent(QKeyEvent* event) {
    const int row = currentRow();
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    // Handled before the check for modifiers below, which concerns only the acting and moving
    // keys.
    if (event->key() == Qt::Key_Menu || shiftF10) {
        if (row >= 0) {
            const QRect frame = partRect(row, Part::body);
            // There is no pointer to go by, so the menu opens at the row's left padding, halfway
            // down.
            emit menuRequested(row, viewport()->mapToGlobal(QPoint(frame.left() + rowPadX, frame.center().y())));
        }
        event->accept();
        return;
    }
    const int key = event->key();
    const bool acting = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Delete;
    if ((acting || ListKeys::moves(key)) && !ListKeys::acts(*event)) {
        event->accept(); // a held key edits or deletes once; with a modifier these keys do nothing
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (row >= 0) {
            emit rowActivated(row);
        }
        // Accepted even without a current row, so the key does not go on to the widgets around the
        // list.
        event->accept();
        return;
    case Qt::Key_Delete:
        if (row >= 0) {
            emit deleteRequested(row);
        }
        event->accept();
        return;
    default:
        // Moving keys that passed the check above end up here: the list view itself changes the
        // current row.
        QListView::keyPressEvent(event);
    }
}

void LibraryListView::contextMenuEvent(QContextMenuEvent* event) {
    int row = currentRow();
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click on an empty place gives -1: the current row stays as it is and no menu
        // opens.
        row = indexAt(viewport()->mapFromGlobal(event->globalPos())).row();
        setCurrentRow(row);
    } else if (row >= 0) {
        const QRect frame = partRect(row, Part::body);
        at = viewport()->mapToGlobal(QPoint(frame.left() + rowPadX, frame.center().y()));
    }
    if (row >= 0) {
        emit menuRequested(row, at);
    }
    event->accept();
}

// The base class is not called, so its own selecting and dragging never start. The press is only
// noted here; `mouseMoveEvent` may make it a drag and `mouseReleaseEvent` a click.
void LibraryListView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    // Other buttons select the row too, but with -1 here they can start neither a drag nor a
    // click.
    m_pressRow = event->button() == Qt::LeftButton ? row : -1;
    m_pressPart = partAt(row, at);
    m_pressAt = at;
    m_dragged = false;
    if (row >= 0) {
        setCurrentRow(row);
    }
    // Comes after the row is made current: `focusInEvent` picks the first row when there is none,
    // and would jump there before the pressed one.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// The text a row carries when dragged; empty for rows that cannot be dragged, which are triggers
// and the ungrouped header. The row must be in the list.
QString LibraryListView::dragPayload(int row) const {
    const LibraryListEntry& entry = m_model->entry(row);
    switch (entry.kind) {
    case LibraryListEntry::Kind::action:
        return LibraryDnD::actionPayload(entry.id);
    case LibraryListEntry::Kind::header:
        return entry.group ? LibraryDnD::groupPayload(*entry.group) : QString();
    case LibraryListEntry::Kind::trigger:
        break;
    }
    return {};
}

void LibraryListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_pointer = at;
    if (!(event->buttons() & Qt::LeftButton)) {
        setHovered(indexAt(at).row());
        updateRow(m_hovered); // a button under the pointer lightens
        return;
    }
    // Small movements within a click are not a drag. With a start distance of 10, moving 6 across
    // and 3 down is still a click, and 6 across and 4 down starts a drag.
    if (m_pressRow < 0 || m_dragged || (at - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    const QString payload = dragPayload(m_pressRow);
    // Nothing is marked as dragged, so releasing on the same part still counts as a click.
    if (payload.isEmpty()) {
        return;
    }
    // Set before the drag runs, so further moves cannot start a second one and the release is not
    // taken for a click.
    m_dragged = true;
    const QRect frame = partRect(m_pressRow, Part::body);
    // The view may be destroyed while the drag is running, so its members are touched afterwards
    // only if it is still there.
    QPointer<LibraryListView> self(this);
    // The picture is the row as it looks now, held at the point where it was pressed, so it does
    // not jump under the pointer.
    runTextDrag(this, payload, viewport()->grab(frame), m_pressAt - frame.topLeft());
    if (self) {
        m_pressRow = -1;
    }
}

void LibraryListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    const bool click = event->button() == Qt::LeftButton && !m_dragged && row >= 0 && row == m_pressRow;
    const Part part = partAt(row, at);
    m_pressRow = -1;
    // A press on one part and a release on another does nothing.
    if (click && part == m_pressPart && part != Part::none && part != Part::body) {
        emit partClicked(row, part);
    }
    event->accept();
}

void LibraryListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press counts as an ordinary one, so two quick clicks on a button are two clicks.
    // The base class's double click handling is left out.
    mousePressEvent(event);
}

bool LibraryListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        // No move event arrives once the pointer is outside, so the hovered row is cleared here.
        setHovered(-1);
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = indexAt(help->pos()).row();
        QString tip;
        switch (partAt(row, help->pos())) {
        case Part::edit:
            tip = L("編集");
            break;
        case Part::remove:
            tip = L("削除");
            break;
        case Part::move:
            tip = L("グループへ移動");
            break;
        case Part::dissolve:
            tip = L("グループを解散（中身は未分類に残る）");
            break;
        case Part::title:
            if (m_model->entry(row).group) {
                tip = L("クリックでグループ名を変更");
            }
            break;
        default:
            break;
        }
        // Moving on to a part without a tip takes away the one still showing.
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void LibraryListView::dragEnterEvent(QDragEnterEvent* event) {
    // Any text is welcome, so a header lights up even for a drop that will be ignored.
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// Only headers take a drop, the ungrouped one included. Over any other place the event is refused
// and the highlight cleared, so a lit header is one that a drop would reach.
void LibraryListView::dragMoveEvent(QDragMoveEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0 && isHeader(*m_model, row) && event->mimeData()->hasText()) {
        setTargeted(row);
        event->acceptProposedAction();
    } else {
        setTargeted(-1);
        event->ignore();
    }
}

void LibraryListView::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(-1);
}

void LibraryListView::dropEvent(QDropEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    // A drop ends the drag without a leave event, so the highlight is cleared here, before either
    // outcome.
    setTargeted(-1);
    if (row < 0 || !isHeader(*m_model, row)) {
        event->ignore();
        return;
    }
    const QString text = event->mimeData()->text(); // read now: the data goes with the drag
    event->acceptProposedAction();
    // The text is passed on unread: whoever receives the signal decides whether it means anything
    // for this header.
    emit textDropped(row, text);
}

} // namespace tessarune
