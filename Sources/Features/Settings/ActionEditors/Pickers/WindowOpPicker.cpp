/*
 * Draws window operations as small glyph-and-caption tiles and arranges them in titled grid
 * sections. The picker builds its tiles from one static section table, then hands them all to
 * OptionGroupKeys as a single group. A click goes through the picker, which stores the operation,
 * updates the checked state of the tiles and then signals. Tiles never toggle themselves, so the
 * picker's stored operation stays the source of what is marked.
 */
#include "Features/Settings/ActionEditors/Pickers/WindowOpPicker.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Pickers/OptionGroupKeys.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

constexpr double glyphSize = 13;
constexpr double captionFullSize = TextSize::tag;
constexpr double captionMinimumScale = 0.8;
constexpr double tilePaddingY = 7;
constexpr double tileSpacing = 4;
constexpr double tileRadius = 8;
constexpr double selectedBorder = 1.5;
constexpr double titleSize = TextSize::footnote;
constexpr double titleTracking = 0.3;
constexpr int sectionSpacing = 9;
constexpr int sectionInnerSpacing = 5;
constexpr int gridSpacing = 6;

QFont captionFont(double size, bool selected) {
    return Typography::font(size, selected ? QFont::DemiBold : QFont::Normal);
}

double glyphSide() {
    return LurelIconRenderer::symbolSide(Typography::font(glyphSize, QFont::Medium));
}

// Measured at full size and in the heavier weight whatever the tile's state, so choosing a tile or
// shrinking its caption does not change the tile's height.
double captionLineHeight() {
    return QFontMetricsF(captionFont(captionFullSize, true)).height();
}

} // namespace

WindowOpTile::WindowOpTile(WindowOp op, QWidget* parent)
    : QAbstractButton(parent)
    , m_op(op) {
    setObjectName(A11y::actionPickers::windowOp(toText(op)));
    setToolTip(OperationNames::displayName(op));
    setAccessibleName(OperationNames::displayName(op));
    FocusRing::setShape(this, tileRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WindowOpTile::setSelected(bool selected) {
    if (isChecked() != selected) {
        setChecked(selected);
    }
}

// Measures in the chosen weight even for a tile at rest, so the size does not change on selection.
// With a full size of 8.5, a caption 50 wide in a 45 wide tile gets 8.5 * 0.9 = 7.65; in a 30 wide
// tile the ratio 0.6 is raised to 0.8, giving 6.8, and paintEvent elides the rest. The test for a
// zero natural width keeps the division defined.
double WindowOpTile::captionSize(const QString& caption, double width) {
    const double natural = QFontMetricsF(captionFont(captionFullSize, true)).horizontalAdvance(caption);
    if (natural <= width || natural <= 0) {
        return captionFullSize;
    }
    return captionFullSize * std::max(captionMinimumScale, width / natural);
}

QSize WindowOpTile::sizeHint() const {
    // These are the terms paintEvent lays out from top to bottom, so a change to the spacing there
    // has to be matched here. Rounding up keeps a fractional height from being cut.
    const double height = 2 * tilePaddingY + glyphSide() + tileSpacing + captionLineHeight();
    return {40, int(std::ceil(height))};
}

// Lets the grid squeeze a tile below its hinted width, but not its height; captions then shrink or
// elide.
QSize WindowOpTile::minimumSizeHint() const {
    return {10, sizeHint().height()};
}

void WindowOpTile::paintEvent(QPaintEvent*) {
    const bool chosen = isSelected();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (chosen) {
        paintBacking(painter, bounds, tileRadius, LurelColors::glassSelectionFill, LurelColors::ringLimeEdge,
                     selectedBorder);
    } else {
        paintBacking(painter, bounds, tileRadius, LurelColors::glassControlFill);
    }
    const double side = glyphSide();
    const QRectF glyphFrame(0, tilePaddingY, bounds.width(), side);
    paintSymbol(painter, glyphFrame, OperationNames::glyph(m_op), glyphSize,
                chosen ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.62));
    const QString caption = OperationNames::shortName(m_op);
    const double size = captionSize(caption, bounds.width());
    const QFont font = captionFont(size, chosen);
    // The frame keeps the full-size line height, so a shrunk caption stays centred on the same
    // line as its neighbours.
    const QRectF captionFrame(0, glyphFrame.bottom() + tileSpacing, bounds.width(), captionLineHeight());
    painter.setFont(font);
    painter.setPen(chosen ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.55));
    painter.drawText(captionFrame, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(caption, Qt::ElideRight, bounds.width()));
}

