/*
 * Shows an error message beside a warning symbol on a tinted, outlined plate. A single function
 * maps the chosen look to its measures and colours; the constructor uses it for the layout and
 * label, and painting asks it again for the fill and stroke, so just the look is stored. The
 * message lives in the label, and its wrapped height is passed on to the surrounding layout
 * through the height-for-width functions.
 */
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"

#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tessarune {

namespace {

// What differs between the two looks.
struct BannerLook {
    // The values in lookOf() are matched to these fields by position. Several neighbours share or
    // convert between types, so a reordering here can still compile and must be repeated in both
    // lists there.
    QMargins padding;
    QString symbol;
    double symbolSize;
    QColor symbolInk;
    double textSize;
    QColor textInk;
    QColor fill;
    QColor stroke;
};

// Any look other than library gets the settings values.
BannerLook lookOf(SettingsWriteErrorBanner::Look look) {
    if (look == SettingsWriteErrorBanner::Look::library) {
        return {QMargins(12, 9, 12, 9),
                QStringLiteral("exclamationmark.triangle"),
                TextSize::field,
                withOpacity(LurelColors::systemRed, 0.85),
                TextSize::field,
                withOpacity(LurelColors::textOnLight, 0.75),
                LurelColors::glassFieldFill,
                withOpacity(LurelColors::systemRed, 0.3)};
    }
    // One ink for both symbol and text; the library look gives the text a dark ink of its own.
    const QColor red = withOpacity(LurelColors::systemRed, 0.9);
    return {QMargins(11, 8, 11, 8),
            QStringLiteral("exclamationmark.triangle.fill"),
            11,
            red,
            TextSize::label,
            red,
            withOpacity(LurelColors::systemRed, 0.08),
            withOpacity(LurelColors::systemRed, 0.3)};
}

constexpr int gap = 8;
constexpr double cornerRadius = 8;

} // namespace

SettingsWriteErrorBanner::SettingsWriteErrorBanner(QWidget* parent, Look look)
    : QWidget(parent), m_look(look) {
    const BannerLook drawn = lookOf(look);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(drawn.padding);
    layout->setSpacing(gap);
    auto* symbol = new SymbolGlyph(drawn.symbol, drawn.symbolSize, drawn.symbolInk, this);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText); // an error text is never markup
    m_text->setWordWrap(true);
    m_text->setFont(withEmojiFallback(Typography::font(drawn.textSize)));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, drawn.textInk);
    m_text->setPalette(palette);
    // The text takes the width left beside the symbol, which decides where it wraps.
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QString SettingsWriteErrorBanner::message() const {
    return m_text->text();
}

void SettingsWriteErrorBanner::setMessage(const QString& message) {
    m_text->setText(message);
    m_text->setAccessibleName(message);
    // A longer message may wrap onto more lines, so the parent layout is told to ask for the size
    // again.
    updateGeometry();
}

int SettingsWriteErrorBanner::heightForWidth(int width) const {
    // The layout counts its margins and gap itself. In the settings look a width of 300 loses 11
    // on either side, leaving 278 for the symbol, the gap of 8 and the text.
    return layout()->heightForWidth(width);
}

void SettingsWriteErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BannerLook drawn = lookOf(m_look);
    paintBacking(painter, QRectF(rect()), cornerRadius, drawn.fill, drawn.stroke);
}

} // namespace tessarune
