/*
 * Lets the user try one key combination and reports the first exact match. Showing the widget
 * starts monitoring and hiding or destroying it stops it; in between, key events from the window's
 * filter and presses from the gate both end in handle(). That method updates the live label and
 * the success flag, then refresh() makes the instruction and the card follow. The card keeps no
 * state of its own and reads text, success and scale from the practice when it is measured or
 * painted. Once set, the success flag stays set, so the success action is scheduled a single time.
 */
#include "Features/Onboarding/LiveHotkeyPractice.hpp"

#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Onboarding/OnboardingStyle.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/KeyEventTranslator.hpp"
#include "Platform/ModifierMap.hpp"
#include "Utilities/Localization.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace tessarune {

namespace {
// Keeps bits 16 to 31 of the flags, so that lower bits cannot spoil the comparison with the
// target: 0x00120108 becomes 0x00120000.
constexpr std::uint64_t deviceIndependentMask = 0xFFFF0000;
constexpr std::uint16_t capsLockKeyCode = 57;
// Stands in for a key the translator does not know, so that its press still reaches handle() and
// updates the label.
constexpr std::uint16_t unknownKeyCode = 0xFFFF;
} // namespace

// The large rounded card with the live label (and the check mark once it succeeded).
class LiveHotkeyPractice::Card : public QWidget {
public:
    explicit Card(LiveHotkeyPractice* practice)
        : QWidget(practice)
        , m_practice(practice) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        // The measurements here must stay the same as those in paintEvent(), or the drawn card no
        // longer fits the widget. Before success, a text 100 wide is raised to 220, plus 44 makes
        // 264, and 264 * 1.05 = 277.2 is rounded up to 278.
        const QFontMetricsF metrics(labelFont());
        double content = metrics.horizontalAdvance(m_practice->cardText());
        if (m_practice->succeeded()) {
            content += OnboardingStyle::symbolSide(22) + 8;
        }
        const double width = std::max(220.0, content) + 44;
        const double height = std::max(metrics.height(), OnboardingStyle::symbolSide(22)) + 32;
        // Room for the success scale, so that the grown card is not cut off.
        return QSize(static_cast<int>(std::ceil(width * 1.05)), static_cast<int>(std::ceil(height * 1.05)));
    }

    static QFont labelFont() { return Typography::font(TextSize::display, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool success = m_practice->succeeded();
        const QFontMetricsF metrics(labelFont());
        const QString text = m_practice->cardText();
        const double side = OnboardingStyle::symbolSide(22);
        double content = metrics.horizontalAdvance(text) + (success ? side + 8 : 0);
        const QSizeF size(std::max(220.0, content) + 44, std::max(metrics.height(), side) + 32);
        const QPointF centre = QRectF(rect()).center();
        // With the origin in the middle of the widget, scaling grows the card evenly to all sides.
        // The coordinates below are relative to that point.
        painter.translate(centre);
        painter.scale(m_practice->currentCardScale(), m_practice->currentCardScale());
        const QRectF card(-size.width() / 2, -size.height() / 2, size.width(), size.height());
        painter.setBrush(success ? withOpacity(LurelColors::successGreen, 0.12) : LurelColors::glassControlFill);
        painter.setPen(QPen(success ? withOpacity(LurelColors::successGreen, 0.5) : LurelColors::glassFieldStroke, 1.5));
        // The inset is half the 1.5 pen width, which keeps the whole border inside the card.
        painter.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);

        // Symbol, gap and text are centred as one block, so drawing starts half the block's width
        // left of the origin.
        double x = -content / 2;
        if (success) {
            OnboardingStyle::paintSymbol(painter, QRectF(x, -side / 2, side, side), QStringLiteral("checkmark.circle.fill"),
                                         22, QFont::Normal, LurelColors::successGreen);
            x += side + 8;
        }
        painter.setFont(labelFont());
        painter.setPen(LurelColors::textOnLight);
        // After the symbol, x + content / 2 equals side + 8, which leaves the text's own width;
        // the extra 1 is slack for rounding.
        painter.drawText(QRectF(x, card.top(), content - (x + content / 2) + 1, card.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    LiveHotkeyPractice* m_practice;
};

LiveHotkeyPractice::LiveHotkeyPractice(std::uint64_t targetMods, std::uint16_t targetKeyCode,
                                       std::function<void()> onSuccess, bool reduceMotion, HotkeyPracticeGate* gate,
                                       QWidget* parent)
    : QWidget(parent)
    , m_targetMods(targetMods)
    , m_targetKeyCode(targetKeyCode)
    , m_onSuccess(std::move(onSuccess))
    , m_reduceMotion(reduceMotion)
    , m_gate(gate) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::stack);
    m_card = new Card(this);
    layout->addWidget(m_card, 0, Qt::AlignHCenter);
    m_instruction = OnboardingStyle::label(QString(), TextSize::field, QFont::Normal, withOpacity(LurelColors::textOnLight, 0.62),
                                           this, Qt::AlignCenter, true);
    layout->addWidget(m_instruction);
    // Comes last because refresh() uses both the card and the instruction label.
    refresh();
}

