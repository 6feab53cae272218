/*
 * Builds the four onboarding pages from one common frame. Each builder makes its own element, a
 * tile row, the permission checklist or the hotkey practice, and hands it to page(), which adds
 * hero, title and text and takes the element over as a child. The page's kind selects both the
 * hero's look and the text measures. The hero paints its disc and symbol, while the page beneath
 * it paints the shadow, and both take the circle from circleIn() so that they line up.
 */
#include "Features/Onboarding/OnboardingPages.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Glass.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Shadows.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/Onboarding/LiveHotkeyPractice.hpp"
#include "Features/Onboarding/OnboardingComponents.hpp"
#include "Features/Onboarding/OnboardingStyle.hpp"
#include "Features/Onboarding/PermissionChecklist.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessarune {

OnboardingHero::OnboardingHero(Look look, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingHero::sizeHint() const {
    // The circle alone: the page paints the shadow, which takes no room of its own.
    const int side = static_cast<int>(std::ceil(m_look.diameter));
    return QSize(side, side);
}

void OnboardingHero::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleIn(QRectF(rect()));
    Glass::Backing backing;
    backing.shape.addEllipse(circle);
    // Without this flag the backing gets no material and consists of the fill and the border.
    if (m_look.material) {
        backing.material = Glass::materialFill(GlassIntensity::thin);
    }
    backing.fill = m_look.fill;
    backing.border = LurelColors::coreBorder;
    Glass::paint(painter, backing);
    // Lifts any clip still set on the painter, so that the symbol is drawn whole.
    painter.setClipping(false);
    OnboardingStyle::paintSymbol(painter, circle, m_look.symbol, m_look.symbolSize, QFont::Light,
                                 LurelColors::ringCoreText);
}

QRectF OnboardingHero::circleIn(const QRectF& frame) const {
    // Centred across the frame but aligned to its top. The result is in the frame's own
    // coordinates, so the hero can pass its rect and the page the hero's geometry: a frame at x
    // 10, 100 wide, puts a circle of 84 at 10 + 50 - 42 = 18.
    return QRectF(frame.center().x() - m_look.diameter / 2, frame.top(), m_look.diameter, m_look.diameter);
}

std::vector<ShadowSpec> OnboardingHero::shadow() const {
    return {ShadowSpec{LurelColors::elevationShadow, m_look.shadowRadius, QPointF(0, m_look.shadowOffset)}};
}

