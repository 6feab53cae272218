#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/FocusChain.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/MacroSteps.hpp"
#include "Utilities/Localization.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tessarune {

namespace {

QColor ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}

// Short fixed texts of a card: a wrapping label would make every card's height depend on its width,
// which lays out a long macro again and again.
QLabel* oneLineLabel(const QString& text, double size, double opacity, QWidget* parent) {
    QLabel* label = plainLabel(text, size, opacity, parent);
    label->setWordWrap(false);
    return label;
}

// The add button: symbol and text on a capsule.
class CapsuleButton final : public QAbstractButton {
public:
    explicit CapsuleButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setContent(const QString& symbol, const QString& title) {
        m_symbol = symbol;
        setText(title);
        setAccessibleName(title);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(titleFont());
        const double width = 9 * 2 + symbolSide + 5 + metrics.horizontalAdvance(text());
        return QSize(int(std::ceil(width)), int(std::ceil(metrics.height() + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        paintBacking(painter, frame, frame.height() / 2, withOpacity(LurelColors::brass, 0.14));
        const double midY = height() / 2.0;
        double x = 9;
        const QColor colour = withOpacity(LurelColors::brass, 0.95);
        paintSymbol(painter, QRectF(x, midY - symbolSide / 2, symbolSide, symbolSide), m_symbol, 10, colour);
        x += symbolSide + 5;
        const QFont font = titleFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(x, midY + (metrics.ascent() - metrics.descent()) / 2), text());
    }

private:
    static constexpr double symbolSide = 11;
    QFont titleFont() const { return Typography::font(TextSize::caption, QFont::Medium); }

    QString m_symbol;
};

QString emptyStepsText() {
    return L("ステップがありません。「ステップを追加」で 1 つずつ並べます。", "macro editor: empty");
}

// The dashed card shown while the macro has no steps.
class EmptyStepsCard final : public QWidget {
public:
    explicit EmptyStepsCard(QWidget* parent)
        : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(Insets::emptyStepRow);
        QLabel* text = plainLabel(emptyStepsText(), TextSize::rowSubtitle, 0.45, this);
        layout->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintDashedBacking(painter, QRectF(rect()), 8);
        paintSymbol(painter, QRectF(9, height() / 2.0 - 7, 14, 14), QStringLiteral("square.stack.3d.down.right"), 13,
                    ink(0.30));
    }
};

// A step holds what its fields form, complete or not (a device without its address, an empty name);
// only a URL has to read as one.
std::optional<Action> stepAction(const ActionDraft& d) {
    switch (d.kind) {
    case Action::Kind::keystroke:
        return Action::keystroke(d.combo.value_or(KeyCombo(0, 0)));
    case Action::Kind::appLaunch:
        return Action::appLaunch(d.appBundleID);
    case Action::Kind::deviceControl:
        return Action::deviceControl({d.deviceName, d.deviceBTAddress, d.deviceOp});
    case Action::Kind::runShortcut:
        return Action::runShortcut(d.recipeName, d.recipePassClipboard);
    case Action::Kind::wifiConnect:
        return Action::wifiConnect(d.wifiSSID);
    default:
        return d.build();
    }
}

} // namespace

// The cards, one under the other at their own heights and the column's width. A long macro is not
// laid out again on every edit, as a box layout would: inserting or removing a card moves only the
// cards below it, and a card whose size hint changes moves only the cards from it on.
class MacroStepEditor::Column final : public QWidget {
public:
    static constexpr int spacing = 6;

