/*
 * Stacks a symbol, a text line and a hint line in one column, with equal padding above and below
 * and none at the sides. Both labels start empty and are filled later through the setters; the
 * hint stays out of the column until it has text.
 */
#include "DesignSystem/Components/ResultEmptyState.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarune {

namespace {

QLabel* makeLabel(double size, double opacity, QWidget* parent) {
    QLabel* label = plainLabel(QString(), size, opacity, parent);
    // The labels are added without a layout alignment and span the full width, so their text is
    // centred inside them; the glyph is centred by the layout instead.
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

ResultEmptyState::ResultEmptyState(const QString& symbol, double symbolSize, double padding, QWidget* parent)
    : ResultEmptyState(symbol, symbolSize, padding, Look{}, parent) {}

ResultEmptyState::ResultEmptyState(const QString& symbol, double symbolSize, double padding, Look look, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, qRound(padding), 0, qRound(padding));
    layout->setSpacing(look.spacing);
    auto* glyph = new SymbolGlyph(symbol, symbolSize, withOpacity(LurelColors::textOnLight, 0.28), this);
    layout->addWidget(glyph, 0, Qt::AlignHCenter);
    m_text = makeLabel(look.textSize, look.textOpacity, this);
    m_hint = makeLabel(10, 0.34, this);
    m_hint->hide();
    layout->addWidget(m_text);
    layout->addWidget(m_hint);
}

void ResultEmptyState::setText(const QString& text) {
    m_text->setText(text);
}

void ResultEmptyState::setHint(const QString& hint) {
    m_hint->setText(hint);
    // A hidden widget takes no room in the layout, so an empty hint leaves no blank line or extra
    // spacing.
    m_hint->setVisible(!hint.isEmpty());
}

} // namespace tessarune
