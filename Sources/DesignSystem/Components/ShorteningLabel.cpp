/*
 * Keeps the whole string in m_full and displays an elided copy, cut afresh when the text, the size
 * or the font changes. The width hint is measured from m_full and not from the displayed copy, so
 * a label that was cut can ask for its full width again.
 */
#include "DesignSystem/Components/ShorteningLabel.hpp"

#include <QEvent>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace tessarune {

ShorteningLabel::ShorteningLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // With Ignored, a layout may squeeze the label below its hint; shorten then fits the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ShorteningLabel::setFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    shorten();
    updateGeometry();
}

QSize ShorteningLabel::sizeHint() const {
    const int margin = 2 * this->margin() + contentsMargins().left() + contentsMargins().right();
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + margin, QLabel::sizeHint().height()};
}

QSize ShorteningLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ShorteningLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    shorten();
}

void ShorteningLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        shorten();
    }
}

void ShorteningLabel::shorten() {
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width())));
}

} // namespace tessarune
