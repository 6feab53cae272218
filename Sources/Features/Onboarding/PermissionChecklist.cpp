/*
 * Draws the permission rows and keeps them in step with what the specs report. Showing the
 * checklist polls once and starts the timer; each poll gathers the states into a map, and a map
 * that differs from the held one replaces the rows, the relaunch button and the footer in one
 * rebuild. A row takes its state when it is built and keeps it, so a change on screen means a new
 * row. Preview states take the place of polled ones in every lookup and keep the timer from
 * starting. The settings pane wraps a checklist without a preview, so that one is live.
 */
#include "Features/Onboarding/PermissionChecklist.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "DesignSystem/Components/StyledButton.hpp"
#include "Features/Onboarding/OnboardingStyle.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarune {

namespace {

// The 34-point circle at the start of a row: green with a check mark once granted.
class PermissionBadge : public QWidget {
public:
    PermissionBadge(QString symbol, bool granted, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_granted(granted) {
        constexpr int badgeSide = 34;
        setFixedSize(badgeSide, badgeSide);
    }

protected:
    // One flag picks the fill, the symbol and its colour together, so the badge cannot show a
    // check mark on the missing look's fill. The spec's own symbol appears only while the
    // permission is missing.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_granted ? LurelColors::successGreen : LurelColors::glassControlFill);
        painter.drawEllipse(QRectF(rect()));
        OnboardingStyle::paintSymbol(painter, QRectF(rect()), m_granted ? QStringLiteral("checkmark") : m_symbol, 14,
                                     QFont::Medium,
                                     m_granted ? LurelColors::ringCoreText
                                               : withOpacity(LurelColors::textOnLight, 0.8));
    }

private:
    QString m_symbol;
    bool m_granted;
};

// The small outlined "required" / "recommended" tag.
class PermissionTag : public QLabel {
public:
    PermissionTag(const QString& text, QWidget* parent)
        : QLabel(text, parent) {
        setFont(Typography::font(TextSize::footnote, QFont::Bold));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(Insets::badge);
        setStyleSheet(QStringLiteral("color: rgba(29,29,31,0.5); background: transparent;"));
        // Holds the tag at its size hint; the stretch after it in the title line takes the spare
        // width, so the outline stays close to the text.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The label paints its text first and the outline goes over it; without this call the tag
        // would be an empty frame.
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(LurelColors::textOnLight, 0.25), 1));
        // A 1-wide pen is centred on its path, so the path is moved in by half a unit: for a tag
        // 40 wide it runs from 0.5 to 39.5 and the stroke covers 0 to 40. On the bare rectangle
        // the outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    }
};

} // namespace

// Builds the row for one fixed state. A granted row gets the mark, a missing one gets a button
// only if its spec can ask; a missing permission without a request leaves both the button and the
// label pointer null, so callers must test them.
PermissionRow::PermissionRow(const PermissionSpec& spec, bool granted, QWidget* parent)
    : QWidget(parent)
    , m_id(spec.id)
    , m_granted(granted)
    , m_required(spec.required) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::permissionRow);
    layout->setSpacing(Gap::group);
    layout->addWidget(new PermissionBadge(spec.symbol, granted, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(Gap::line);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(Gap::item);
    titleLine->addWidget(OnboardingStyle::label(spec.title, TextSize::groupTitle, QFont::DemiBold, LurelColors::textOnLight, this));
    titleLine->addWidget(new PermissionTag(tagText(), this), 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    column->addWidget(OnboardingStyle::label(spec.why, TextSize::caption, QFont::Normal, withOpacity(LurelColors::textOnLight, 0.6),
                                             this, Qt::AlignLeft | Qt::AlignTop, true));
    // The text column takes the spare width, which pushes the mark or button to the row's right
    // end.
    layout->addLayout(column, 1);
    layout->addSpacing(8);

    if (granted) {
        auto* mark = new QHBoxLayout;
        mark->setSpacing(Gap::small);
        mark->addWidget(new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 11, QFont::Medium,
                                       LurelColors::successGreen, this));
        m_grantedLabel = OnboardingStyle::label(L("許可済み", "permission granted"), TextSize::caption, QFont::Medium,
                                                LurelColors::successGreen, this);
        mark->addWidget(m_grantedLabel);
        layout->addLayout(mark);
    } else if (spec.request) {
        // Copied because the spec is only borrowed for the constructor, while the button may call
        // the request much later. The click leaves this row as it is; a later poll that finds the
        // permission granted replaces it.
        const auto request = spec.request;
        m_grantButton = new StyledButton(L("許可する", "permission grant button"), ButtonLook::grantTint(),
                                         [request] { request(); }, this);
        layout->addWidget(m_grantButton, 0, Qt::AlignVCenter);
    }
}

QString PermissionRow::tagText() const {
    return m_required ? L("必須", "permission tag") : L("推奨", "permission tag");
}

// Paints the rounded card behind the row's content: Qt paints a parent before its children, so the
// badge, texts and button end up on top.
void PermissionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(LurelColors::glassFieldStroke, 1));
    painter.setBrush(LurelColors::glassControlFill);
    painter.drawRoundedRect(bounds, 10, 10);
}

PermissionChecklist::PermissionChecklist(std::vector<PermissionSpec> specs, std::function<void()> onRelaunch,
                                         std::optional<States> previewGranted, QWidget* parent)
    : QWidget(parent)
    , m_specs(std::move(specs))
    , m_onRelaunch(std::move(onRelaunch))
    , m_preview(std::move(previewGranted)) {
    m_timer.setInterval(pollIntervalMs);
    // Qt's default coarse timer may be off by 5 percent, 40 ms at this interval; the precise type
    // keeps to the millisecond.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PermissionChecklist::pollOnce);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(Insets::none);
    m_layout->setSpacing(Gap::group);
    // Gives the list its rows before it is first shown. Without a preview the state map is still
    // empty here, so every row starts in the missing look, and no permission is read until the
    // show event.
    rebuild();
}

