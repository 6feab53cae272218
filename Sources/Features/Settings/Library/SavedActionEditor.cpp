/*
 * Runs the form for creating or changing one saved action. m_state holds the whole draft: each
 * field writes its edit there, and refresh() pushes the state back out to the icon row, the value
 * editor and the save button. Picking another kind also swaps in a new value editor, while a
 * change of the group text rebuilds the suggestion chips instead. Icons arrive from the picker
 * popover or a file import, and both end in chooseIcon(). Saving only emits the finished action;
 * storing it is left to whoever listens.
 */
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Utilities/Localization.hpp"

#include "Data/Stores/RecentIconsStore.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusChain.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Pickers/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/RecipeChooserDropdown.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Library/LibraryIconRow.hpp"
#include "Utilities/BlankTrim.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessarune {

namespace {

// A capsule offering one group name.
class GroupSuggestChip : public QAbstractButton {
public:
    GroupSuggestChip(const QString& name, bool selected, QWidget* parent) : QAbstractButton(parent), m_selected(selected) {
        setText(name);
        setAccessibleName(name);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Measured in the font it is drawn in, rounded up so that the name is never cut.
        const QFontMetricsF metrics(withEmojiFallback(Typography::font(TextSize::caption, QFont::Medium)));
        // A name 40.3 wide gives 41 + 18 + 2 = 61. paintEvent elides at the width less 18, here
        // 43, so the extra 2 keep rounding from cutting a name that fits.
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 18 + 2, int(std::ceil(metrics.height())) + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the height as the radius makes the ends full half circles at whatever height the
        // font gives.
        paintBacking(painter, QRectF(rect()), height() / 2.0, m_selected ? LurelColors::ringCore : LurelColors::glassControlFill);
        painter.setFont(withEmojiFallback(Typography::font(TextSize::caption, QFont::Medium)));
        painter.setPen(m_selected ? LurelColors::textOnAccent : LibrarySheet::ink(0.72));
        const QFontMetrics metrics(painter.font());
        painter.drawText(rect().adjusted(9, 0, -9, 0), Qt::AlignCenter, metrics.elidedText(text(), Qt::ElideRight, width() - 18));
    }

private:
    bool m_selected;
};

// A one-line row wider than the sheet: it scrolls sideways without scroll bars, a mouse wheel's
// vertical turn moving it too, so every chip keeps its whole name.
class SidewaysScrollRow final : public QScrollArea {
public:
    explicit SidewaysScrollRow(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The chips are added after their host has been set as the content. Resizing with the
        // content is what lets the host grow with them instead of keeping its first, empty size.
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        // The chips are the stops; Tab onto one brings it into view.
        setFocusPolicy(Qt::NoFocus);
    }
    // The height is the content's own, since the vertical policy is fixed and no scroll bar could
    // reveal a cut-off part. Without content it is 0.
    QSize sizeHint() const override {
        const int height = widget() ? widget()->sizeHint().height() : 0;
        return {QScrollArea::sizeHint().width(), height};
    }
    // A minimum width of 0 keeps a long line of chips from forcing the sheet wider.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        // Whichever axis the wheel turned most moves the row; a pixel delta is exact, an angle one is
        // in eighths of a degree (120 a notch).
        const bool vertical = std::abs(angle.y()) > std::abs(angle.x());
        int step = 0;
        if (!pixels.isNull()) {
            step = vertical ? pixels.y() : pixels.x();
        } else {
            // With a single step of 20, one notch moves 120 * 20 * 3 / 120 = 60 pixels.
            // Multiplying before dividing keeps small turns alive: 15 units still give 7.
            step = (vertical ? angle.y() : angle.x()) * horizontalScrollBar()->singleStep() * 3 / 120;
        }
        QScrollBar* bar = horizontalScrollBar();
        const int before = bar->value();
        // A positive delta moves towards the start. The bar clamps the value to its range, so
        // comparing it with `before` tells whether the row really moved.
        bar->setValue(before - step);
        // At either end the turn goes on to the sheet around, so the form still scrolls.
        event->setAccepted(bar->value() != before);
    }
};

} // namespace

