#include "Features/Onboarding/OnboardingView.hpp"

#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Components/StyledButton.hpp"
#include "Features/Onboarding/OnboardingPages.hpp"
#include "Features/Onboarding/OnboardingStyle.hpp"
#include "Features/Onboarding/PermissionSpec.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Platform/InputPermissions.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarune {

// Four capsules; the current page's is long and dark. The change animates unless motion is reduced.
class OnboardingView::Dots : public QWidget {
public:
    explicit Dots(OnboardingView* view)
        : QWidget(view)
        , m_view(view)
        , m_shown(0) {
        constexpr int dotsWidth = 18 + 3 * 6 + 3 * 6; // the current dot, three more and their gaps
        constexpr int dotHeight = 6;
        setFixedSize(dotsWidth, dotHeight);
    }

    void moveTo(int page) {
        const double target = std::min(page, 4);
        if (m_view->reduceMotion()) {
            m_animation.reset();
            m_shown = target;
            update();
            return;
        }
        m_animation = std::make_unique<MotionAnimation>(MotionCurve{SpringCurve{0.25, 0.7}});
        m_animation->setStartValue(m_shown);
        m_animation->setEndValue(target);
        connect(m_animation.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_shown = value.toDouble();
            update();
        });
        m_animation->startAfter(0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Between two pages each capsule takes the blend of its two states.
        std::array<double, 4> widths{};
        double total = 0;
        for (int i = 0; i < 4; ++i) {
            const double nearness = std::clamp(1.0 - std::abs(m_shown - i), 0.0, 1.0);
            widths[i] = 6 + 12 * nearness;
            total += widths[i];
        }
        double x = (width() - total - 3 * 6) / 2;
        for (int i = 0; i < 4; ++i) {
            const double nearness = std::clamp(1.0 - std::abs(m_shown - i), 0.0, 1.0);
            painter.setBrush(withOpacity(LurelColors::textOnLight, 0.25 + 0.75 * nearness));
            painter.drawRoundedRect(QRectF(x, 0, widths[i], 6), 3, 3);
            x += widths[i] + 6;
        }
    }

private:
    OnboardingView* m_view;
    double m_shown;
    std::unique_ptr<MotionAnimation> m_animation;
};

OnboardingView::OnboardingView(OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    A11y::apply(this, A11y::onboarding::root);
    setFixedSize(LurelWindowSize::onboarding);
    m_poll.setInterval(pollIntervalMs);
    m_poll.setTimerType(Qt::PreciseTimer);
    connect(&m_poll, &QTimer::timeout, this, &OnboardingView::pollOnce);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(Insets::none);
    root->setSpacing(Gap::none);
    m_pageArea = new QVBoxLayout;
    m_pageArea->setContentsMargins(Insets::none);
    root->addLayout(m_pageArea, 1);

    m_controls = new QVBoxLayout;
    m_controls->setContentsMargins(Insets::onboardingControls);
    m_controls->setSpacing(Gap::onboardingControls);
    m_dots = new Dots(this);
    m_controls->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(Gap::group);
    m_controls->addLayout(m_buttonRow);
    root->addLayout(m_controls);

    showPage(0, false);
}

OnboardingView::~OnboardingView() = default;

OnboardingView::ButtonRow OnboardingView::buttonsFor(int pageIndex) {
    ButtonRow row;
    if (pageIndex == 1) {
        row.left = Button{L("後で設定する", "onboarding skip"), A11y::onboarding::back, false};
    } else if (pageIndex > 0) {
        row.left = Button{L("戻る", "onboarding back"), A11y::onboarding::back, false};
    }
    row.right = pageIndex <= 2 ? Button{L("次へ", "onboarding next"), A11y::onboarding::next, true}
                               : Button{L("はじめる", "onboarding finish"), A11y::onboarding::finish, true};
    return row;
}

OnboardingView::Dot OnboardingView::dot(int index, int currentPage) {
    return index == currentPage ? Dot{18, 1.0} : Dot{6, 0.25};
}

StyledButton* OnboardingView::leftButton() const {
    return m_left && !m_left->isHidden() ? m_left : nullptr;
}

bool OnboardingView::reduceMotion() const {
    return m_services.motion && m_services.motion->reduceMotion();
}

bool OnboardingView::finished() const {
    return m_defaults.boolean(QLatin1String(finishedKey));
}

void OnboardingView::advance() {
    m_cameBack = false;
    showPage(m_page + 1, !reduceMotion());
}

void OnboardingView::back() {
    if (m_page > 0) {
        // Here posting is always allowed: the poll would move straight on again from the
        // permission page the user came back to.
        m_cameBack = true;
        showPage(m_page - 1, false);
    }
}

void OnboardingView::finish() {
    if (!m_defaults.setBool(QLatin1String(finishedKey), true)) {
        AppLog::app().error(QStringLiteral("Cannot record the finished onboarding: %1; it shows again at the next launch")
                                .arg(m_defaults.lastWriteError()));
    }
    m_poll.stop();
    // Only the window this view is in; another window that happens to be active stays open.
    window()->close();
}