bool PermissionChecklist::state(const QString& id, const std::optional<States>& preview, const States& granted) {
    // The preview replaces the polled map as a whole and is not merged with it: with a preview
    // holding only "accessibility" = true, "inputMonitoring" is false even if the polled map says
    // true.
    const States& chosen = preview ? *preview : granted;
    return chosen.value(id, false);
}

bool PermissionChecklist::allGranted(const std::vector<PermissionSpec>& specs, const std::optional<States>& preview,
                                     const States& granted) {
    return std::all_of(specs.begin(), specs.end(),
                       [&](const PermissionSpec& spec) { return state(spec.id, preview, granted); });
}

void PermissionChecklist::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An active timer means polling already runs, so a repeated show event neither reads again nor
    // restarts the interval.
    if (m_preview || m_timer.isActive()) {
        return;
    }
    // Reads before the first timeout, otherwise the list could show outdated states for 800 ms.
    pollOnce();
    m_timer.start();
}

void PermissionChecklist::hideEvent(QHideEvent* event) {
    // The last states are kept while hidden, so the next show rebuilds only if something changed
    // in the meantime.
    m_timer.stop();
    QWidget::hideEvent(event);
}

void PermissionChecklist::pollOnce() {
    // Starts from the held map and overwrites each spec's entry. The first poll differs from the
    // empty map even when nothing is granted ({} against two false entries), so it rebuilds once;
    // later polls with equal results leave the widgets alone.
    States next = m_granted;
    for (const PermissionSpec& spec : m_specs) {
        // A spec without a reader counts as missing; calling an empty std::function would throw.
        next.insert(spec.id, spec.isGranted && spec.isGranted());
    }
    if (next != m_granted || m_rows.size() != m_specs.size()) {
        // Must come before the rebuild, which reads the new states from this member.
        m_granted = std::move(next);
        rebuild();
    }
}

void PermissionChecklist::rebuild() {
    // Rows are cheap and change only when a state does: build them anew.
    OnboardingStyle::clearLayout(m_layout);
    // Drops the pointers to the old widgets before new ones exist. The button and footer pointers
    // stay null if the function returns early with everything granted.
    m_rows.clear();
    m_relaunch = nullptr;
    m_footer = nullptr;

    for (const PermissionSpec& spec : m_specs) {
        auto* row = new PermissionRow(spec, state(spec.id, m_preview, m_granted), this);
        m_layout->addWidget(row);
        m_rows.push_back(row);
    }
    if (allGranted(m_specs, m_preview, m_granted)) {
        return;
    }
    m_layout->addSpacing(2);
    // A restart helps only after a grant the program asked for; where nothing can ask (an X11
    // session grants both, and leaving Wayland means logging in again) the footer alone explains.
    const bool canAsk = std::any_of(m_specs.begin(), m_specs.end(), [](const PermissionSpec& spec) { return bool(spec.request); });
    // The specs from PermissionSpec::all have no request, so with them the list shows the footer
    // and no button.
    if (canAsk) {
        m_relaunch = new StyledButton(L("許可したら再起動", "permission relaunch button"), ButtonLook::relaunchOutline(),
                                      [this] {
                                          // The callback may be empty; a click then does nothing.
                                          if (m_onRelaunch) {
                                              m_onRelaunch();
                                          }
                                      },
                                      this);
        m_layout->addWidget(m_relaunch, 0, Qt::AlignHCenter);
    }
    m_footer = OnboardingStyle::label(L("ログイン画面で X11（Xorg）のセッションを選ぶと有効になります。", "permission footer"), TextSize::caption,
                                      QFont::Normal, withOpacity(LurelColors::textOnLight, 0.45), this, Qt::AlignCenter, true);
    m_layout->addWidget(m_footer);
}

PermissionsPane::PermissionsPane(std::vector<PermissionSpec> specs, std::function<void()> onRelaunch, QWidget* parent)
    : QScrollArea(parent) {
    A11y::apply(this, A11y::settings::permissions);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The buttons inside are the Tab stops; the scroller itself would be one a reader has no name for.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(Insets::none);
    auto* inner = new QWidget(content);
    // Caps the line length on a wide pane: with 800 available the page takes 540 and the trailing
    // stretch the other 260, so the page stays at the left.
    inner->setMaximumWidth(540);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(Insets::permissionsPane);
    stack->setSpacing(Gap::block);
    stack->addWidget(OnboardingStyle::label(L("権限", "permissions pane title"), TextSize::headerTitle, QFont::DemiBold,
                                            LurelColors::textOnLight, inner));
    auto* intro = OnboardingStyle::label(L("Tessarune がキーボード操作を扱うために必要な許可です。", "permissions intro") +
                                             QLatin1Char('\n') +
                                             L("ここでいつでも状態を確認できます。", "permissions intro"),
                                         TextSize::field, QFont::Normal, withOpacity(LurelColors::textOnLight, 0.6), inner,
                                         Qt::AlignLeft | Qt::AlignTop, true);
    OnboardingStyle::setLineSpacing(intro, 2);
    stack->addWidget(intro);
    m_checklist = new PermissionChecklist(std::move(specs), std::move(onRelaunch), std::nullopt, inner);
    stack->addWidget(m_checklist);
    // Keeps the texts and rows at the top when the pane is taller than they are.
    stack->addStretch(1);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    // Comes last because the scroll area needs the content's layout to be in place; it also takes
    // ownership of the content, which was made without a parent.
    setWidget(content);
}

} // namespace tessarune