QWidget* LiveHotkeyPractice::card() const {
    return m_card;
}

LiveHotkeyPractice::~LiveHotkeyPractice() {
    // When QWidget's destructor runs, this class's hideEvent() can no longer be reached, so
    // monitoring has to end here. The callback given to the gate captures this.
    stop();
}

QString LiveHotkeyPractice::display(std::uint64_t mods, std::optional<std::uint16_t> keyCode) {
    return KeyCombo::displayText(mods, keyCode ? KeyCombo::charForKeyCode(*keyCode) : QString());
}

QString LiveHotkeyPractice::displayTarget() const {
    return display(m_targetMods, m_targetKeyCode);
}

QString LiveHotkeyPractice::cardText() const {
    if (m_success) {
        return L("開いた！", "practice success");
    }
    // With an empty live label the card goes back to showing the combination to press.
    return m_liveLabel.isEmpty() ? displayTarget() : m_liveLabel;
}

QString LiveHotkeyPractice::instructionText() const {
    if (m_success) {
        return L("カーソルの位置に Tessa Rune が出たはず。離して選べば実行されます。", "practice after success");
    }
    return L("どこでもいいので押してみて。今 %1 を押すと、いまカーソルがある場所にメニューが出ます。", "practice instruction")
        .arg(displayTarget());
}

double LiveHotkeyPractice::cardScale(bool success, bool reduceMotion) {
    // The grown scale has to stay below the 1.05 that Card::sizeHint() leaves room for.
    return success && !reduceMotion ? 1.04 : 1.0;
}

bool LiveHotkeyPractice::handle(std::uint64_t flags, std::optional<std::uint16_t> keyCode) {
    const std::uint64_t mods = flags & deviceIndependentMask;
    m_liveLabel = display(mods, keyCode);
    bool consumed = false;
    // The match is exact: an additional modifier within the mask prevents it. After a success the
    // same press only updates the label and is not consumed.
    if (!m_success && keyCode && mods == m_targetMods && *keyCode == m_targetKeyCode) {
        m_success = true;
        consumed = true;
        // Haptic feedback has no counterpart here. The success call is bound to the window, not to
        // this page: leaving the page does not cancel it, closing the window does.
        QTimer::singleShot(successDelayMs, window(), [onSuccess = m_onSuccess] {
            // Uses the captured copy instead of the member, as this widget may be gone by now
            // while its window still exists.
            if (onSuccess) {
                onSuccess();
            }
        });
        if (m_reduceMotion) {
            m_cardScale = cardScale(true, true);
        } else {
            delete m_scaleAnimation;
            m_scaleAnimation = new MotionAnimation(MotionCurve{SpringCurve{0.3, 0.6}}, this);
            m_scaleAnimation->setStartValue(m_cardScale);
            m_scaleAnimation->setEndValue(cardScale(true, false));
            connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                m_cardScale = value.toDouble();
                // A repaint is enough for each step, since the size hint already has room for the
                // grown card and does not depend on the current scale.
                m_card->update();
            });
            m_scaleAnimation->startAfter(0);
        }
    }
    refresh();
    return consumed;
}

