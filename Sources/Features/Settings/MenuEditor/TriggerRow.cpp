/*
 * Shows one trigger as a row of controls and passes what the user does with them on as signals.
 * The constructor builds the controls and lets setTrigger() fill them, the same path that later
 * updates take. A click or pick leaves the stored trigger alone; the owner changes its data and
 * calls setTrigger() with the result. Hover is separate state, which only retints the two buttons.
 */
#include "Features/Settings/MenuEditor/TriggerRow.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/ShorteningLabel.hpp"
#include "DesignSystem/Components/WrapRow.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "DesignSystem/Components/SymbolTile.hpp"
#include "Features/Settings/MenuEditor/TriggerModePicker.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/UuidText.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarune {

using LurelColors::textOnLight;

QString TriggerRow::kindSymbol(const TriggerKind& kind) {
    return kind.isHotkey() ? QStringLiteral("keyboard") : QStringLiteral("cursorarrow.click");
}

TriggerRow::TriggerRow(const Trigger& trigger, QWidget* parent)
    : QWidget(parent)
    , m_trigger(trigger) {
    // The id goes into object names that are set only here, not in setTrigger(). A row should
    // therefore stay with one trigger id for life, as TriggerSection does by matching rows to
    // triggers by id.
    const QString id = uuidText(trigger.id());
    setAttribute(Qt::WA_Hover);
    // As tall as its lines need at its width: a narrow row puts the dropdown under its caption.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Insets::compactCard);
    stack->setSpacing(Gap::icon);

    auto* first = new QHBoxLayout;
    first->setSpacing(Gap::control);
    m_symbol = new SymbolTile(11, withOpacity(textOnLight, 0.5), this);
    first->addWidget(m_symbol);
    // One line: in a column too narrow for the whole combination it is cut short, and the buttons
    // stay in view.
    m_label = new ShorteningLabel(this);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_label->setFont(withEmojiFallback(Typography::font(TextSize::label, QFont::Medium, Typography::Design::monospaced)));
    // The palette is changed on a copy and set back, so the label's other colour roles stay as
    // they were.
    QPalette ink = m_label->palette();
    ink.setColor(QPalette::WindowText, textOnLight);
    m_label->setPalette(ink);
    first->addWidget(m_label);
    first->addStretch(1);
    // The stretch before this can shrink to nothing in a narrow row; this fixed space still keeps
    // the label off the buttons.
    first->addSpacing(6);
    // The starting tints must be those for no hover: m_hovering begins false, and
    // setHovering(false) would return without correcting them.
    m_save = new GlyphButton(QStringLiteral("bookmark"), 11, withOpacity(textOnLight, saveOpacity(false)), this);
    m_save->setToolTip(L("このトリガーをライブラリに保存 (再利用したいとき・任意)", "trigger row: save tooltip"));
    connect(m_save, &QAbstractButton::clicked, this, &TriggerRow::saveRequested);
    first->addWidget(m_save);
    m_delete = new GlyphButton(QStringLiteral("xmark.circle.fill"), 12, withOpacity(textOnLight, deleteOpacity(false)), this);
    m_delete->setToolTip(L("トリガーを削除", "trigger row: delete tooltip"));
    m_delete->setObjectName(A11y::settings::triggerDelete(id));
    connect(m_delete, &QAbstractButton::clicked, this, &TriggerRow::deleteRequested);
    first->addWidget(m_delete);
    stack->addLayout(first);

    // The caption keeps the width of its text; in a narrow column the dropdown moves under it.
    auto* second = new WrapRow(Gap::item, Gap::small);
    QLabel* caption = plainLabel(L("操作モード", "trigger row: mode"), TextSize::hint, 0.45, this);
    caption->setWordWrap(false);
    second->addWidget(caption);
    m_mode = new TriggerModePicker(trigger.operationMode(), this);
    m_mode->setObjectName(A11y::settings::triggerMode(id));
    // Signal to signal: the pick leaves the row without touching m_trigger.
    connect(m_mode, &TriggerModePicker::modePicked, this, &TriggerRow::modePicked);
    second->addWidget(m_mode);
    stack->addLayout(second);

    // Comes last because it writes to the symbol, label, buttons and dropdown made above.
    setTrigger(trigger);
}

TriggerRow::~TriggerRow() = default;

// Defined here because turning a ShorteningLabel into a QLabel needs its full type, which the
// header only declares.
QLabel* TriggerRow::label() const { return m_label; }

// Refreshes what is derived from the trigger but leaves hover alone, so a row updated under the
// pointer keeps its brighter buttons.
void TriggerRow::setTrigger(const Trigger& trigger) {
    m_trigger = trigger;
    m_symbol->setSymbol(kindSymbol(trigger.kind()));
    const QString label = trigger.kind().displayLabel();
    m_label->setFullText(label);
    m_mode->setMode(trigger.operationMode());
    // Each control names the trigger it acts on, as its row shows it: a reader moving among the rows'
    // controls hears whose they are. The tooltips keep their own texts.
    m_save->setAccessibleName(L("「%1」をライブラリに保存", "trigger row: save").arg(label));
    m_delete->setAccessibleName(deleteControlName(label));
    // Takes the place of the general label that the picker's constructor gave its face.
    m_mode->face()->setLabel(L("「%1」の操作モード", "trigger row: mode").arg(label));
}

// Recolours only on a real change: on entering, the bookmark goes from 0.3 to 0.55 and the delete
// symbol from 0.32 to 0.55.
void TriggerRow::setHovering(bool hovering) {
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    m_save->setColour(withOpacity(textOnLight, saveOpacity(hovering)));
    m_delete->setColour(withOpacity(textOnLight, deleteOpacity(hovering)));
}

// Qt paints a parent before its children, so this fill lies behind the label and controls.
void TriggerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::row, LurelColors::glassControlFill);
}

void TriggerRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

// Qt sends no leave event when the pointer moves from the row onto one of its own child widgets,
// so the buttons stay bright while they are being aimed at.
void TriggerRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

} // namespace tessarune