    explicit Column(QWidget* parent)
        : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A card's height follows its width (the recorder wraps its texts), so the column's does too:
        // its host asks for the height at the width it will give, not the one it had before.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // It paints nothing of its own, so growing or shrinking repaints no card that stays put.
        setAttribute(Qt::WA_StaticContents);
    }

    int count() const { return int(m_items.size()); }
    // Insertions and removals take effect with the next place().
    void insert(int index, QWidget* item) {
        m_items.insert(m_items.begin() + index, {item, QRect()});
        m_firstChanged = std::min(m_firstChanged, index);
    }
    // Takes the card out of the column; the caller disposes of it.
    void remove(int index) {
        m_items[size_t(index)].widget->hide();
        m_items.erase(m_items.begin() + index);
        m_firstChanged = std::min(m_firstChanged, index);
    }
    // Puts the cards from the first one inserted or removed on in their places.
    void place() {
        if (m_firstChanged < count()) {
            place(m_firstChanged);
        } else {
            place(count()); // only the height may have changed
        }
        m_firstChanged = std::numeric_limits<int>::max();
    }

    QSize sizeHint() const override { return {m_widthHint, m_height}; }
    // As narrow as the narrowest a card can be: a host narrower than the cards' preferred width
    // asks for the height at the width it gives (a card's height follows its width), not at that one.
    QSize minimumSizeHint() const override { return {m_minimumWidth, m_height}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width == this->width()) {
            return m_height;
        }
        int height = 0;
        for (const Item& item : m_items) {
            height += heightOf(item.widget, width) + spacing;
        }
        return m_items.empty() ? 0 : height - spacing;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            place(0); // a card's size hint changed
            return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) {
            place(0);
        }
    }

private:
    struct Item {
        QWidget* widget;
        QRect placed; // where this column last put it
    };

    int heightOf(const QWidget* item, int width) const {
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        return std::clamp(height, item->minimumHeight(), item->maximumHeight());
    }
    // Puts the cards from `from` on in their places; those already there are not touched.
    void place(int from) {
        int y = from > 0 ? m_items[size_t(from - 1)].placed.bottom() + 1 + spacing : 0;
        for (size_t i = size_t(from); i < m_items.size(); ++i) {
            Item& item = m_items[i];
            const QRect wanted(0, y, width(), heightOf(item.widget, width()));
            if (wanted != item.placed || item.widget->geometry() != wanted) {
                item.widget->setGeometry(wanted);
                item.placed = wanted;
            }
            if (item.widget->isHidden()) {
                item.widget->show();
            }
            y += wanted.height() + spacing;
        }
        int widthHint = 0;
        int minimumWidth = 0;
        for (const Item& item : m_items) {
            widthHint = std::max(widthHint, item.widget->sizeHint().width());
            minimumWidth = std::max(minimumWidth, item.widget->minimumSizeHint().width());
        }
        const int height = m_items.empty() ? 0 : y - spacing;
        if (height != m_height || widthHint != m_widthHint || minimumWidth != m_minimumWidth) {
            m_height = height;
            m_widthHint = widthHint;
            m_minimumWidth = minimumWidth;
            updateGeometry();
        }
    }

    std::vector<Item> m_items;
    int m_firstChanged = std::numeric_limits<int>::max();
    int m_height = 0;
    int m_widthHint = 0;
    int m_minimumWidth = 0;
};

// One step's card. It shows whatever step is at its position.
class MacroStepEditor::Card final : public QWidget {
public:
    Card(MacroStepEditor& editor, int index)
        : QWidget(editor.m_column)
        , m_editor(editor)
        , m_index(index) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(Insets::compactCard);
        layout->setSpacing(Gap::item);

        auto* header = new QHBoxLayout;
        header->setSpacing(Gap::icon);
        m_number = new QLabel(this);
        m_number->setFont(Typography::font(TextSize::footnote, QFont::DemiBold, Typography::Design::monospaced));
        // A fixed size: a new number after a delete lays out nothing.
        constexpr int numberWidth = 14;
        m_number->setFixedSize(numberWidth, QFontMetrics(m_number->font()).height());
        m_number->setAlignment(Qt::AlignCenter);
        QPalette numberPalette = m_number->palette();
        numberPalette.setColor(QPalette::WindowText, ink(0.40));
        m_number->setPalette(numberPalette);
        header->addWidget(m_number);