namespace OnboardingPages {

namespace {

// A page: paints its hero's shadow, which falls outside the hero onto the page.
class PageSurface : public QWidget {
public:
    using QWidget::QWidget;
    // Null until page() sets it, and the page then paints no shadow. The hero belongs to the page
    // as its child widget, not through this pointer.
    OnboardingHero* hero = nullptr;

protected:
    // Qt paints a parent before its children, which puts the shadow under the hero. Painted by the
    // hero itself, it would be cut at the edge of that widget.
    void paintEvent(QPaintEvent*) override {
        if (!hero) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addEllipse(hero->circleIn(QRectF(hero->geometry())));
        LurelShadows::paint(painter, shape, hero->shadow());
    }
};

// Measures that differ between the kinds of page. textStyle() fills them by position, so
// reordering the fields means reordering its values too.
struct TextStyle {
    int outerSpacing;
    int textSpacing;
    double titleSize;
    double textSize;
    double textOpacity;
    double lineSpacing;
};

TextStyle textStyle(Kind kind) {
    switch (kind) {
    case Kind::welcome:
    case Kind::ready:
        return {28, 12, 26, 14, 0.75, 4};
    case Kind::permission:
        return {20, 8, 21, 13, 0.72, 3};
    case Kind::practice:
        return {24, 8, 21, 13, 0.72, 3};
    }
    // Reached only by a value outside the enumeration, which then gets the same measures as the
    // welcome page.
    return {28, 12, 26, 14, 0.75, 4};
}

// Spacer, hero, title and text, the page's own element, spacer.
QWidget* page(Kind kind, const QString& title, const QString& text, QWidget* element, QWidget* parent) {
    auto* result = new PageSurface(parent);
    // What a reader is told when the page comes (the view announces it).
    result->setAccessibleName(title);
    result->setAccessibleDescription(text);
    const TextStyle style = textStyle(kind);
    auto* layout = new QVBoxLayout(result);
    layout->setContentsMargins(Insets::onboardingPage);
    layout->setSpacing(style.outerSpacing);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    layout->addStretch(1);
    result->hero = new OnboardingHero(heroLook(kind), result);
    layout->addWidget(result->hero, 0, Qt::AlignHCenter);

    // Title and text sit in a layout of their own because their distance is smaller than the one
    // between the page's main parts: 12 against 28 on the welcome page.
    auto* block = new QVBoxLayout;
    block->setSpacing(style.textSpacing);
    block->addWidget(OnboardingStyle::label(title, style.titleSize, QFont::DemiBold, LurelColors::textOnLight, result,
                                            Qt::AlignCenter));
    auto* body = OnboardingStyle::label(text, style.textSize, QFont::Normal,
                                        withOpacity(LurelColors::textOnLight, style.textOpacity), result,
                                        Qt::AlignCenter, true);
    OnboardingStyle::setLineSpacing(body, style.lineSpacing);
    block->addWidget(body);
    layout->addLayout(block);

    // The builders create the element without a parent; from here on the page owns it and deletes
    // it.
    element->setParent(result);
    // The alignment keeps the element at its hinted width. Builders whose element should use the
    // page's width clear it again afterwards.
    layout->addWidget(element, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return result;
}

// Makes a row of equal-kind tiles from pairs of symbol and caption, in the given order. The row is
// returned without a parent, so the caller has to give it one, which page() does.
QWidget* tileRow(int spacing, const std::vector<std::pair<QString, QString>>& tiles, OnboardingTile::Kind kind,
                 bool reduceTransparency) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(spacing);
    for (const auto& [symbol, caption] : tiles) {
        layout->addWidget(new OnboardingTile(kind, symbol, caption, reduceTransparency, row), 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace

// Indexes outside 0 to 2, negative ones included, lead to the closing page, so a caller going past
// the end still gets a valid kind.
Kind kindFor(int pageIndex) {
    switch (pageIndex) {
    case 0:
        return Kind::welcome;
    case 1:
        return Kind::permission;
    case 2:
        return Kind::practice;
    default:
        return Kind::ready;
    }
}

// The values fill Look by position and must follow the order of its fields. The two outer pages
// have a hero of 96, the two between them one of 84.
OnboardingHero::Look heroLook(Kind kind) {
    switch (kind) {
    case Kind::welcome:
        return {96, true, LurelColors::coreDark, QStringLiteral("circle.hexagongrid.fill"), 40, 20, 12};
    case Kind::permission:
        return {84, true, LurelColors::hoverGlass, QStringLiteral("lock.shield.fill"), 34, 18, 10};
    case Kind::practice:
        return {84, false, LurelColors::coreDark, QStringLiteral("hand.tap.fill"), 32, 18, 10};
    case Kind::ready:
        return {96, true, LurelColors::successGreen, QStringLiteral("checkmark.circle.fill"), 44, 20, 12};
    }
    return {};
}

QWidget* welcome(bool reduceTransparency, QWidget* parent) {
    // Reduced transparency reaches only the tiles; the hero's look depends on the page's kind
    // alone.
    auto* chips = tileRow(10,
                          {{QStringLiteral("cursorarrow.click.2"), L("カーソル周辺")},
                           {QStringLiteral("apps.iphone"), L("アプリ別切替")},
                           {QStringLiteral("bolt.fill"), L("即実行")}},
                          OnboardingTile::Kind::featureChip, reduceTransparency);
    return page(Kind::welcome, L("Tessarune へようこそ", "onboarding welcome title"),
                L("マウスのホイールクリックや\nキーボードショートカット一発で\nよく使うショートカットを呼び出せます。",
                  "onboarding welcome text"),
                chips, parent);
}

QWidget* permission(std::vector<PermissionSpec> specs, std::function<void()> onRelaunch, QWidget* parent) {
    auto* checklist = new PermissionChecklist(std::move(specs), std::move(onRelaunch));
    // The maximum stops the checklist from stretching across a wide page, while the expanding
    // policy below lets it use the width up to that point.
    checklist->setMaximumWidth(460);
    checklist->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    A11y::apply(checklist, A11y::onboarding::grantPermission);
    QWidget* result = page(Kind::permission, L("権限を許可してください", "onboarding permission title"),
                           L("キーを前面アプリへ送るための「キー送出」と、\n他アプリより先にキーを受け取る「キー監視」を使います。",
                             "onboarding permission text"),
                           checklist, parent);
    // The checklist takes the page's width (up to its maximum) rather than its own narrow hint.
    if (auto* layout = qobject_cast<QVBoxLayout*>(result->layout())) {
        layout->setAlignment(checklist, Qt::Alignment());
    }
    return result;
}

QWidget* practice(std::function<void()> onSuccess, bool reduceMotion, HotkeyPracticeGate* gate, QWidget* parent) {
    // Both the gate and the success action may be empty: the practice checks each before using it,
    // and without a gate it still sees the window's own key events.
    auto* live = new LiveHotkeyPractice(practiceModifiers, practiceKeyCode, std::move(onSuccess), reduceMotion, gate);
    A11y::apply(live, A11y::onboarding::grantPermission);
    QWidget* result = page(Kind::practice, L("一度、出してみよう", "onboarding practice title"),
                           L("読むより一回。下のキーを押すと、いまカーソルがある場所に\nTessa Rune が出ます。",
                             "onboarding practice text"),
                           live, parent);
    if (auto* layout = qobject_cast<QVBoxLayout*>(result->layout())) {
        // Without the alignment the practice gets the page's full width, so its wrapped
        // instruction has room; the card inside stays centred through its own layout.
        layout->setAlignment(live, Qt::Alignment());
    }
    return result;
}

QWidget* ready(bool reduceTransparency, QWidget* parent) {
    // The badge is written from the same constants the practice page recognises, so both pages
    // name the same combination.
    auto* badges = tileRow(12,
                           {{QStringLiteral("keyboard"), LiveHotkeyPractice::display(practiceModifiers, practiceKeyCode)},
                            {QStringLiteral("magicmouse"), L("ミドル（対応マウス）")}},
                           OnboardingTile::Kind::triggerBadge, reduceTransparency);
    // The combination is filled in after the text lookup, so the looked-up text keeps its
    // placeholder and does not change with the hotkey.
    return page(Kind::ready, L("準備完了！", "onboarding ready title"),
                L("%1 でメニューを呼び出せます\n（設定で変更可）。\nミドルボタン付きマウスならホイールクリックでも開けます。\n設定はアプリ一覧から Tessarune を起動し直すと開きます。",
                  "onboarding ready text")
                    .arg(LiveHotkeyPractice::display(practiceModifiers, practiceKeyCode)),
                badges, parent);
}

} // namespace OnboardingPages

} // namespace tessarune