void OnboardingView::showPage(int page, bool animated) {
    m_page = page;
    const bool hadPage = m_pageWidget != nullptr;
    if (m_pageWidget && m_right && m_pageWidget->isAncestorOf(QApplication::focusWidget())) {
        m_right->setFocus(Qt::OtherFocusReason); // not lost with the page that had it
    }
    if (m_pageWidget) {
        m_pageWidget->hide(); // stops the page's own polling and key watching now
        m_pageWidget->deleteLater();
    }
    QWidget* next = nullptr;
    switch (OnboardingPages::kindFor(page)) {
    case OnboardingPages::Kind::welcome:
        next = OnboardingPages::welcome(false, this);
        break;
    case OnboardingPages::Kind::permission:
        next = OnboardingPages::permission(PermissionSpec::all(m_services.permissions), m_services.relaunch, this);
        break;
    case OnboardingPages::Kind::practice: {
        QPointer<OnboardingView> self(this);
        next = OnboardingPages::practice(
            [self] {
                // A success that arrives after the window went away changes nothing.
                if (self) {
                    self->advance();
                }
            },
            reduceMotion(), m_services.gate, this);
        break;
    }
    case OnboardingPages::Kind::ready:
        next = OnboardingPages::ready(false, this);
        break;
    }
    m_pageWidget = next;
    m_pageArea->addWidget(next, 1);
    updateButtons();
    fitPage(next);
    if (animated) {
        // The default page change: the new page fades in along the spring.
        auto* effect = new QGraphicsOpacityEffect(next);
        effect->setOpacity(0);
        next->setGraphicsEffect(effect);
        auto* animation = new MotionAnimation(MotionCurve{SpringCurve{0.28, 0.8}}, next);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        QPointer<QWidget> page(next);
        connect(animation, &QVariantAnimation::valueChanged, effect,
                [effect](const QVariant& value) { effect->setOpacity(std::clamp(value.toDouble(), 0.0, 1.0)); });
        connect(animation, &QAbstractAnimation::finished, next, [page] {
            if (page) {
                page->setGraphicsEffect(nullptr);
            }
        });
        animation->startAfter(0);
    }
    next->show();
    m_dots->moveTo(page);
    // The keys stay on the buttons, so a reader is told of the new page as it appears.
    if (hadPage) {
        A11y::announce(this, next->accessibleName() + QLatin1Char('\n') + next->accessibleDescription());
    }
    emit pageChanged(page);
}

void OnboardingView::fitPage(QWidget* page) {
    // The CJK face sets its lines taller than the platform face the page sizes were chosen for; when a
    // page would not fit (the permission page with both reasons wrapped), its gaps shrink instead of
    // its text being cut off.
    auto* layout = qobject_cast<QBoxLayout*>(page->layout());
    if (!layout) {
        return;
    }
    const int available = height() - m_controls->sizeHint().height();
    const auto needed = [&] {
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width()) : layout->totalSizeHint().height();
    };
    const int gaps = layout->count() - 3; // between hero, text block and element
    while (needed() > available && layout->spacing() > 4 && gaps > 0) {
        layout->setSpacing(layout->spacing() - 2);
    }
}

void OnboardingView::updateButtons() {
    // The two buttons stay from page to page, only their titles and roles change: the one that has
    // the keys keeps them, and a reader hears its new name.
    if (!m_right) {
        m_left = new StyledButton(QString(), ButtonLook::ghost(), [this] { m_page == 1 ? advance() : back(); }, this);
        m_buttonRow->addWidget(m_left);
        m_buttonRow->addStretch(1);
        m_right = new StyledButton(QString(), ButtonLook::primaryGlass(), [this] { m_page > 2 ? finish() : advance(); },
                                   this);
        m_buttonRow->addWidget(m_right);
    }
    const ButtonRow row = buttonsFor(m_page);
    if (row.left) {
        m_left->setText(row.left->title);
        A11y::apply(m_left, row.left->identifier);
    } else if (m_left->hasFocus()) {
        m_right->setFocus(Qt::OtherFocusReason);
    }
    m_left->setVisible(row.left.has_value());
    m_right->setText(row.right.title);
    A11y::apply(m_right, row.right.identifier);
    m_left->updateGeometry();
    m_right->updateGeometry();
}

void OnboardingView::pollOnce() {
    if (finished()) {
        m_poll.stop();
        return;
    }
    m_postEventGranted = m_services.permissions && m_services.permissions->canPostEvents();
    if (m_postEventGranted && m_page == 1 && !m_cameBack) {
        advance();
    }
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_right->setFocus(Qt::OtherFocusReason); // Return goes forward
    if (!m_poll.isActive() && !finished()) {
        m_poll.start();
        pollOnce();
    }
}

void OnboardingView::hideEvent(QHideEvent* event) {
    m_poll.stop();
    QWidget::hideEvent(event);
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return is the forward button's default action where no button has the keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_right) {
        m_right->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The window moves by its background. It moves itself rather than asking the window manager for a
// move: a manager that takes the pointer only after a quick click's release has come would follow the
// pointer until the next click, while the window always hears its own release.
void OnboardingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_moveGrip = event->globalPosition().toPoint() - window()->pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OnboardingView::mouseMoveEvent(QMouseEvent* event) {
    if (m_moveGrip && !(event->buttons() & Qt::LeftButton)) {
        m_moveGrip.reset(); // a release that went elsewhere ends the move too
    }
    if (m_moveGrip) {
        window()->move(event->globalPosition().toPoint() - *m_moveGrip);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void OnboardingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_moveGrip) {
        m_moveGrip.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LurelColors::darkCanvas);
    // The window has no frame of the window manager's: a hairline keeps its edge on a light desktop.
    painter.setPen(QPen(LurelColors::lurelSolidStroke, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tessarune
