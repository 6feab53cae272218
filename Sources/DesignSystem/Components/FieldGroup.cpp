/*
 * Stacks a faint caption over whatever widgets addContent appends, in the order of the calls. The
 * layout and the caption are children of the group, so they go with it.
 */
#include "DesignSystem/Components/FieldGroup.hpp"

#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarune {

FieldGroup::FieldGroup(const QString& label, QWidget* parent)
    : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(5);
    m_label = new QLabel(label, this);
    // QLabel otherwise guesses whether a text is rich, and a caption that looks like markup would
    // lose its tags.
    m_label->setTextFormat(Qt::PlainText);
    QFont font = Typography::font(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.4));
    m_label->setPalette(palette);
    m_label->setAccessibleName(label);
    m_layout->addWidget(m_label);
}

void FieldGroup::addContent(QWidget* widget) {
    widget->setParent(this);
    m_layout->addWidget(widget);
}

} // namespace tessarune
