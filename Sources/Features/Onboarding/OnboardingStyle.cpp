/*
 * Builds the labels, symbols and layout clean-up that the onboarding pages draw with. A wrapping
 * label keeps its source text and extra spacing as dynamic properties on the QLabel, and what it
 * shows is rich text generated from them, so a later change of text or spacing rebuilds the markup
 * from the source. Symbols go through one shared renderer, both for direct painting and for the
 * SymbolIcon widget, which sizes itself from the same renderer.
 */
#include "Features/Onboarding/OnboardingStyle.hpp"

#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"

#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <cmath>

namespace tessarune::OnboardingStyle {

namespace {

// Created at the first call and then shared, so painting and measuring use the same instance.
const LurelIconRenderer& symbolRenderer() {
    static const LurelIconRenderer renderer;
    return renderer;
}

// Line height as a multiple of the font size, close to the platform UI face's.
constexpr double tightLineFactor = 1.32;

// Alpha is written as a fraction with three decimals, so a quarter-opaque black becomes
// rgba(0,0,0,0.250).
QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

} // namespace

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent,
              Qt::Alignment alignment, bool wrap) {
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(Typography::font(size, weight));
    // A style sheet colour keeps its opacity; a palette colour on a label would be drawn opaque by
    // some styles.
    result->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    // Font and alignment have to be set before setLineSpacing runs below, because it reads both
    // and writes them into the markup as fixed values.
    result->setAlignment(alignment);
    result->setWordWrap(wrap);
    // A single line gets a fixed height rounded up: size 13 gives 13 * 1.32 = 17.16, so 18.
    if (wrap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        result->setSizePolicy(policy);
        setLineSpacing(result, 0);
    } else {
        // The CJK face's own line height is far taller than its glyphs; a single line needs less.
        result->setFixedHeight(static_cast<int>(std::ceil(size * tightLineFactor)));
    }
    return result;
}

// The first call saves the label's text before it is replaced by markup. Later calls start from
// that saved text; reading text() again would escape the generated tags and show them.
void setLineSpacing(QLabel* label, double extraPoints) {
    QString plain = label->property("plainText").toString();
    if (plain.isEmpty()) {
        plain = label->text();
        label->setProperty("plainText", plain);
    }
    label->setProperty("extraLineSpacing", extraPoints);
    // Escaping comes first, otherwise the inserted line breaks would be escaped too and appear as
    // text.
    const QString escaped = plain.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // With a pixel size of 13 and 2 extra, 13 * 1.32 + 2 = 19.16, written as 19.2px.
    const double height = Typography::pixelSize(label->font()) * tightLineFactor + extraPoints;
    const QString align = label->alignment().testFlag(Qt::AlignHCenter) ? QStringLiteral("center")
                                                                        : QStringLiteral("left");
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<div style=\"line-height:%1px; text-align:%2\">%3</div>")
                       .arg(QString::number(height, 'f', 1), align, escaped));
}

// A label with no stored spacing reads as 0 here.
void setWrappedText(QLabel* label, const QString& text) {
    label->setProperty("plainText", text);
    setLineSpacing(label, label->property("extraLineSpacing").toDouble());
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deferred deletion lets a widget whose own signal led here finish its handler first.
            // Deleting the item below frees only the layout's entry, not the widget.
            widget->deleteLater();
        }
        delete item;
    }
}

void paintSymbol(QPainter& painter, const QRectF& frame, const QString& symbol, double size, QFont::Weight weight,
                 const QColor& color) {
    const IconStyle style{std::nullopt, Typography::font(size, weight), color};
    symbolRenderer().paint(painter, frame, LurelIcon::sfSymbol(symbol), style);
}

double symbolSide(double size) {
    return LurelIconRenderer::symbolSide(Typography::font(size));
}

} // namespace tessarune::OnboardingStyle

namespace tessarune {

SymbolIcon::SymbolIcon(QString symbol, double size, QFont::Weight weight, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_size(size)
    , m_weight(weight)
    , m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolIcon::sizeHint() const {
    // Rounded up so that a fractional side is not cut off: 20.3 becomes 21.
    const int side = static_cast<int>(std::ceil(OnboardingStyle::symbolSide(m_size)));
    return QSize(side, side);
}

void SymbolIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    OnboardingStyle::paintSymbol(painter, QRectF(rect()), m_symbol, m_size, m_weight, m_color);
}

} // namespace tessarune
