#include "Features/Settings/Library/LibChoicePicker.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Library/EditorScaffold.hpp"
#include "Utilities/Localization.hpp"

#include <QIcon>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace tessarune {

LibChoicePicker::LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent)
    : QToolButton(parent), m_choices(std::move(choices)), m_showSymbol(showSymbol) {
    setPopupMode(QToolButton::InstantPopup);
    FocusRing::setShape(this, LibrarySheet::controlRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* list = new QMenu(this);
    for (int i = 0; i < int(m_choices.size()); ++i) {
        const Choice& choice = m_choices[size_t(i)];
        QAction* item = list->addAction(choice.unavailable.isEmpty()
                                            ? choice.label
                                            : choice.label + L("（") + choice.unavailable + L("）"));
        if (m_showSymbol && !choice.symbol.isEmpty()) {
            item->setIcon(QIcon(symbolPixmap(choice.symbol, 11, LibrarySheet::ink(0.75))));
        }
        if (!choice.unavailable.isEmpty()) {
            item->setEnabled(false);
            item->setToolTip(choice.unavailable);
        }
        connect(item, &QAction::triggered, this, [this, i] {
            setSelected(i);
            emit chosen(i);
        });
    }
    list->setToolTipsVisible(true);
    setMenu(list);
    setSelected(0);
}

void LibChoicePicker::setSelected(int index) {
    m_selected = std::clamp(index, 0, std::max(0, int(m_choices.size()) - 1));
    const QString label = m_choices.empty() ? QString() : m_choices[size_t(m_selected)].label;
    setText(label);
    setAccessibleName(m_label.isEmpty() ? label : m_label);
    setAccessibleDescription(m_label.isEmpty() ? QString() : label);
    update();
}

void LibChoicePicker::setLabel(const QString& label) {
    m_label = label;
    setSelected(m_selected);
}

QSize LibChoicePicker::sizeHint() const {
    return {220, QFontMetrics(Typography::font(TextSize::rowTitle)).height() + 14};
}

void LibChoicePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LibrarySheet::paintControlBackground(painter, QRectF(rect()));
    int x = 10;
    if (m_showSymbol && !m_choices.empty()) {
        paintSymbol(painter, QRectF(x, 0, 14, height()), m_choices[size_t(m_selected)].symbol, 11,
                    LibrarySheet::ink(0.72));
        x += 14 + 7;
    }
    painter.setFont(Typography::font(TextSize::rowTitle, m_showSymbol ? QFont::Medium : QFont::Normal));
    painter.setPen(LurelColors::textOnLight);
    painter.drawText(QRect(x, 0, width() - x - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    paintSymbol(painter, QRectF(width() - 10 - 10, 0, 10, height()), QStringLiteral("chevron.up.chevron.down"), 9,
                LibrarySheet::ink(0.4));
}

} // namespace tessarune
