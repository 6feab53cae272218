/*
 * Puts one child widget on a rounded, bordered fill that it paints itself, so the child needs no
 * frame. The constructor makes the backing the host of the child's focus ring, which follows the
 * backing's corners rather than the child's. setError flips a flag, and paintEvent picks the
 * border colour from it.
 */
#include "DesignSystem/Components/FieldBacking.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace tessarune {

FieldBacking::FieldBacking(QWidget* content, double radius, QMargins margins, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_radius(radius) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    FocusRing::setHost(content, this);
    FocusRing::setShape(this, radius);
}

QLineEdit* FieldBacking::plainLineEdit(double fontSize, bool monospaced, const QString& placeholder) {
    // The edit has no parent yet: the caller owns it until a layout, such as the constructor's,
    // reparents it.
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    edit->setFont(withEmojiFallback(
        Typography::font(fontSize, QFont::Normal,
                         monospaced ? Typography::Design::monospaced : Typography::Design::standard)));
    edit->setPlaceholderText(placeholder);
    // Without this, macOS would draw its own focus rectangle around the bare edit, inside the
    // backing's margins.
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, LurelColors::textOnLight);
    edit->setPalette(palette);
    return edit;
}

void FieldBacking::setError(bool error) {
    if (m_error != error) {
        m_error = error;
        update();
    }
}

QColor FieldBacking::strokeColour(bool error) {
    return error ? withOpacity(LurelColors::logError, 0.6) : LurelColors::glassFieldStroke;
}

void FieldBacking::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBacking(painter, QRectF(rect()), m_radius, LurelColors::glassFieldFill, strokeColour(m_error));
}

} // namespace tessarune
