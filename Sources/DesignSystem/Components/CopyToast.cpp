/*
 * Draws the copy capsule and moves it in and out over its parent. setNotice() is the way in: it
 * stores the notice, brings the widget up and starts animateTo(). Each animation step writes
 * m_presence, which place() turns into a vertical position and paintEvent() into an opacity, so
 * those two never keep timing of their own. The widget is hidden only when an animation towards 0
 * finishes. Resizes of the parent arrive through an event filter, since the toast sits in no
 * layout.
 */
#include "DesignSystem/Components/CopyToast.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelMotion.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tessarune {

namespace {

constexpr double iconSize = 10.5;

QFont titleFont() { return Typography::font(12, QFont::DemiBold); }
QFont nameFont() { return withEmojiFallback(Typography::font(12)); }
QString title() { return L("コピーしました", "copy toast"); }

// Only line feeds are replaced, one space each, so the text keeps its length.
QString oneLine(QString text) {
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

CopyToast::CopyToast(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // One line of text to a reader, as it is to the eye.
    A11y::setRole(this, QAccessible::StaticText);
    setAccessibleName(title());
    setObjectName(QStringLiteral("settings.copyToast"));
    hide();
    // The parent's size decides where the toast stands, so its events are watched; parent must not
    // be null.
    parent->installEventFilter(this);
}

QString CopyToast::shownName() const {
    if (!m_notice) {
        return {};
    }
    return QFontMetricsF(nameFont()).elidedText(oneLine(m_notice->name), Qt::ElideRight, nameMaxWidth);
}

// Measures the name as elided, so it adds at most nameMaxWidth. Without a name the width is 2 * 13
// + 10.5 + 7 = 43.5 plus the title; a name adds another 7 and its own width. Rounding up keeps the
// last glyph from being cut.
QSize CopyToast::sizeHint() const {
    const QFontMetricsF titleMetrics(titleFont());
    double width = 2 * paddingX + iconSize + spacing + titleMetrics.horizontalAdvance(title());
    const QString name = shownName();
    if (!name.isEmpty()) {
        width += spacing + QFontMetricsF(nameFont()).horizontalAdvance(name);
    }
    const double height = std::max(titleMetrics.height(), QFontMetricsF(nameFont()).height()) + 2 * paddingY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void CopyToast::setNotice(const std::optional<CopyNotice>& notice, bool reduceMotion) {
    // Ids are compared too: the same notice passed again changes nothing, while a second copy of
    // the same name counts as new.
    if (notice == m_notice) {
        return;
    }
    const bool entering = notice.has_value();
    if (notice) {
        m_notice = notice; // the leaving toast keeps drawing its last notice
        const QString name = oneLine(notice->name);
        setAccessibleName(name.isEmpty() ? title() : title() + u' ' + name);
    }
    if (entering) {
        show();
        // Siblings created after the toast would otherwise lie over it.
        raise();
    }
    place();
    update();
    animateTo(entering ? 1.0 : 0.0, reduceMotion);
    if (!entering) {
        m_notice.reset();
    }
}

void CopyToast::animateTo(double target, bool reduceMotion) {
    // One animation at a time may write m_presence, so the running one is stopped before its
    // successor is made.
    if (m_animation != nullptr) {
        m_animation->cancel();
        m_animation->deleteLater();
    }
    m_fadeOnly = reduceMotion;
    const MotionCurve curve = reduceMotion ? MotionCurve{TimedCurve::easeInOut(0.12)}
                                           : MotionCurve{SpringCurve{0.28, 0.86}};
    m_animation = new MotionAnimation(curve, this);
    // Starting from the current presence lets a toast caught halfway turn round without a jump.
    m_animation->setStartValue(m_presence);
    m_animation->setEndValue(target);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_presence = value.toDouble();
        place();
        update();
    });
    connect(m_animation, &QAbstractAnimation::finished, this, [this, target] {
        m_presence = target;
        // The exact comparison holds because setNotice() passes the literals 0.0 and 1.0.
        if (target == 0.0) {
            hide();
        }
    });
    m_animation->startAfter(0);
}

void CopyToast::place() {
    const QWidget* host = parentWidget();
    const QSize size = sizeHint();
    // With a host 400 high and a toast 32 high, rest is 400 - 20 - 32 = 348. Presence 0 adds 52,
    // putting the top at 400, just under the edge; 0.5 gives 374. A spring may overshoot 1, so up
    // to 1.2 is let through and lifts the toast slightly above its rest.
    const double restY = host->height() - bottomGap - size.height();
    // Slides in from below the bottom edge unless motion is reduced.
    const double offset = m_fadeOnly ? 0 : (1.0 - std::clamp(m_presence, 0.0, 1.2)) * (bottomGap + size.height());
    setGeometry(int((host->width() - size.width()) / 2), int(std::lround(restY + offset)), size.width(), size.height());
}

bool CopyToast::eventFilter(QObject* watched, QEvent* event) {
    // A hidden toast needs no move here, as setNotice() places it again when it is shown.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void CopyToast::paintEvent(QPaintEvent*) {
    if (!m_notice) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(m_presence, 0.0, 1.0));
    const QRectF frame(rect());
    paintBacking(painter, frame, frame.height() / 2, LurelColors::sidebarSelected,
                 withOpacity(LurelColors::textOnLight, 0.1));
    double x = paddingX;
    paintSymbol(painter, QRectF(x, 0, iconSize, frame.height()), QStringLiteral("doc.on.doc.fill"), iconSize,
                withOpacity(LurelColors::sidebarSelectedText, 0.75));
    x += iconSize + spacing;
    painter.setFont(titleFont());
    painter.setPen(LurelColors::sidebarSelectedText);
    const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(title());
    // The extra pixel leaves room for rounding between measured and drawn text.
    painter.drawText(QRectF(x, 0, titleWidth + 1, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, title());
    x += titleWidth + spacing;
    painter.setFont(nameFont());
    painter.setPen(LurelColors::sidebarSelectedSub);
    painter.drawText(QRectF(x, 0, frame.width() - x - paddingX + 1, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName());
}

} // namespace tessarune
