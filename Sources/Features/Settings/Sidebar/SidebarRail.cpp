/*
 * Paints the dark rail and the button at its foot. The logo is drawn straight onto the rail in its
 * paintEvent(), while the toggle is a child widget that the layout keeps clear of it. The button's
 * look depends on m_hovering alone, and setPanelVisible() changes only its texts, so the rail
 * itself holds no panel state.
 */
#include "Features/Settings/Sidebar/SidebarRail.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Settings/Sidebar/SidebarRows.hpp"
#include "Utilities/Localization.hpp"

#include <QMargins>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarune {

namespace {
constexpr int logoTop = 14;
// Side of both the logo chip and the toggle. The button's sizeHint() repeats the number, so change
// the two together.
constexpr int chipSide = 34;
// The toggle at the foot of the rail, below the logo chip.
constexpr QMargins toggleInsets{0, logoTop + chipSide, 0, 12};
} // namespace

SidebarToggleButton::SidebarToggleButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(A11y::settings::sidebarToggle);
    setFixedSize(chipSide, chipSide);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShape(this, Radius::card);
    FocusRing::setOnDarkSurface(this); // the rail is black
    // Gives the button its texts from the start, taking the panel as shown until told otherwise.
    setPanelVisible(true);
}

void SidebarToggleButton::setPanelVisible(bool visible) {
    const QString help = visible ? L("サイドバーを隠す") : L("サイドバーを表示");
    // The button paints no text, so the tooltip wording, which names what a click will do, also
    // serves as its accessible name.
    setToolTip(help);
    setAccessibleName(help);
}

void SidebarToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF frame(rect());
    if (m_hovering) {
        paintBacking(painter, frame, Radius::card, LurelColors::railHover);
    }
    paintSymbol(painter, frame, QStringLiteral("sidebar.leading"), 13,
                m_hovering ? LurelColors::railInkActive : LurelColors::railInk);
}

void SidebarToggleButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarToggleButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

SidebarRail::SidebarRail(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sidebar.rail"));
    setFixedWidth(static_cast<int>(SidebarRows::railWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(toggleInsets);
    // Takes up all the spare height and so pushes the toggle down to the bottom margin.
    layout->addStretch(1);
    m_toggle = new SidebarToggleButton(this);
    layout->addWidget(m_toggle, 0, Qt::AlignHCenter);
}

void SidebarRail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LurelColors::railBlack);
    // Centred across the rail: at a width of 48 the chip starts at (48 - 34) / 2 = 7.
    const QRectF logo((width() - chipSide) / 2.0, logoTop, chipSide, chipSide);
    paintBacking(painter, logo, Radius::card, LurelColors::railLogoChip);
    paintSymbol(painter, logo, QStringLiteral("circle.hexagongrid.fill"), 18, LurelColors::railInkActive);
}

} // namespace tessarune