        m_kind = new ActionKindPicker({ActionKinds::stepKinds(), &ActionKinds::label}, Action::Kind::keystroke, this);
        // Compact among the header's small buttons, and as wide as the kind shown; a narrow column
        // may cut it rather than widen the card.
        m_kind->face()->setCompact(true);
        m_kind->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        QObject::connect(m_kind, &ActionKindPicker::kindPicked, this,
                         [this](Action::Kind kind) { m_editor.chooseKind(m_index, kind); });
        header->addWidget(m_kind);
        header->addStretch(1);
        header->addSpacing(4);
        m_up = new GlyphButton(QStringLiteral("chevron.up"), 9, ink(0.5), this);
        m_up->setToolTip(L("上へ", "macro step: move up"));
        m_down = new GlyphButton(QStringLiteral("chevron.down"), 9, ink(0.5), this);
        m_down->setToolTip(L("下へ", "macro step: move down"));
        m_delete = new GlyphButton(QStringLiteral("xmark.circle.fill"), 11, ink(0.32), this);
        m_delete->setToolTip(L("このステップを削除", "macro step: delete"));
        for (GlyphButton* button : {m_up, m_down, m_delete}) {
            button->setCursor(Qt::PointingHandCursor);
            header->addWidget(button);
        }
        QObject::connect(m_up, &QAbstractButton::clicked, this, [this] { m_editor.moveStep(m_index, -1); });
        QObject::connect(m_down, &QAbstractButton::clicked, this, [this] { m_editor.moveStep(m_index, +1); });
        QObject::connect(m_delete, &QAbstractButton::clicked, this, [this] { m_editor.deleteStep(m_index); });
        layout->addLayout(header);

        m_valueArea = new QVBoxLayout;
        m_valueArea->setContentsMargins(Insets::none);
        layout->addLayout(m_valueArea);