// The order of construction matters: rebuildValueEditor() needs the kind picker and the value
// host, and refresh() needs the icon row and the value editor, so the first refresh comes last.
SavedActionEditor::SavedActionEditor(const std::optional<SavedAction>& initial, std::vector<QString> existingGroups,
                                     ChooserServices services, QWidget* parent)
    : EditorScaffold(initial ? L("アクションを編集") : L("アクションを保存"), parent),
      m_state(SavedActionEditorState::make(initial)), m_services(std::move(services)),
      m_existingGroups(std::move(existingGroups)) {
    m_name = LibrarySheet::lineField(L("例: メール署名"), this);
    m_name->setText(m_state.name);
    m_name->setAccessibleName(L("名前"));
    addField(L("名前"), m_name);

    m_kind = new ActionKindPicker({ActionKinds::stepKinds(), &ActionKinds::libraryLabel}, m_state.kind, this);
    m_kind->setObjectName(QStringLiteral("library.editor.kind"));
    // Named by its label, as the inspector's kind is; the kind chosen is its value.
    m_kind->face()->setLabel(L("種類"));
    // Only the kind changes in the state; the rest of the draft is left alone. The refresh also
    // updates the icon row, whose fallback symbol depends on the kind.
    connect(m_kind, &ActionKindPicker::kindPicked, this, [this](Action::Kind kind) {
        m_state.kind = kind;
        rebuildValueEditor();
        refresh();
    });
    addField(L("種類"), m_kind);
    auto* value = new QWidget(this);
    // Installing the layout on `value` makes that widget the layout's parentWidget(), which
    // rebuildValueEditor() uses as the parent of each new editor.
    m_valueHost = new QVBoxLayout(value);
    m_valueHost->setContentsMargins(Insets::none);
    rebuildValueEditor();
    addField(L("値"), value);

    m_iconRow = new LibraryIconRow(m_services.apps, this);
    connect(m_iconRow, &LibraryIconRow::pickRequested, this, &SavedActionEditor::openIconPicker);
    connect(m_iconRow, &LibraryIconRow::resetRequested, this, [this] { chooseIcon(std::nullopt); });
    addField(L("アイコン"), m_iconRow);

    auto* groupBox = new QWidget(this);
    auto* groupLayout = new QVBoxLayout(groupBox);
    groupLayout->setContentsMargins(Insets::none);
    groupLayout->setSpacing(Gap::icon);
    m_group = LibrarySheet::lineField(L("例: i3"), groupBox);
    m_group->setText(m_state.group);
    m_group->setAccessibleName(L("グループ"));
    groupLayout->addWidget(m_group);
    m_chipRow = new SidewaysScrollRow(groupBox);
    m_chipRow->setObjectName(QStringLiteral("library.editor.groupChips"));
    // Created without a parent because setWidget() below takes ownership.
    m_chips = new QWidget;
    m_chips->setAutoFillBackground(false);
    auto* chipLayout = new QHBoxLayout(m_chips);
    chipLayout->setContentsMargins(Insets::none);
    chipLayout->setSpacing(Gap::item);
    chipLayout->setAlignment(Qt::AlignVCenter);
    m_chipRow->setWidget(m_chips);
    groupLayout->addWidget(m_chipRow);
    addField(L("グループ（任意）"), groupBox);

    // The text fields are connected only after their first texts are set. Otherwise the initial
    // group text would call rebuildChips() before the chip host exists.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.name = text;
        refresh();
    });
    connect(m_group, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.group = text;
        rebuildChips();
    });
    connect(this, &EditorScaffold::saveRequested, this, [this] {
        // Both checks must pass: the state has to yield an action and also count as savable. If
        // either fails, nothing is emitted.
        if (const auto action = m_state.save(); action && m_state.canSave()) {
            emit saved(*action);
        }
    });
    rebuildChips();
    refresh();
}

SavedActionEditor::~SavedActionEditor() {
    // The pickers in their popovers go first, while everything their signals reach here still exists.
    delete m_iconPopover;
    // The base class would delete this child as well, but only after m_state and the other members
    // are gone. Deleted here, it leaves its parent's child list and is not deleted twice.
    delete m_value;
}

// Does nothing while a picker is already open or when the app catalog or the app icons are absent.
void SavedActionEditor::openIconPicker() {
    if (m_iconPopover || !m_services.appCatalog || !m_services.appIcons) {
        return;
    }
    // Without an icon of its own, the action is shown to the picker with its kind's symbol, the
    // same fallback refresh() gives the icon row.
    const LurelIcon current = m_state.icon.value_or(LurelIcon::sfSymbol(ActionKinds::symbol(m_state.kind)));
    IconPickerView* picker = IconPickerView::openInPopover(
        current, {*m_services.appCatalog, *m_services.appIcons, m_services.apps}, m_iconRow->mainButton());
    connect(picker, &IconPickerView::selected, this, [this](const LurelIcon& icon) {
        chooseIcon(icon);
        if (m_iconPopover) {
            m_iconPopover->dismiss();
        }
    });
    connect(picker, &IconPickerView::importRequested, this, &SavedActionEditor::importIcon);
    m_iconPopover = picker->popover();
    m_iconPopover->setObjectName(QStringLiteral("library.editor.iconPicker.popover"));
}

// The picker is dismissed before the import starts. That happens without a file service too, and
// is then the only effect.
void SavedActionEditor::importIcon(bool svg) {
    if (m_iconPopover) {
        m_iconPopover->dismiss();
    }
    if (!m_services.iconFiles) {
        return;
    }
    IconImport::run(*m_services.iconFiles, svg ? IconFileKind::svg : IconFileKind::image, this, this, SVGIconStore(),
                    [this](const LurelIcon& icon) {
                        // The imported icon goes through the same path as a picked one and is then
                        // recorded among the recent icons.
                        chooseIcon(icon);
                        RecentIconsStore::record(icon);
                    },
                    m_iconRow->mainButton());
}

