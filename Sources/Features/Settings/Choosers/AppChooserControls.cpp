/*
 * Makes the search field and the reload button for the application choosers. The button keeps two
 * angles: a click raises the target by a full turn and animates the shown angle towards it, and
 * paintEvent() draws the arrow at the shown angle. It loads nothing itself but emits
 * reloadRequested() for its owner to act on.
 */
#include "Features/Settings/Choosers/AppChooserControls.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Utilities/Localization.hpp"

#include <QPainter>

namespace tessarune {

SearchField* AppChooserControls::makeSearchField(const QString& placeholder, QWidget* parent) {
    auto* field = new SearchField(placeholder, parent);
    field->lineEdit()->setObjectName(A11y::settings::appChooserSearch);
    // Gives assistive tools a name for the field that stays when typed text hides the placeholder.
    field->lineEdit()->setAccessibleName(placeholder);
    return field;
}

AppChooserReloadButton::AppChooserReloadButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(A11y::settings::appChooserReload);
    setAccessibleName(loc("一覧を更新"));
    setToolTip(loc("一覧を更新"));
    constexpr QSize buttonSize{30, 28};
    setFixedSize(buttonSize);
    // Reached with Tab but not focused by a click, so clicking it leaves the keyboard focus where
    // it was, for instance in the search field.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShape(this, Radius::md);
    m_turn.setDuration(450);
    m_turn.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownAngle = value.toDouble();
        update();
    });
    // Connected first, so the arrow starts turning before anyone hears of the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The target grows instead of restarting at 0. A second click while the arrow shows 140
        // degrees runs it from 140 to 720, so it never jumps back and still ends upright.
        m_spin += 360;
        // start() does nothing on an animation that is already running, so it must be stopped
        // first.
        m_turn.stop();
        m_turn.setStartValue(m_shownAngle);
        m_turn.setEndValue(m_spin);
        m_turn.start();
        emit reloadRequested();
    });
}

void AppChooserReloadButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::md, m_hovering ? LurelColors::glassControlFill : LurelColors::glassFieldFill,
                 LurelColors::glassFieldStroke);
    // Follows the backing, so only the arrow turns. Moving the origin to the centre, (15, 14),
    // before rotating makes the arrow spin in place; its frame reaches 10 to each side of that
    // origin.
    painter.translate(QRectF(rect()).center());
    painter.rotate(m_shownAngle);
    const QRectF frame(-10, -10, 20, 20);
    paintSymbol(painter, frame, QStringLiteral("arrow.clockwise"), 12,
                withOpacity(LurelColors::textOnLight, m_hovering ? 0.85 : 0.55));
}

void AppChooserReloadButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppChooserReloadButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tessarune