        auto* delayRow = new QHBoxLayout;
        delayRow->setSpacing(Gap::item);
        delayRow->addWidget(new SymbolGlyph(QStringLiteral("timer"), 9.5, ink(0.45), this));
        delayRow->addWidget(oneLineLabel(L("ディレイ", "macro step: delay"), TextSize::hint, 0.50, this));
        m_delay = FieldBacking::plainLineEdit(11, true, QStringLiteral("0"));
        // The unit beside it; without a description of its own, readers would take the placeholder's
        // "0" for one, whatever the field holds.
        m_delay->setAccessibleDescription(QStringLiteral("ms"));
        auto* delayField = new FieldBacking(m_delay, 6, QMargins(6, 3, 6, 3), this);
        constexpr int delayFieldWidth = 48 + 12; // four digits and the padding
        delayField->setFixedWidth(delayFieldWidth);
        // Addressed to the step, not the position: the edit may end after its step has moved or gone
        // (hiding the card of a deleted step ends it).
        QObject::connect(m_delay, &QLineEdit::editingFinished, this,
                         [this] { m_editor.commitDelay(m_stepID, m_delay->text()); });
        delayRow->addWidget(delayField);
        delayRow->addWidget(oneLineLabel(QStringLiteral("ms"), TextSize::hint, 0.45, this));
        delayRow->addStretch(1);
        layout->addLayout(delayRow);
    }

    int index() const { return m_index; }
    std::uint64_t stepID() const { return m_stepID; }
    // Whether the keys are on one of the card's move buttons.
    bool moveButtonFocused() const { return m_up->hasFocus() || m_down->hasFocus(); }
    // Whether the keys are on one of the card's controls.
    bool holdsFocus() const {
        const QWidget* focused = QApplication::focusWidget();
        return focused != nullptr && isAncestorOf(focused);
    }
    void focusDeleteButton() { m_delete->setFocus(Qt::OtherFocusReason); }
    // The keys go to the button that moves the step `by` again, or to the other one where the step
    // reached that end.
    void focusMoveButton(int by) {
        GlyphButton* same = by < 0 ? m_up : m_down;
        (same->isEnabled() ? same : (by < 0 ? m_down : m_up))->setFocus(Qt::OtherFocusReason);
    }
    ActionValueEditor* valueEditor() const { return m_value; }
    ActionKindPicker* kindPicker() const { return m_kind; }
    void endRecording() {
        if (m_value != nullptr && m_value->recorder() != nullptr) {
            m_value->recorder()->session().stop();
        }
    }

    // Stores a delay typed and not yet committed.
    void commitPendingDelay() {
        if (m_delay->isModified()) {
            m_editor.commitDelay(m_stepID, m_delay->text());
        }
    }
    void showDelay(std::int64_t delayMS) { m_delay->setText(MacroSteps::formatDelay(delayMS, QLocale::system())); }

    // Shows the step now at the card's position.
    void show(int index, int count, const MacroStep& step, std::uint64_t stepID) {
        m_index = index;
        const bool otherStep = stepID != m_stepID;
        m_stepID = stepID;
        const QString number = QString::number(index + 1);
        if (m_number->text() != number) {
            m_number->setText(number);
        }
        m_up->setEnabled(index > 0);
        m_up->setColour(ink(index > 0 ? 0.5 : 0.18));
        m_down->setEnabled(index < count - 1);
        m_down->setColour(ink(index < count - 1 ? 0.5 : 0.18));
        A11y::apply(m_delete, A11y::settings::macro::deleteStep(index));
        A11y::apply(m_delay, A11y::settings::macro::delay(index));
        A11y::apply(m_kind, A11y::settings::macro::kind(index));
        // Read out by a screen reader, which otherwise names the field by nothing.
        if (const QString name = L("ステップ %1 のディレイ (ms)", "macro step: delay field").arg(index + 1);
            m_delay->accessibleName() != name) {
            m_delay->setAccessibleName(name);
        }
        // The step's buttons name their step, as its fields do; the tooltips keep their own texts.
        const QString named = stepName(index);
        if (const QString name = deleteControlName(named); m_delete->accessibleName() != name) {
            m_delete->setAccessibleName(name);
            m_up->setAccessibleName(L("%1 を上へ", "macro step: move up, named").arg(named));
            m_down->setAccessibleName(L("%1 を下へ", "macro step: move down, named").arg(named));
        }
        // Named per step, as its delay is; the kind shown is the value a reader hears.
        if (const QString name = L("ステップ %1 の種類", "macro step: kind dropdown").arg(index + 1);
            m_kind->face()->label() != name) {
            m_kind->face()->setLabel(name);
        }
        const Action::Kind kind = ActionKinds::stepKindOf(step.action);
        // Only a new kind: the face asks for a new layout, which a long macro would feel on every edit.
        if (m_kind->selected() != kind) {
            m_kind->setSelected(kind);
        }
        // A step of a kind a macro cannot hold shows as a key step without a combination.
        ActionDraft draft = ActionDraft::of(step.action);
        draft.kind = kind;
        if (m_value == nullptr || m_value->kind() != kind) {
            auto* fresh = new ActionValueEditor(ActionValueEditor::Host::macroStep, m_editor.m_services, draft, {}, {}, this);
            QObject::connect(fresh, &ActionValueEditor::draftEdited, this, [this](const ActionDraft& edited) {
                std::optional<Action> action = stepAction(edited);
                std::vector<MacroStep> steps = m_editor.steps();
                // What forms no action (an unreadable URL being typed) stays in the field only.
                if (!action || *action == MacroSteps::at(steps, m_index).action) {
                    return;
                }
                if (MacroSteps::setAction(steps, m_index, std::move(*action))) {
                    m_editor.write(std::move(steps));
                    m_editor.syncCards(m_index, m_index + 1);
                }
            });
            // Tab goes from the kind to its value, then to the header's buttons and the delay.
            FocusChain::replace(m_valueArea, m_value, fresh, m_kind->face());
            m_value = fresh;
        } else {
            m_value->setDraft(draft);
        }
        // Text being typed stays while the card shows the same step; another step shows its own delay.
        if (otherStep || !m_delay->hasFocus()) {
            showDelay(step.delayMS);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintBacking(painter, QRectF(rect()), Radius::card, LurelColors::glassControlFill, ink(0.08));
    }

private:
    MacroStepEditor& m_editor;
    int m_index;
    std::uint64_t m_stepID = 0;
    QLabel* m_number = nullptr;
    ActionKindPicker* m_kind = nullptr;
    GlyphButton* m_up = nullptr;
    GlyphButton* m_down = nullptr;
    GlyphButton* m_delete = nullptr;
    QVBoxLayout* m_valueArea = nullptr;
    ActionValueEditor* m_value = nullptr;
    QLineEdit* m_delay = nullptr;
};