// No icon means going back to the kind's symbol, which is how the reset button uses this.
void SavedActionEditor::chooseIcon(const std::optional<LurelIcon>& icon) {
    m_state.icon = icon;
    refresh();
}

// Builds an editor from the current state and puts it in the old one's place, in the layout and in
// the Tab order. m_value must still point to the old editor during the replacement, so it is
// reassigned last.
void SavedActionEditor::rebuildValueEditor() {
    const ActionEditorServices services{m_services, {}};
    auto* fresh = new ActionValueEditor(ActionValueEditor::Host::library, services, m_state, m_state.appName,
                                        {&LibrarySheet::lineField}, m_valueHost->parentWidget());
    connect(fresh, &ActionValueEditor::draftEdited, this, [this](const ActionDraft& draft) {
        // The comparison has to come before the draft is overwritten. The app's name is read from
        // the editor only when the bundle ID differs; other edits keep the stored name.
        if (draft.appBundleID != m_state.appBundleID) {
            m_state.appName = m_value->appName();
        }
        // Assigns only the ActionDraft part of the state, so what SavedActionEditorState adds to
        // it survives the edit.
        static_cast<ActionDraft&>(m_state) = draft;
        refresh();
    });
    // The new kind's fields are reached by Tab where they are drawn, right after the kind.
    FocusChain::replace(m_valueHost, m_value, fresh, m_kind->face());
    m_value = fresh;
}

KeyRecorderView* SavedActionEditor::keystrokeField() const {
    return m_value->recorder();
}

QAbstractButton* SavedActionEditor::appChooserButton() const {
    return qobject_cast<QAbstractButton*>(m_value->appButton());
}

// This and the next two ask the same chooser() for different types. The cast gives null when the
// current chooser is of another type, so test the result, and ask again after a kind change, which
// brings a new editor.
DeviceChooserDropdown* SavedActionEditor::deviceChooser() const {
    return qobject_cast<DeviceChooserDropdown*>(m_value->chooser());
}

RecipeChooserDropdown* SavedActionEditor::recipeChooser() const {
    return qobject_cast<RecipeChooserDropdown*>(m_value->chooser());
}

NameChooserDropdown* SavedActionEditor::wifiChooser() const {
    return qobject_cast<NameChooserDropdown*>(m_value->chooser());
}

PopoverFrame* SavedActionEditor::appPopover() const {
    return m_value->appPopover();
}

// Sets the ID and the name together, as this path bypasses the draftEdited handler that otherwise
// keeps them in step. The refresh then passes both to the value editor.
void SavedActionEditor::chooseApplication(const QString& bundleID, const QString& name) {
    m_state.appBundleID = bundleID;
    m_state.appName = name;
    refresh();
}

// Replaces all chips so that the one matching the typed group is drawn selected. With groups "i3"
// and "Mail", typing "i3" selects the first; a text matching neither selects none.
void SavedActionEditor::rebuildChips() {
    auto* layout = static_cast<QHBoxLayout*>(m_chips->layout());
    QString focusedGroup;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            // The focus must be noted before the policy is cleared and the chip is discarded.
            // Chips are matched by name, as the new ones are different objects.
            if (chip->hasFocus()) {
                focusedGroup = static_cast<QAbstractButton*>(chip)->text();
            }
            // Later, not now: the click that rebuilds may come from this very chip.
            chip->setFocusPolicy(Qt::NoFocus);
            chip->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so the two are disposed of
        // separately. The trailing stretch is an item without a widget.
        delete item;
    }
    const QString typed = trimBlanks(m_state.group);
    QWidget* focusNext = nullptr;
    for (const QString& group : m_existingGroups) {
        auto* chip = new GroupSuggestChip(group, group == typed, m_chips);
        // Setting the field's text leads back here through textChanged. If the field already holds
        // exactly that text, no signal follows and the chips stay as they are.
        connect(chip, &QAbstractButton::clicked, this, [this, group] { m_group->setText(group); });
        layout->addWidget(chip);
        if (!focusedGroup.isEmpty() && group == focusedGroup) {
            focusNext = chip;
        }
    }
    layout->addStretch(1);
    // The chips are reached by Tab right after the group field, as they are drawn; a chip picked by
    // the keyboard keeps the focus in its new self.
    FocusChain::placeAfter(m_group, m_chips);
    // Comes after the chips are laid out and placed in the Tab order, so the focus lands on a chip
    // already in its final position.
    if (focusNext != nullptr) {
        focusNext->setFocus(Qt::OtherFocusReason);
    }
    m_chipRow->setVisible(!m_existingGroups.empty());
    // The row's sizeHint follows the chips' height, so the surrounding layout has to be told to
    // ask for it again.
    m_chipRow->updateGeometry();
}

// Pushes the state to the widgets that depend on it. The chips are not among them: they depend on
// the group text alone and are rebuilt when it changes.
void SavedActionEditor::refresh() {
    m_iconRow->setIcon(m_state.icon, ActionKinds::symbol(m_state.kind));
    m_value->setDraft(m_state, m_state.appName);
    setCanSave(m_state.canSave());
}

} // namespace tessarune
