/*
 * Builds the controls that edit one action's value for one of three hosts and keeps them in step
 * with a draft. build() runs once, from the constructor, and registers refreshers that copy the
 * draft into the controls; refresh() runs them and then fills the message labels. Input takes the
 * opposite way through edit(), which changes the draft, emits draftEdited and refreshes. The host
 * answers through setDraft(), whose value is remembered but not shown while an edit is being
 * reported. The kind is fixed at construction, because the controls exist for that kind alone.
 */
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppBundleIcon.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/FilledPanel.hpp"
#include "DesignSystem/Components/HoverButton.hpp"
#include "DesignSystem/Components/InspectorButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/ShorteningLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceOpPicker.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Features/Settings/ActionEditors/Pickers/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/OpenMenuPicker.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Features/Settings/ActionEditors/Pickers/RecipeChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/SystemOpPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/WindowOpPicker.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Features/Settings/Choosers/AppPickerPopover.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tessarune {

namespace {

using Host = ActionValueEditor::Host;

const QString urlError = L("URL の形式が正しくありません");
const QString appError = L("「選択…」で起動するアプリを選んでください");
const QString menuError = L("開く子メニューを選んでください");
const QString deviceError = L("相手のデバイスを選んでください");
// refresh() recognises this message by comparing its text, so messages() has to return this same
// string for it to land on the lower label.
const QString bluetoothError =
    L("この動作は Bluetooth デバイスでだけ使えます。相手を選び直すか、動作を「音の出口/マイク」にしてください。");

QColor ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}

// Works on a copy of the widget's palette and replaces the WindowText role alone, so the other
// roles keep their colours.
void setInk(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Shared by the application field and the text field of a macro step, so that both kinds of field
// have the same corners.
constexpr double stepFieldRadius = 7;

// The chosen application's face wherever the editor shows one: its icon, or its initials tile when
// it is not installed, never a stand-in symbol. None without an icon loader.
AppBundleIcon* makeAppIcon(const ActionEditorServices& services, double size, double radius, QWidget* parent) {
    // Callers have to allow for null: the step field then paints its symbol instead, and the
    // inspector row simply has no icon.
    if (services.appIcons == nullptr) {
        return nullptr;
    }
    // Starts with an empty identifier; the refreshers supply the real one. Without an application
    // index the icon gets an empty lookup.
    return new AppBundleIcon(QString(), size, radius,
                             services.apps ? AppBundleIcon::lookupIn(*services.apps) : AppBundleIcon::IconLookup(),
                             *services.appIcons, parent);
}

// A macro step's application field: the chosen application's face and name and "選ぶ", looking like
// a field. The "app.dashed" symbol stands where nothing is chosen (or no icon can be drawn).
class StepAppField final : public QAbstractButton {
public:
    // The icon's size, its vertical centring, the placement of the symbol and the start of the
    // name all derive from this value.
    static constexpr double iconSide = 14;

    StepAppField(const ActionEditorServices& services, QWidget* parent)
        : QAbstractButton(parent), m_icon(makeAppIcon(services, iconSide, 3.5, this)) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (m_icon) {
            // Clicks on the icon go through to the button, so the whole field opens the chooser.
            m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_icon->hide();
        }
    }
    // Hides QWidget::show() for calls made through this type. Whether something is chosen depends
    // on the identifier and not on the name, because the name is filled even then, with the
    // "アプリ未選択" text.
    void show(const QString& name, const QString& bundleID) {
        m_name = name;
        m_chosen = !bundleID.isEmpty();
        setAccessibleName(name);
        if (m_icon) {
            m_icon->setBundleID(bundleID);
            m_icon->setVisible(m_chosen);
        }
        update();
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Typography::font(TextSize::label));
        // The height is one text line plus 5 pixels above and below, rounded up: a line of 14.5
        // gives 25. The width is only a preference, as the horizontal policy is Expanding.
        return QSize(160, int(std::ceil(metrics.height() + 10)));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        if (m_icon) {
            // The icon is a child widget and not painted here, so it has to be centred again on
            // each resize. At a height of 25, (25 - 14) / 2 = 5.5 rounds to 6.
            m_icon->move(8, int(std::round((height() - iconSide) / 2)));
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), stepFieldRadius, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
        const double midY = height() / 2.0;
        // The symbol is 12 wide in the icon's 14-wide slot, so it starts at 8 + 1 = 9 and the name
        // stays in the same place whichever of the two is shown.
        if (!(m_icon && m_chosen)) {
            paintSymbol(painter, QRectF(8 + (iconSide - 12) / 2, midY - 6, 12, 12), QStringLiteral("app.dashed"), 10.5,
                        ink(0.55));
        }
        const QFont chooseFont = Typography::font(TextSize::hint, QFont::Medium);
        const QString choose = L("選ぶ", "macro step: choose application");
        const QFontMetricsF chooseMetrics(chooseFont);
        const double chooseWidth = chooseMetrics.horizontalAdvance(choose);
        painter.setFont(chooseFont);
        painter.setPen(withOpacity(LurelColors::brass, 0.9));
        // drawText() takes the baseline when given a point, so the text is centred by hand. With
        // an ascent of 11 and a descent of 3 the baseline lies 4 below the middle, and the text
        // reaches 7 to either side of it.
        painter.drawText(QPointF(width() - 8 - chooseWidth, midY + (chooseMetrics.ascent() - chooseMetrics.descent()) / 2),
                         choose);
        const QFont nameFont = withEmojiFallback(Typography::font(TextSize::label, m_chosen ? QFont::Medium : QFont::Normal));
        const QFontMetricsF metrics(nameFont);
        const double left = 8 + iconSide + 6;
        // What is left for the name between the icon slot and "選ぶ". In a field 160 wide with a
        // 24-wide "選ぶ", the name starts at 28 and gets 160 - 8 - 24 - 6 - 28 = 94. A very narrow
        // field makes this negative, so it is clamped to zero before the name is shortened.
        const double available = width() - 8 - chooseWidth - 6 - left;
        painter.setFont(nameFont);
        painter.setPen(m_chosen ? LurelColors::textOnLight : ink(0.45));
        painter.drawText(QPointF(left, midY + (metrics.ascent() - metrics.descent()) / 2),
                         metrics.elidedText(m_name, Qt::ElideRight, std::max(0.0, available)));
    }