MacroStepEditor::MacroStepEditor(ActionEditorServices services, StepsBinding binding, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_binding(std::move(binding)) {
    A11y::apply(this, A11y::settings::macro::root);
    // Nothing painted of its own either: a step added or deleted repaints only what moved.
    setAttribute(Qt::WA_StaticContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::control);

    m_empty = new EmptyStepsCard(this);
    layout->addWidget(m_empty);
    m_column = new Column(this);
    layout->addWidget(m_column);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(Gap::control);
    auto* add = new CapsuleButton(this);
    add->setContent(QStringLiteral("plus"), L("ステップを追加", "macro editor: add"));
    A11y::apply(add, A11y::settings::macro::add);
    connect(add, &QAbstractButton::clicked, this, &MacroStepEditor::addStep);
    m_add = add;
    addRow->addWidget(add);
    addRow->addStretch(1);
    layout->addLayout(addRow);

    m_delayToggle = new QCheckBox(L("追加時に %1ms のディレイを入れる").arg(MacroSteps::defaultDelayMS), this);
    m_delayToggle->setChecked(true);
    m_delayToggle->setFont(Typography::font(TextSize::rowSubtitle));
    QPalette togglePalette = m_delayToggle->palette();
    togglePalette.setColor(QPalette::WindowText, ink(0.55));
    m_delayToggle->setPalette(togglePalette);
    A11y::apply(m_delayToggle, A11y::settings::macro::delayToggle);
    layout->addWidget(m_delayToggle);
    layout->addStretch(1); // the editor keeps its height when its host is taller

    refresh();
}

MacroStepEditor::~MacroStepEditor() = default;

const std::vector<MacroStep>& MacroStepEditor::steps() {
    if (!m_cache) {
        m_cache = m_binding.read ? m_binding.read() : std::vector<MacroStep>();
    }
    return *m_cache;
}

void MacroStepEditor::write(std::vector<MacroStep> steps) {
    m_cache = steps;
    if (m_binding.write) {
        m_binding.write(std::move(steps));
    }
}

bool MacroStepEditor::insertDelayOnAdd() const { return m_delayToggle->isChecked(); }

ActionValueEditor* MacroStepEditor::valueEditor(int index) const {
    return index >= 0 && index < cardCount() ? m_cards[size_t(index)]->valueEditor() : nullptr;
}

QWidget* MacroStepEditor::card(int index) const {
    return index >= 0 && index < cardCount() ? m_cards[size_t(index)] : nullptr;
}

ActionKindPicker* MacroStepEditor::kindPicker(int index) const {
    return index >= 0 && index < cardCount() ? m_cards[size_t(index)]->kindPicker() : nullptr;
}

void MacroStepEditor::refresh() {
    std::vector<MacroStep> current = m_binding.read ? m_binding.read() : std::vector<MacroStep>();
    // The host calls this after every change of its item, this editor's own writes included.
    if (m_cache && *m_cache == current) {
        return;
    }
    m_cache = std::move(current);
    m_stepIDs.clear(); // other steps: pending edits of the old ones go nowhere
    syncCards(0, -1);
}

// Brings the number of cards to the number of steps and shows the steps at positions [from, to)
// (to -1: up to the end) again.
void MacroStepEditor::syncCards(int from, int to) {
    const std::vector<MacroStep>& current = steps();
    const int count = int(current.size());
    if (m_stepIDs.size() != current.size()) {
        m_stepIDs.clear();
        for (int i = 0; i < count; ++i) {
            m_stepIDs.push_back(m_nextStepID++);
        }
    }
    while (cardCount() > count) {
        // Later, not now: the click that deletes may come from this very card.
        Card* last = m_cards.back();
        m_cards.pop_back();
        last->endRecording();
        m_column->remove(m_column->count() - 1);
        last->deleteLater();
    }
    const int firstNew = cardCount();
    while (cardCount() < count) {
        auto* card = new Card(*this, cardCount());
        m_cards.push_back(card);
        m_column->insert(m_column->count(), card);
        // A card made later is still reached by Tab after the cards above it, before the add button.
        FocusChain::placeBefore(m_add, card);
    }
    const int end = to < 0 ? count : std::min(to, count);
    for (int i = std::max(0, from); i < count; ++i) {
        // The new cards, the range asked for, and the card that stopped or started being last.
        if (i >= firstNew || i < end || i == count - 1 || i == firstNew - 1) {
            m_cards[size_t(i)]->show(i, count, current[size_t(i)], m_stepIDs[size_t(i)]);
        }
    }
    m_column->place();
    m_empty->setVisible(count == 0);
    m_column->setVisible(count > 0);
    // With no card, the add button is where the keys are: readers hear why with it.
    m_add->setAccessibleDescription(count == 0 ? emptyStepsText() : QString());
}

void MacroStepEditor::endRecordings() {
    for (Card* card : m_cards) {
        card->endRecording();
    }
}

void MacroStepEditor::commitPendingDelays() {
    for (Card* card : m_cards) {
        card->commitPendingDelay();
    }
}

int MacroStepEditor::positionOf(std::uint64_t stepID) const {
    const auto found = std::ranges::find(m_stepIDs, stepID);
    return found == m_stepIDs.end() ? -1 : int(found - m_stepIDs.begin());
}

void MacroStepEditor::addStep() {
    std::vector<MacroStep> changed = steps();
    MacroSteps::add(changed, insertDelayOnAdd());
    m_stepIDs.push_back(m_nextStepID++);
    write(std::move(changed));
    syncCards(cardCount() - 1, cardCount() - 1);
    // The keys stay on the add button: readers hear of the new card.
    A11y::announce(this, L("「%1」を追加しました", "macro editor: step added").arg(stepName(cardCount() - 1)));
}

QString MacroStepEditor::stepName(int index) {
    return L("ステップ %1", "macro step: name").arg(index + 1);
}

void MacroStepEditor::moveStep(int index, int by) {
    commitPendingDelays(); // the card's step moves away from it
    std::vector<MacroStep> changed = steps();
    if (!MacroSteps::move(changed, index, by)) {
        return;
    }
    endRecordings();
    // The keys follow the step: a reader hears where it went, and the next press moves it on.
    const bool follow = index < cardCount() && m_cards[size_t(index)]->moveButtonFocused();
    std::swap(m_stepIDs[size_t(index)], m_stepIDs[size_t(index + by)]);
    write(std::move(changed));
    syncCards(std::min(index, index + by), std::max(index, index + by) + 1);
    if (follow && index + by < cardCount()) {
        m_cards[size_t(index + by)]->focusMoveButton(by);
    }
}

void MacroStepEditor::deleteStep(int index) {
    commitPendingDelays(); // a delay typed into another card is kept
    std::vector<MacroStep> changed = steps();
    if (!MacroSteps::remove(changed, index)) {
        return;
    }
    endRecordings();
    m_stepIDs.erase(m_stepIDs.begin() + index);
    write(std::move(changed));
    // The card of the deleted step goes; the ones after it already show the steps that move up, so
    // they only take their new positions.
    Card* gone = m_cards[size_t(index)];
    const bool keysOnIt = gone->holdsFocus();
    const int neighbour = neighbourOfDeleted(index, cardCount());
    m_cards.erase(m_cards.begin() + index);
    // The keys on the card go to the delete button of the card after it (before it, for the last),
    // before the card hides and hands them to whatever comes next.
    if (keysOnIt && neighbour >= 0) {
        m_cards[size_t(neighbour > index ? neighbour - 1 : neighbour)]->focusDeleteButton();
    } else if (keysOnIt) {
        m_add->setFocus(Qt::OtherFocusReason);
    }
    m_column->remove(index);
    gone->deleteLater();
    syncCards(index, -1);
    A11y::announce(this, deletedText(stepName(index)));
}

void MacroStepEditor::chooseKind(int index, Action::Kind kind) {
    std::vector<MacroStep> changed = steps();
    if (MacroSteps::chooseKind(changed, index, kind)) {
        write(std::move(changed));
        syncCards(index, index + 1);
    }
}

void MacroStepEditor::commitDelayText(int index, const QString& text) {
    if (index >= 0 && index < int(m_stepIDs.size())) {
        commitDelay(m_stepIDs[size_t(index)], text);
    }
}

void MacroStepEditor::commitDelay(std::uint64_t stepID, const QString& text) {
    const int position = positionOf(stepID);
    if (position < 0) {
        return; // the step is gone
    }
    if (const auto delay = MacroSteps::parseDelay(text, QLocale::system())) {
        std::vector<MacroStep> changed = steps();
        if (MacroSteps::setDelay(changed, position, *delay)) {
            write(std::move(changed));
        }
    }
    // The field shows what is stored: the clamped value, or the old one for text that did not parse.
    if (position < cardCount() && m_cards[size_t(position)]->stepID() == stepID) {
        m_cards[size_t(position)]->showDelay(MacroSteps::at(steps(), position).delayMS);
    }
}

} // namespace tessarune