// Built once and shared by reference. The order here is also the order of the tiles, and so the
// reading order the arrow keys follow.
const std::vector<WindowOpPicker::Section>& WindowOpPicker::sections() {
    static const std::vector<Section> list{
        {QT_TRID_NOOP("半分"), {WindowOp::leftHalf, WindowOp::rightHalf, WindowOp::topHalf, WindowOp::bottomHalf}},
        {QT_TRID_NOOP("四隅"), {WindowOp::topLeft, WindowOp::topRight, WindowOp::bottomLeft, WindowOp::bottomRight}},
        {QT_TRID_NOOP("三分割"), {WindowOp::leftThird, WindowOp::centerThird, WindowOp::rightThird}},
        {QT_TRID_NOOP("その他"), {WindowOp::maximize, WindowOp::center, WindowOp::nextDisplay}},
    };
    return list;
}

WindowOpPicker::WindowOpPicker(WindowOp selected, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(sectionSpacing);
    QFont titleFont = Typography::font(titleSize, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, titleTracking);
    for (const Section& section : sections()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(sectionInnerSpacing);
        // Section titles are shown as written, untranslated.
        auto* title = new QLabel(L(section.title), this);
        title->setFont(titleFont);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.4));
        title->setPalette(palette);
        block->addWidget(title);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(gridSpacing);
        grid->setVerticalSpacing(gridSpacing);
        // Equal stretch shares the width evenly between the four columns, so that tiles line up
        // from one section to the next.
        for (int c = 0; c < columns; ++c) {
            grid->setColumnStretch(c, 1);
        }
        for (size_t i = 0; i < section.ops.size(); ++i) {
            // Tiles of all sections are children of the picker itself: OptionGroupKeys compares
            // their geometry, which is relative to the parent, so Up and Down can cross from one
            // section to another.
            auto* tile = new WindowOpTile(section.ops[i], this);
            // The selection is stored before the signal, so a slot reading selected() gets the new
            // operation. Clicking the chosen tile signals again, while a direct call to
            // setSelected signals nothing.
            connect(tile, &WindowOpTile::clicked, this, [this, op = section.ops[i]] {
                setSelected(op);
                emit opPicked(op);
            });
            grid->addWidget(tile, int(i) / columns, int(i) % columns);
            m_tiles.push_back(tile);
        }
        // A short section leaves its last cells empty; a blank widget holds them, since a grid
        // drops the spacing of an empty column and its tiles would come out wider.
        for (size_t i = section.ops.size(); i % columns != 0; ++i) {
            auto* blank = new QWidget(this);
            blank->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Matches the tile's minimum width, so a blank cell can shrink as far as a tile can.
            blank->setMinimumWidth(10);
            grid->addWidget(blank, int(i) / columns, int(i) % columns);
        }
        block->addLayout(grid);
        column->addLayout(block);
    }
    // Runs once, after the loop, because the keys work on the complete list of tiles.
    OptionGroupKeys::install({m_tiles.begin(), m_tiles.end()});
    // Applied after the install because setChecked has no effect on a button that is not
    // checkable, and the tile's constructor does not make it so.
    setSelected(selected);
}

// Visits every tile, so the former choice is cleared in the same pass that marks the new one.
void WindowOpPicker::setSelected(WindowOp op) {
    m_selected = op;
    for (WindowOpTile* tile : m_tiles) {
        tile->setSelected(tile->op() == op);
    }
}

// Gives null when no tile carries the operation, so an operation left out of the section table has
// no tile to return.
WindowOpTile* WindowOpPicker::tile(WindowOp op) const {
    const auto found = std::find_if(m_tiles.begin(), m_tiles.end(), [op](WindowOpTile* t) { return t->op() == op; });
    return found == m_tiles.end() ? nullptr : *found;
}

} // namespace tessarune
