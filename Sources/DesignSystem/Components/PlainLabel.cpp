#include "DesignSystem/Components/PlainLabel.hpp"

#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QLabel>

namespace tessarune {

QLabel* plainLabel(const QString& text, double size, double opacity, QWidget* parent, QFont::Weight weight) {
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::font(size, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, opacity));
    label->setPalette(palette);
    // A label's text role otherwise follows its parent's background: over a list's viewport (a base
    // background) it would draw in the full text colour instead of the one set here.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

} // namespace tessarune