void LiveHotkeyPractice::refresh() {
    OnboardingStyle::setWrappedText(m_instruction, instructionText());
    // The label's width changes with the keys held, and the card's size policy is fixed; without
    // this the layout would keep the old size and could cut a longer text.
    m_card->updateGeometry();
    m_card->update();
}

bool LiveHotkeyPractice::handleQtKey(const QKeyEvent& event) {
    const bool keyDown = event.type() == QEvent::KeyPress;
    const auto translated = KeyEventTranslator::fromQt(event.nativeScanCode(), event.modifiers(), keyDown);
    const std::uint16_t keyCode = translated ? translated->keyCode : unknownKeyCode;
    std::uint64_t flags = translated ? translated->flags : ModifierMap::flagsFromQt(event.modifiers());
    // Qt's keyboard modifiers have no Caps Lock value, so its state is taken from the native
    // modifier bits.
    if (event.nativeModifiers() & ModifierMap::xLockMask) {
        flags |= EventFlags::maskAlphaShift;
    }
    // Presses and releases of modifiers both count as a change of what is held, so they go on
    // without a key code. They are not consumed, and the window still receives them.
    const bool modifierKey = ModifierMap::flagOfKey(keyCode) != 0 || keyCode == capsLockKeyCode;
    if (modifierKey) {
        handle(flags, std::nullopt);
        return false;
    }
    if (!keyDown) {
        return false; // releases of other keys change nothing
    }
    return handle(flags, keyCode);
}

bool LiveHotkeyPractice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow
        && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
        updateGate();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    // Key events reach the window first and then its widgets; look at them once, at the window.
    auto* target = qobject_cast<QWindow*>(watched);
    if (!target || !m_watchedWindow || target != m_watchedWindow->windowHandle()) {
        return false;
    }
    // Answering true for the matching press stops it here, before the window's widgets see it;
    // other key events go on as usual.
    return handleQtKey(static_cast<const QKeyEvent&>(*event));
}

void LiveHotkeyPractice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    start();
}

void LiveHotkeyPractice::hideEvent(QHideEvent* event) {
    stop();
    QWidget::hideEvent(event);
}

void LiveHotkeyPractice::start() {
    if (m_monitoring) {
        return;
    }
    m_monitoring = true;
    // Looked up at each start and not in the constructor, because the widget may be placed into
    // its window after it was built, as the practice page does.
    m_watchedWindow = window();
    qApp->installEventFilter(this);
    // The window may already be active, in which case no activation event follows to open the
    // gate.
    updateGate();
}

void LiveHotkeyPractice::stop() {
    if (!m_monitoring) {
        return;
    }
    m_monitoring = false;
    qApp->removeEventFilter(this);
    if (m_gate) {
        m_gate->close(this);
    }
    m_watchedWindow = nullptr;
}

void LiveHotkeyPractice::updateGate() {
    if (!m_gate) {
        return;
    }
    // Only while this page is in the active window: elsewhere the hotkey opens the ring as usual.
    if (m_monitoring && m_watchedWindow && m_watchedWindow->isActiveWindow()) {
        // The gate hands over the key code first and the flags second, while handle() takes them
        // the other way round. Its answer is not passed back to the gate.
        m_gate->open(this, m_targetKeyCode, m_targetMods,
                     [this](std::uint16_t keyCode, std::uint64_t flags) { handle(flags, keyCode); });
    } else {
        m_gate->close(this);
    }
}

} // namespace tessarune
