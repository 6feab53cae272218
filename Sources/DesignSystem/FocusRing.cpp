#include "DesignSystem/FocusRing.hpp"

#include "DesignSystem/LurelColors.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

namespace tessarune {

namespace {

constexpr const char* radiusProperty = "_tessarune_focusRingRadius";
constexpr const char* insetProperty = "_tessarune_focusRingInset";
constexpr const char* hostProperty = "_tessarune_focusRingHost";
constexpr const char* ownProperty = "_tessarune_focusRingOwn";
constexpr const char* darkProperty = "_tessarune_focusRingOnDark";

constexpr double defaultRadius = 6;
// The ring's outer edge lies this far outside the body; the overlay reaches one point further.
constexpr double outset = 2;
constexpr int overlayMargin = 3;

// The overlay's own geometry rules: it reaches a few points around its control and lies above it,
// in the control's window or scroll viewport, so siblings never paint over the ring.
class RingStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) {
            return overlayMargin;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_FocusFrame_AboveWidget) {
            return 1;
        }
        if (hint == SH_FocusFrame_Mask) {
            return 0; // it paints only the ring and lets every click through
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

class RingOverlay final : public QFocusFrame {
public:
    RingOverlay() {
        setObjectName(QStringLiteral("tessarune.focusRing"));
        auto* style = new RingStyle;
        style->setParent(this);
        setStyle(style);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QWidget* control = widget();
        if (control == nullptr || !FocusRing::keyboardInUse()) {
            return;
        }
        const QVariant radius = control->property(radiusProperty);
        const auto inset = control->property(insetProperty).value<QMargins>();
        const QRectF body = QRectF(rect()).adjusted(overlayMargin + inset.left(), overlayMargin + inset.top(),
                                                    -overlayMargin - inset.right(), -overlayMargin - inset.bottom());
        QPainter painter(this);
        paintFocusRing(painter, body.adjusted(-outset, -outset, outset, outset),
                       (radius.isValid() ? radius.toDouble() : defaultRadius) + outset,
                       control->property(darkProperty).toBool() ? withOpacity(LurelColors::textOnDark, 0.85) : QColor());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool handled = QFocusFrame::eventFilter(watched, event);
        // The frame decides whether it shows only when it is given its control: a control that a
        // scroll area brings into view after it took the focus (as Tab does) would stay without it.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && widget() != nullptr &&
            widget()->isVisible() && parentWidget() != nullptr) {
            const bool inView = parentWidget()->rect().intersects(geometry());
            if (inView && isHidden()) {
                show();
                raise();
            } else if (!inView && !isHidden()) {
                hide();
            }
        }
        return handled;
    }
};

bool isModifier(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// Which input came last, and the overlay on the focused control while that is the keyboard.
class Tracker final : public QObject {
public:
    Tracker() {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    bool keyboard = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!isModifier(static_cast<QKeyEvent*>(event)->key())) {
                setKeyboard(true);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            setKeyboard(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void setKeyboard(bool now) {
        if (now != keyboard) {
            keyboard = now;
            follow(QApplication::focusWidget());
        }
    }

    void follow(QWidget* focused) {
        QWidget* control = focused;
        if (control != nullptr) {
            if (auto* host = qobject_cast<QWidget*>(control->property(hostProperty).value<QObject*>())) {
                control = host;
            }
        }
        if (control != nullptr && (!keyboard || control->isWindow() || control->property(ownProperty).toBool() ||
                                   qobject_cast<QAbstractItemView*>(control) != nullptr)) {
            control = nullptr;
        }
        if (control == nullptr) {
            if (m_overlay && m_overlay->widget() != nullptr) {
                m_overlay->setWidget(nullptr);
            }
            return;
        }
        if (!m_overlay) {
            m_overlay = new RingOverlay;
        }
        if (m_overlay->widget() != control) {
            m_overlay->setWidget(control);
        }
        m_overlay->update();
    }

    // Lives in the focused control's window and goes with it; made again for the next one.
    QPointer<RingOverlay> m_overlay;
};

QPointer<Tracker>& trackerSlot() {
    static QPointer<Tracker> instance;
    return instance;
}

} // namespace

namespace FocusRing {

void install() {
    QPointer<Tracker>& slot = trackerSlot();
    if (!slot) {
        slot = new Tracker;
        slot->setParent(qApp);
    }
}

void setShape(QWidget* control, double radius, QMargins bodyInset) {
    control->setProperty(radiusProperty, radius);
    control->setProperty(insetProperty, QVariant::fromValue(bodyInset));
}

void setHost(QWidget* focused, QWidget* host) { focused->setProperty(hostProperty, QVariant::fromValue<QObject*>(host)); }

void setDrawnByControl(QWidget* control) { control->setProperty(ownProperty, true); }

void setOnDarkSurface(QWidget* control) { control->setProperty(darkProperty, true); }

bool keyboardInUse() {
    const QPointer<Tracker>& slot = trackerSlot();
    return slot && slot->keyboard;
}

} // namespace FocusRing

void paintFocusRing(QPainter& painter, const QRectF& frame, double radius, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour.isValid() ? colour : withOpacity(LurelColors::textOnLight, 0.55), 1.5));
    const QRectF ring = frame.adjusted(0.75, 0.75, -0.75, -0.75);
    // A capsule's radius is given as "as round as it goes": held at half the short side, so that the
    // ends are round and the long sides straight (the painter would make an ellipse of it).
    const double corner = qBound(0.0, radius - 0.75, qMin(ring.width(), ring.height()) / 2);
    painter.drawRoundedRect(ring, corner, corner);
    painter.restore();
}

} // namespace tessarune
