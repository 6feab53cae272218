/*
 * Shows a column of buttons of which one is marked as chosen, and draws each button itself. The
 * column decides which one that is: a click on a row goes to setSelectedRow, which updates the
 * state of all the rows, and only then is rowPicked emitted with the row's position. Positions
 * follow the order of the entries given to the constructor.
 */
#include "Features/Settings/ActionEditors/Pickers/OperationColumn.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Pickers/OptionGroupKeys.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessarune {

namespace {

constexpr double textSize = TextSize::field;
constexpr double glyphFrameWidth = 18;
constexpr double checkmarkSize = 10;
constexpr double checkmarkWidth = 11;
constexpr double paddingX = 9;
constexpr double paddingY = 7;
constexpr double spacing = 9;
constexpr double radius = 8;
// With the padding of 7 above and below, a row is 30 high.
constexpr double contentHeight = 16;
constexpr int rowSpacing = 4;
const QString checkmarkSymbol = QStringLiteral("checkmark");

QFont nameFont(bool selected) {
    return withEmojiFallback(Typography::font(textSize, selected ? QFont::Medium : QFont::Normal));
}

} // namespace

OperationRow::OperationRow(QString glyph, QString name, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(std::move(glyph))
    , m_name(std::move(name)) {
    // The name is drawn by paintEvent and not set as the button's text, so a reader needs it given
    // here.
    setAccessibleName(m_name);
    FocusRing::setShape(this, radius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OperationRow::setSelected(bool selected) {
    if (isChecked() != selected) {
        setChecked(selected);
    }
}

// Measured in the heavier font and with room for the checkmark even when the row is not chosen, so
// choosing it does not change the wanted width. A name 100 wide gives 18 + 18 + 9 + 100 + 9 + 11 =
// 165.
QSize OperationRow::sizeHint() const {
    const double width = 2 * paddingX + glyphFrameWidth + spacing +
                         QFontMetricsF(nameFont(true)).horizontalAdvance(m_name) + spacing + checkmarkWidth;
    return {int(std::ceil(width)), int(contentHeight + 2 * paddingY)};
}

void OperationRow::paintEvent(QPaintEvent*) {
    const bool chosen = isSelected();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    paintBacking(painter, bounds, radius, chosen ? LurelColors::glassSelectionFill : LurelColors::glassControlFill);
    const double height = bounds.height() - 2 * paddingY;
    const QRectF glyphFrame(paddingX, paddingY, glyphFrameWidth, height);
    paintSymbol(painter, glyphFrame, m_glyph, textSize,
                chosen ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.55));
    // The name may run up to here. In a row 200 wide it starts at 36 and has 155 up to 191; when
    // chosen, the checkmark takes 180 to 191 and the name ends at 171, with 135 left.
    double right = bounds.width() - paddingX;
    if (chosen) {
        const QRectF check(right - checkmarkWidth, paddingY, checkmarkWidth, height);
        paintSymbol(painter, check, checkmarkSymbol, checkmarkSize, withOpacity(LurelColors::brass, 0.95));
        right = check.left() - spacing;
    }
    const QRectF nameFrame(glyphFrame.right() + spacing, paddingY, std::max(0.0, right - glyphFrame.right() - spacing),
                           height);
    const QFont font = nameFont(chosen);
    painter.setFont(font);
    painter.setPen(LurelColors::textOnLight);
    painter.drawText(nameFrame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_name, Qt::ElideRight, nameFrame.width()));
}

OperationColumn::OperationColumn(const std::vector<Entry>& entries, int selectedRow, QWidget* parent)
    : QWidget(parent)
    , m_selectedRow(selectedRow) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(rowSpacing);
    for (size_t i = 0; i < entries.size(); ++i) {
        auto* row = new OperationRow(entries[i].glyph, entries[i].name, this);
        row->setObjectName(entries[i].accessibilityID);
        // The position is captured by value, since `i` moves on and is gone by the time of a
        // click.
        connect(row, &OperationRow::clicked, this, [this, index = int(i)] {
            setSelectedRow(index);
            emit rowPicked(index);
        });
        column->addWidget(row);
        m_rows.push_back(row);
    }
    OptionGroupKeys::install({m_rows.begin(), m_rows.end()});
    // Called again although the field is set already, because only now are there rows to mark.
    setSelectedRow(selectedRow);
}

// A number that matches no row, such as -1, leaves every row unmarked.
void OperationColumn::setSelectedRow(int row) {
    m_selectedRow = row;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setSelected(int(i) == row);
    }
}

// Gives null for a position outside the column, so a caller that is not sure of its index must
// check the result.
OperationRow* OperationColumn::row(int index) const {
    return index >= 0 && index < int(m_rows.size()) ? m_rows[size_t(index)] : nullptr;
}

} // namespace tessarune