private:
    AppBundleIcon* m_icon;
    QString m_name;
    bool m_chosen = false;
};

// The saved-action sheet's application chooser: the dashed application symbol and "アプリを選択…"
// across the full width, on the control fill (lighter while the pointer is over it) in the sheet's
// bordered plate. It never shows the choice: the sheet names the application above it. It takes the
// focus from the keyboard only, and then shows the focus ring.
class AppChooserButton final : public HoverButton {
public:
    static constexpr double radius = 8;
    // Both sizeHint() and paintEvent() lay out from these numbers; a change made in only one of
    // them would cut off the text or leave a gap.
    static constexpr int padX = 11, padY = 8, symbolSide = 12, gap = 7;

    explicit AppChooserButton(QWidget* parent) : HoverButton(parent) {
        setText(L("アプリを選択…"));
        setAccessibleName(text());
        setFont(Typography::font(TextSize::rowTitle, QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setDrawnByControl(this);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Padding, symbol, gap, text and padding again: a text 90 wide asks for 11 + 12 + 7 + 90 +
        // 11 = 131.
        return {int(std::ceil(padX + symbolSide + gap + metrics.horizontalAdvance(text()) + padX)),
                int(std::ceil(metrics.height() + 2 * padY))};
    }
    // The painted text is never shortened, so a layout must not squeeze the button below its full
    // width.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        paintBacking(painter, frame, radius, hovering() ? LurelColors::glassRowHover : LurelColors::glassControlFill,
                     LurelColors::glassFieldStroke);
        if (hasFocus()) {
            paintFocusRing(painter, frame, radius);
        }
        paintSymbol(painter, QRectF(padX, 0, symbolSide, height()), QStringLiteral("app.dashed"), 11, ink(0.62));
        // The text starts at 11 + 12 + 7 = 30, the same sum that sizeHint() reserves on its left.
        const double x = padX + symbolSide + gap;
        painter.setFont(font());
        painter.setPen(ink(0.7));
        painter.drawText(QRectF(x, 0, width() - x - padX, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
    }
};

// An application chooser's button reads the same before and after a pick; a reader hears what it chose
// in its name.
QString chooserName(const QString& title, const QString& chosen) {
    // With nothing chosen the title stands alone, so no dangling separator is read out.
    return chosen.isEmpty() ? title : title + QStringLiteral("、") + chosen;
}

} // namespace

// The draft is taken twice: m_draft is what the controls edit, m_stored is what the host last
// handed over. They start equal and part when the host stores something other than what was typed.
ActionValueEditor::ActionValueEditor(Host host, const ActionEditorServices& services, const ActionDraft& draft,
                                     const QString& appName, SheetControls sheetControls, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_services(services)
    , m_sheetControls(std::move(sheetControls))
    , m_kind(draft.kind)
    , m_draft(draft)
    , m_stored(draft)
    , m_appName(appName) {
    if (m_host == Host::inspector) {
        setObjectName(A11y::inspector::value);
    }
    // build() comes first because refresh() works only through the refreshers and labels that
    // build() registers.
    build();
    refresh();
}

ActionValueEditor::~ActionValueEditor() {
    delete m_appPopover;
    // The controls read the draft through their bindings until they are gone, so they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

PopoverFrame* ActionValueEditor::appPopover() const {
    return m_appPopover;
}

// Gives the text for an application in three steps: a fixed "not chosen" text for an empty
// identifier, the identifier itself when there is no index to ask, and otherwise the name that
// ActionDescription finds. `apps` may be null.
QString ActionValueEditor::appDisplayName(const QString& bundleID, DesktopAppIndex* apps) {
    if (bundleID.isEmpty()) {
        return L("アプリ未選択", "macro step: no application");
    }
    return apps != nullptr ? ActionDescription::appName(bundleID, *apps) : bundleID;
}

// Depends on nothing but the draft. The order of the result matters, because refresh() gives the
// first message to the first label, the second to the second. Kinds that are not listed in the
// switch have no message.
std::vector<ActionValueEditor::Message> ActionValueEditor::messages(const ActionDraft& draft) {
    // This one yields exactly one message, the error or the hint, while errorIf below yields an
    // empty list when nothing is missing.
    const auto errorOrHint = [](bool missing, const QString& error, const QString& hint) {
        return std::vector<Message>{missing ? Message{error, true} : Message{hint, false}};
    };
    const auto errorIf = [](bool missing, const QString& error) {
        return missing ? std::vector<Message>{{error, true}} : std::vector<Message>{};
    };
    switch (draft.kind) {
    case Action::Kind::keystroke:
        return {{L("クリックして、割り当てたいキーを実際に押す（例: Ctrl+Shift+V）"), false}};
    case Action::Kind::urlOpen:
        return errorIf(draft.urlIsUnreadable(), urlError);
    case Action::Kind::appLaunch:
        return errorIf(draft.appBundleID.isEmpty(), appError);
    case Action::Kind::openMenu:
        return errorIf(!draft.openMenuID, menuError);
    case Action::Kind::deviceControl:
        // A missing device is reported first and alone. Only a draft that names a device gets as
        // far as build(), and a failure there is shown as the Bluetooth message.
        if (draft.deviceName.isEmpty()) {
            return {{deviceError, true}};
        }
        return errorIf(!draft.build(), bluetoothError);
    case Action::Kind::runShortcut:
        return errorOrHint(draft.recipeName.isEmpty(), L("実行するショートカットを選んでください"),
                           L("この環境ではショートカットを実行できません"));
    case Action::Kind::wifiConnect:
        return errorOrHint(draft.wifiSSID.isEmpty(), L("つなぐ Wi-Fi を選んでください"),
                           L("接続したことのある Wi-Fi に切り替えます (新規の接続は ネットワーク設定 から)"));
    case Action::Kind::openShortcutFolder:
        return errorOrHint(draft.shortcutFolder.isEmpty(), L("開くフォルダを選んでください"),
                           L("この環境ではショートカットのフォルダを開けません"));
    default:
        return {};
    }
}

void ActionValueEditor::setDraft(const ActionDraft& draft, const QString& appName) {
    // Remembered even while reporting, before the early return: when editing ends, the text field
    // compares its draft with this value. If "abc " is typed and the host keeps "abc", the field
    // goes on showing the space while m_stored already holds "abc".
    m_stored = draft;
    // The host's echo of an edit being reported would undo what is being typed (a URL it trims).
    if (m_reporting) {
        return;
    }
    m_draft = draft;
    m_draft.kind = m_kind; // another kind is another editor
    m_appName = appName;
    refresh();
}

// The one way by which the controls built here change the draft and tell the host. `change` runs
// at once, before the signal, so callers may let it capture their locals by reference.
void ActionValueEditor::edit(const std::function<void(ActionDraft&)>& change) {
    change(m_draft);
    // A slot may delete this editor while the signal is being emitted, for example by putting
    // another one in its place. No member may be touched afterwards unless this pointer is still
    // set.
    QPointer<ActionValueEditor> self(this);
    m_reporting = true;
    emit draftEdited(m_draft);
    if (self) {
        m_reporting = false;
        // Brings the controls and messages in line with the changed draft, which setDraft() did
        // not do while m_reporting was set.
        refresh();
    }
}

QStringList ActionValueEditor::shownMessages() const {
    QStringList out;
    for (QLabel* label : m_messageLabels) {
        // isHidden() is true only for a label that was hidden itself, so messages are also listed
        // while the window around the editor is not on screen yet.
        if (!label->isHidden() && !label->text().isEmpty()) {
            out << label->text();
        }
    }
    return out;
}

void ActionValueEditor::refresh() {
    // Setting a control can fire its change signal. The text fields and the check box compare the
    // new value with the draft before they call edit(), so a refresh does not turn into another
    // edit.
    for (const auto& refresher : m_refreshers) {
        refresher();
    }
    // Labels exist only in the inspector, and only for kinds that have something to say. Elsewhere
    // the messages need not be worked out.
    if (m_messageLabels.empty()) {
        return;
    }
    // Messages go to their labels in order; a device's Bluetooth message has its own, lower label.
    std::vector<Message> shown = messages(m_draft);
    // The device editor has two labels, one under the chooser and one under the operation. Putting
    // an empty message in front turns {Bluetooth} into {empty, Bluetooth}: the upper label hides
    // and the lower one shows the text. A missing device stays at the front and shows under the
    // chooser.
    if (kind() == Action::Kind::deviceControl && !shown.empty() && shown.front().text == bluetoothError) {
        shown.insert(shown.begin(), Message{});
    }
    // The labels set the count, not the messages: a label without a message is cleared and hidden,
    // so an error that no longer applies disappears.
    for (size_t i = 0; i < m_messageLabels.size(); ++i) {
        QLabel* label = m_messageLabels[i];
        const Message message = i < shown.size() ? shown[i] : Message{};
        label->setText(message.text);
        label->setVisible(!message.text.isEmpty());
        setInk(label, message.isError ? LurelColors::logError : ink(0.4));
    }
}

// May be called for each host, but adds something only in the inspector. The place of the call in
// build() fixes both where the label stands and which message it receives, since refresh() matches
// them by order.
void ActionValueEditor::addMessageLabel(QVBoxLayout* column) {
    if (m_host != Host::inspector) {
        return;
    }
    auto* label = plainLabel(QString(), TextSize::hint, 0.4, this);
    label->setObjectName(A11y::inspector::valueMessage);
    column->addWidget(label);
    m_messageLabels.push_back(label);
}

// Binds one line edit to one string of the draft. The member pointer lets the same code serve the
// text, the URL and the typed names of devices, shortcuts and networks. The line edit is left in
// m_edit, where build() picks it up to give it an object name.
void ActionValueEditor::addTextField(QVBoxLayout* column, QString ActionDraft::*field, const QString& placeholder) {
    QWidget* box = nullptr;
    // Set only for the inspector, which makes it the one host whose field is marked when the URL
    // cannot be read. `box` is whatever goes into the column: the frame around the line edit or
    // the line edit itself.
    FieldBacking* backing = nullptr;
    switch (m_host) {
    case Host::inspector:
        m_edit = FieldBacking::plainLineEdit(12.5, false, placeholder);
        // Named as the caption above it names it; the placeholder is only an example.
        m_edit->setAccessibleName(ActionKinds::valueLabel(kind()));
        box = backing = new FieldBacking(m_edit, 8, QMargins(9, 7, 9, 7), this);
        break;
    case Host::macroStep:
        m_edit = FieldBacking::plainLineEdit(11.5, false, placeholder);
        // QLineEdit stops at 32767 characters by default. A longer stored text would be cut when
        // the refresher sets it, textChanged would then report the shorter text as an edit, and
        // the rest would be lost.
        m_edit->setMaxLength(std::numeric_limits<int>::max()); // long texts are kept whole
        m_edit->setAccessibleName(ActionKinds::valueLabel(kind())); // the placeholder is only an example
        box = new FieldBacking(m_edit, stepFieldRadius, QMargins(8, 5, 8, 5), this);
        break;
    case Host::library:
        // The sheet may supply its own styled field; without a factory a plain QLineEdit takes its
        // place. Either way the field is its own box, with no FieldBacking around it.
        if (m_sheetControls.textField) {
            box = m_edit = m_sheetControls.textField(placeholder, this);
        } else {
            box = m_edit = new QLineEdit(this);
            m_edit->setPlaceholderText(placeholder);
            m_edit->setFont(Typography::font(TextSize::sectionTitle));
        }
        m_edit->setAccessibleName(ActionKinds::libraryLabel(kind()));
        break;
    }
    column->addWidget(box);
    QLineEdit* line = m_edit;
    // Every change of the text, typed or set through a screen reader; showing the draft's own text
    // again reports nothing.
    connect(line, &QLineEdit::textChanged, this, [this, field](const QString& text) {
        // While typing the two differ and the edit is reported. When a refresher sets the text it
        // equals the draft already, which ends the round trip.
        if (text != m_draft.*field) {
            edit([&](ActionDraft& d) { d.*field = text; });
        }
    });
    // When editing ends, what the host stored shows again, unless the typed text forms no action
    // (an unreadable URL stays as typed).
    connect(line, &QLineEdit::editingFinished, this, [this, field] {
        if (m_draft.*field != m_stored.*field && m_draft.build()) {
            // The draft is changed before the refresh, so the setText() that follows finds both
            // equal and reports nothing: "abc " falls back to the stored "abc" without a new edit.
            m_draft.*field = m_stored.*field;
            refresh();
        }
    });
    m_refreshers.push_back([this, line, backing, field] {
        // Setting the text, even to the same value, would move the cursor to the end, so a refresh
        // after each typed character must leave an equal text alone.
        if (line->text() != m_draft.*field) {
            line->setText(m_draft.*field);
        }
        if (backing != nullptr) {
            backing->setError(kind() == Action::Kind::urlOpen && m_draft.urlIsUnreadable());
        }
    });
}

// Builds the picker for one operation field; the field's type selects the picker class at compile
// time. Any type other than WindowOp and SystemOp ends up with DeviceOpPicker, so a new operation
// type needs a branch of its own here and in the naming below.
template <class Op>
void ActionValueEditor::addOperation(QVBoxLayout* column, Op ActionDraft::*field) {
    // Every host chooses an operation from the same option group: one Tab stop, the arrows moving
    // between the options and Space or Return picking, the chosen one checked.
    using Picker = std::conditional_t<std::is_same_v<Op, WindowOp>, WindowOpPicker,
                                      std::conditional_t<std::is_same_v<Op, SystemOp>, SystemOpPicker, DeviceOpPicker>>;
    auto* picker = new Picker(m_draft.*field, this);
    if (m_host == Host::inspector) {
        // Decided at compile time from the operation type. The device picker gets no object name
        // here.
        if constexpr (std::is_same_v<Op, WindowOp>) {
            picker->setObjectName(A11y::inspector::windowOp);
        } else if constexpr (std::is_same_v<Op, SystemOp>) {
            picker->setObjectName(A11y::inspector::systemOp);
        }
    }
    // Named as the caption of the host's field names it; a device's group is its operation.
    const QString name = std::is_same_v<Op, DeviceOp> ? L("動作")
                         : m_host == Host::library   ? ActionKinds::libraryLabel(kind())
                                                     : ActionKinds::valueLabel(kind());
    A11y::setRole(picker, QAccessible::Grouping);
    picker->setAccessibleName(name);
    column->addWidget(picker);
    m_operationPicker = picker;
    connect(picker, &Picker::opPicked, this, [this, field](Op op) { edit([&](ActionDraft& d) { d.*field = op; }); });
    m_refreshers.push_back([this, picker, field] { picker->setSelected(m_draft.*field); });
}

// Opens the application grid at `anchor` for whichever host asked. It does nothing while a popover
// is already open, or when the catalogue or the icon loader is missing.
void ActionValueEditor::openAppPicker(QWidget* anchor, const QString& popoverName) {
    if (m_appPopover || m_services.appCatalog == nullptr || m_services.appIcons == nullptr) {
        return;
    }
    // The stored identifier is first turned into that of the installed application it opens, so
    // the grid is given the application the editor shows. An empty result means no current choice.
    const QString current = m_services.apps ? ActionDescription::shownAppID(m_draft.appBundleID, *m_services.apps)
                                            : m_draft.appBundleID;
    AppPickerGrid* grid = AppPickerPopover::open(*m_services.appCatalog, *m_services.appIcons,
                                                 current.isEmpty() ? std::nullopt : std::optional(current), anchor);
    connect(grid, &AppPickerGrid::picked, this, [this](const InstalledApp& app) {
        // The name has to be set before edit(): edit() ends with a refresh, and the name the host
        // sends back meanwhile is not taken over. Otherwise the old name would stand beside the
        // new identifier.
        m_appName = app.name;
        edit([&](ActionDraft& d) { d.appBundleID = app.bundleID; });
    });
    // Kept so that a further click opens no second popover and so that the destructor can close
    // this one together with the editor.
    m_appPopover = PopoverFrame::holding(grid);
    m_appPopover->setObjectName(popoverName);
}

// Lays out the application choice in a different form for each host, while openAppPicker() handles
// the pick for all of them. Each form registers a refresher, since the name and identifier change
// after the controls are made.
void ActionValueEditor::addAppField(QVBoxLayout* column) {
    // The refreshers keep copies of this function long after the method has returned, so it
    // captures `this` and none of the locals.
    const auto shownName = [this] {
        // A host's name that is only the id (nothing installed has it) gives way to what the id is.
        const bool named = !m_appName.isEmpty() && m_appName != m_draft.appBundleID;
        return named ? m_appName : appDisplayName(m_draft.appBundleID, m_services.apps);
    };
    if (m_host == Host::macroStep) {
        auto* field = new StepAppField(m_services, this);
        m_appButton = field;
        column->addWidget(field);
        connect(field, &QAbstractButton::clicked, this,
                [this, field] { openAppPicker(field, QStringLiteral("settings.inspector.macro.appPopover")); });
        m_refreshers.push_back([this, field, shownName] { field->show(shownName(), m_draft.appBundleID); });
        return;
    }
    if (m_host == Host::library) {
        QLabel* name = plainLabel(QString(), TextSize::sectionTitle, 1.0, this);
        auto* pick = new AppChooserButton(this);
        m_appButton = pick;
        connect(pick, &QAbstractButton::clicked, this,
                [this, pick] { openAppPicker(pick, QStringLiteral("library.editor.appPopover")); });
        column->addWidget(name);
        column->addWidget(pick);
        // An application being edited shows its identifier until one is picked again.
        m_refreshers.push_back([this, name, pick, shownName] {
            // Before the first pick the sheet shows the button alone, without an empty line above
            // it.
            name->setVisible(!m_draft.appBundleID.isEmpty());
            name->setText(m_appName.isEmpty() ? m_draft.appBundleID : m_appName);
            pick->setAccessibleName(chooserName(pick->text(), m_draft.appBundleID.isEmpty() ? QString() : shownName()));
        });
        return;
    }
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::item);
    AppBundleIcon* icon = makeAppIcon(m_services, 22, 5, content);
    // Null without an icon loader; the names then start at the left edge of the row.
    if (icon) {
        icon->setObjectName(A11y::inspector::appLaunchIcon);
        row->addWidget(icon);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(Gap::row);
    auto* name = new ShorteningLabel(content);
    auto* bundle = new ShorteningLabel(content);
    bundle->setFont(Typography::font(TextSize::footnote, QFont::Normal, Typography::Design::monospaced));
    setInk(bundle, ink(0.4));
    names->addWidget(name);
    names->addWidget(bundle);
    // The names take all the spare width, which keeps the button at the right edge.
    row->addLayout(names, 1);
    auto* pick = new InspectorButton(L("選択…"), content);
    pick->setObjectName(A11y::inspector::appLaunchPick);
    m_appButton = pick;
    row->addWidget(pick);
    auto* backing = new FieldBacking(content, 8, QMargins(9, 7, 9, 7), this);
    column->addWidget(backing);
    connect(pick, &InspectorButton::clicked, this, [this, pick] { openAppPicker(pick, A11y::inspector::appLaunchPopover); });
    m_refreshers.push_back([this, icon, name, bundle, backing, pick, shownName] {
        const QString& id = m_draft.appBundleID;
        const bool chosen = !id.isEmpty();
        pick->setAccessibleName(chooserName(pick->text(), chosen ? shownName() : QString()));
        // The installed application the stored id opens, not the id as stored.
        const QString shownID = m_services.apps ? ActionDescription::shownAppID(id, *m_services.apps) : id;
        if (icon) {
            icon->setVisible(chosen);
            // When no installed application answers to the identifier, the icon still receives the
            // stored one, so it has something to stand for. The identifier line below the name is
            // hidden in that case.
            icon->setBundleID(shownID.isEmpty() ? id : shownID);
        }
        name->setFullText(shownName());
        name->setFont(Typography::font(TextSize::rowTitle, chosen ? QFont::Medium : QFont::Normal));
        setInk(name, ink(chosen ? 1.0 : 0.45));
        bundle->setFullText(shownID);
        bundle->setVisible(!shownID.isEmpty());
        // The same test by which messages() reports the missing application, so the marked frame
        // and the error text appear and vanish together.
        backing->setError(!chosen);
    });
    addMessageLabel(column);
}

// Creates the controls for the fixed kind, once. Each branch follows the same pattern: make the
// control, connect its pick to edit(), and register a refresher where the control shows part of
// the draft.
void ActionValueEditor::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(m_host == Host::inspector ? Gap::small : m_host == Host::library ? Gap::control : Gap::item);
    const bool inspector = m_host == Host::inspector;
    const bool library = m_host == Host::library;
    // A macro step without a chooser's list edits the name in a plain field.
    const auto plainName = [this](const auto& provider) { return m_host == Host::macroStep && !provider; };
    switch (kind()) {
    case Action::Kind::keystroke: {
        KeyRecordingHub* hub = m_services.recording;
        // Outside the inspector a recorder is always made, with a hub of its own when the services
        // bring none. The inspector without a hub shows only its message.
        if (hub == nullptr && !inspector) {
            hub = new KeyRecordingHub(nullptr, nullptr, this); // the window's own keys only
        }
        if (hub != nullptr) {
            // The recorder holds no combination for the editor: it reads the draft through the
            // first function and writes through the second. Both use this editor, which is why the
            // destructor deletes the controls before the draft goes.
            m_recorder = new KeyRecorderView(
                *hub, {[this] { return m_draft.combo; }, [this](std::optional<KeyCombo> combo) { edit([&](ActionDraft& d) { d.combo = combo; }); }},
                this);
            if (inspector) {
                m_recorder->setObjectName(A11y::inspector::keystroke);
            } else if (library) {
                // A combination a trigger grabs is recorded, not run; a plain A stands for "not set up".
                m_recorder->refuseEmptyKeystroke();
                m_recorder->setComboFont(Typography::font(TextSize::columnTitle, QFont::Medium, Typography::Design::monospaced));
                m_recorder->setObjectName(QStringLiteral("library.editor.keystroke"));
            }
            column->addWidget(m_recorder);
            KeyRecorderView* recorder = m_recorder;
            m_refreshers.push_back([recorder] { recorder->refresh(); });
        }
        addMessageLabel(column);
        break;
    }
    case Action::Kind::text:
        if (inspector) {
            // Replaces the spacing chosen above for the host.
            column->setSpacing(Gap::tight);
        }
        addTextField(column, &ActionDraft::textValue,
                     library ? L("送るテキスト") : L("入力するテキスト", "macro step: text placeholder"));
        if (inspector) {
            // m_edit is set by addTextField(), so the name can only be given after that call.
            m_edit->setObjectName(A11y::inspector::text);
        }
        break;
    case Action::Kind::urlOpen:
        if (inspector) {
            column->setSpacing(Gap::tight);
        }
        addTextField(column, &ActionDraft::urlValue, QStringLiteral("https://…"));
        if (inspector) {
            m_edit->setObjectName(A11y::inspector::url);
        }
        addMessageLabel(column);
        break;
    case Action::Kind::appLaunch:
        addAppField(column);
        break;
    case Action::Kind::openMenu: {
        // The candidates are computed once while this editor shows, never per keystroke.
        auto* picker = new OpenMenuPicker(
            m_draft.openMenuID, m_services.openMenuCandidates ? m_services.openMenuCandidates() : std::vector<Menu>{}, this);
        column->addWidget(picker);
        connect(picker, &OpenMenuPicker::menuPicked, this,
                [this](const QUuid& id) { edit([&](ActionDraft& d) { d.openMenuID = id; }); });
        // Follows the draft when the menu is changed from outside. The list of candidates stays as
        // it was when the editor was built.
        m_refreshers.push_back([this, picker] { picker->setSelectedID(m_draft.openMenuID); });
        addMessageLabel(column);
        break;
    }
    case Action::Kind::windowManagement:
        addOperation(column, &ActionDraft::windowOp);
        break;
    case Action::Kind::systemAction:
        addOperation(column, &ActionDraft::systemOp);
        break;
    case Action::Kind::macro: {
        // The step editor works on the draft's list through these two functions. A change to one
        // step writes the whole list back in a single edit.
        auto* steps = new MacroStepEditor(
            m_services,
            {[this] { return m_draft.macroSteps; },
             [this](std::vector<MacroStep> s) { edit([&](ActionDraft& d) { d.macroSteps = std::move(s); }); }},
            this);
        column->addWidget(steps);
        // Steps set elsewhere (a macro picked from the library) replace what the cards show; the
        // editor's own writes come back here too and change nothing.
        m_refreshers.push_back([steps] { steps->refresh(); });
        break;
    }
    // This kind has no value, so there is just a fixed note: nothing calls edit() and no refresher
    // is needed.
    case Action::Kind::openRing: {
        auto* content = new FilledPanel(this);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(Insets::compactCard);
        row->setSpacing(Gap::icon);
        auto* symbol = new LurelIconView(LurelIcon::sfSymbol(QStringLiteral("circle.hexagongrid.fill")), 12, {}, content);
        symbol->setFont(Typography::font(TextSize::field));
        constexpr int symbolSide = 16;
        symbol->setFixedSize(symbolSide, symbolSide);
        setInk(symbol, ink(0.55));
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(plainLabel(L("設定なし — 既定の出し方で Tessa Rune を開きます"), TextSize::caption, 0.55, content), 1);
        content->setObjectName(A11y::inspector::openRing);
        column->addWidget(content);
        break;
    }
    case Action::Kind::deviceControl: {
        column->setSpacing(inspector ? Gap::header : library ? Gap::control : Gap::item);
        if (plainName(m_services.devices)) {
            addTextField(column, &ActionDraft::deviceName, L("デバイスを選択…", "macro step: device placeholder"));
        } else {
            // A pick writes the name and the address (none for a device without one) in one edit, so
            // a stale address never stays.
            auto* chooser = new DeviceChooserDropdown(m_services.devices, this);
            m_chooser = chooser;
            column->addWidget(chooser);
            connect(chooser, &DeviceChooserDropdown::devicePicked, this,
                    [this](const QString& name, const std::optional<QString>& address) {
                        edit([&](ActionDraft& d) {
                            d.deviceName = name;
                            d.deviceBTAddress = address;
                        });
                    });
            m_refreshers.push_back([this, chooser] { chooser->setDevice(m_draft.deviceName, m_draft.deviceBTAddress); });
        }
        // The first of two labels, for a missing device. The second, after the operation, takes
        // the Bluetooth message; refresh() relies on this order.
        addMessageLabel(column);
        addOperation(column, &ActionDraft::deviceOp);
        addMessageLabel(column);
        break;
    }
    case Action::Kind::runShortcut: {
        column->setSpacing(library ? Gap::icon : Gap::item);
        // A plain field leaves the branch here, so neither the chooser nor the clipboard check box
        // is made.
        if (plainName(m_services.recipes)) {
            addTextField(column, &ActionDraft::recipeName, L("ショートカットを選択…", "macro step: Shortcut placeholder"));
            break;
        }
        auto* chooser = new RecipeChooserDropdown(m_services.recipes, this);
        m_chooser = chooser;
        column->addWidget(chooser);
        connect(chooser, &RecipeChooserDropdown::recipePicked, this,
                [this](const QString& name) { edit([&](ActionDraft& d) { d.recipeName = name; }); });
        m_refreshers.push_back([this, chooser] { chooser->setRecipeName(m_draft.recipeName); });
        addMessageLabel(column);
        if (m_host == Host::macroStep) {
            break; // a step keeps its pass-clipboard flag without showing it
        }
        auto* pass = new QCheckBox(L("クリップボードの内容を渡して実行する"), this);
        pass->setFont(Typography::font(TextSize::rowSubtitle));
        setInk(pass, ink(0.6));
        if (inspector) {
            pass->setObjectName(A11y::inspector::recipePassClipboard);
        }
        column->addWidget(pass);
        connect(pass, &QCheckBox::toggled, this, [this](bool on) {
            // The refresher's setChecked() also fires toggled; without this test, showing the
            // draft would be reported as an edit.
            if (on != m_draft.recipePassClipboard) {
                edit([&](ActionDraft& d) { d.recipePassClipboard = on; });
            }
        });
        m_refreshers.push_back([this, pass] { pass->setChecked(m_draft.recipePassClipboard); });
        break;
    }
    case Action::Kind::wifiConnect:
    case Action::Kind::openShortcutFolder: {
        const bool wifi = kind() == Action::Kind::wifiConnect;
        // The two kinds differ only in the string they write and in the chooser they show, so one
        // member pointer serves the connection and the refresher alike.
        QString ActionDraft::*field = wifi ? &ActionDraft::wifiSSID : &ActionDraft::shortcutFolder;
        // Only the network can be typed; the shortcut folder has its dropdown in a macro step too.
        if (wifi && plainName(m_services.wifiNetworks)) {
            addTextField(column, field, L("Wi-Fi を選択…"));
            break;
        }
        const QString wifiID = inspector ? A11y::actionPickers::wifiChooser
                               : library ? A11y::actionPickers::libraryWifiChooser
                                         : A11y::settings::macro::wifiChooser;
        NameChooserDropdown* chooser = wifi ? NameChooserDropdown::wifi(m_services.wifiNetworks, wifiID, this)
                                            : NameChooserDropdown::shortcutFolder(m_services.shortcutFolders, this);
        m_chooser = chooser;
        column->addWidget(chooser);
        connect(chooser, &NameChooserDropdown::selectedPicked, this,
                [this, field](const QString& name) { edit([&](ActionDraft& d) { d.*field = name; }); });
        m_refreshers.push_back([this, chooser, field] { chooser->setSelected(m_draft.*field); });
        addMessageLabel(column);
        break;
    }
    }
    // A dropdown is named by what it chooses, as the caption above the editor names it.
    for (DropdownChrome* face : findChildren<DropdownChrome*>()) {
        // This runs after the switch, when the dropdowns exist. A face that its own picker has
        // already labelled keeps that label.
        if (face->label().isEmpty()) {
            face->setLabel(ActionKinds::valueLabel(kind()));
        }
    }
}

} // namespace tessarune
