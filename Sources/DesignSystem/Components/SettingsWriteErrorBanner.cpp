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
constexpr int horizontalPadding = 11;
constexpr int verticalPadding = 8;
constexpr int gap = 8;
constexpr double cornerRadius = 8;
} // namespace

SettingsWriteErrorBanner::SettingsWriteErrorBanner(QWidget* parent)
    : QWidget(parent) {
    const QColor ink = withOpacity(LurelColors::systemRed, 0.9);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(gap);
    auto* symbol = new SymbolGlyph(QStringLiteral("exclamationmark.triangle.fill"), 11, ink, this);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText); // an error text is never markup
    m_text->setWordWrap(true);
    m_text->setFont(withEmojiFallback(Typography::font(TextSize::label)));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, ink);
    m_text->setPalette(palette);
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
    updateGeometry();
}

int SettingsWriteErrorBanner::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

void SettingsWriteErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), cornerRadius, withOpacity(LurelColors::systemRed, 0.08),
                 withOpacity(LurelColors::systemRed, 0.3));
}

} // namespace tessarune
