/*
 * Builds the controls for one action kind and keeps them in step with the InspectorEditor's state.
 * The constructor runs build() once, which picks the controls by m_kind, connects their signals to
 * the editor's setters and stores in m_refreshers how to redraw them; refresh() then runs those
 * functions and spreads the result of messages() over the labels. Values thus travel from control
 * to editor by signal and back by refresher. The editor is held by reference and must outlive this
 * widget, while the services struct is copied.
 */
#include "Features/Settings/Inspector/ValueEditor.hpp"

#include "Data/Models/SelectableDevice.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppBundleIcon.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/InspectorButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/DeviceChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/DeviceOpPicker.hpp"
#include "Features/Settings/ActionEditors/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Features/Settings/ActionEditors/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/RecipeChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/SystemOpPicker.hpp"
#include "Features/Settings/ActionEditors/WindowOpPicker.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppPickerPopover.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/OpenMenuPicker.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarune {

namespace {

// A one-line label that shortens its text with an ellipsis to the width it is given, so a long
// name or identifier never widens its column; the whole text stays its tooltip and accessible name.
class ShorteningLabel final : public QLabel {
public:
    explicit ShorteningLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        // The Ignored policy and the zero minimum width below stop the text from influencing the
        // layout. Otherwise each shortening would change the size hint, and a long name could push
        // the column wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Use this instead of setText(): text() holds only the shortened form, and a later resize or
    // font change replaces it from m_full.
    void setFullText(const QString& text) {
        m_full = text;
        setToolTip(text);
        setAccessibleName(text);
        shorten();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        shorten();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // Another font has other widths, so the cut has to be worked out again. The application
        // row relies on this, as it sets the name's text first and its font after.
        if (event->type() == QEvent::FontChange) {
            shorten();
        }
    }

private:
    void shorten() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

const QString urlError = QStringLiteral("URL の形式が正しくありません");
const QString appError = QStringLiteral("「選択…」で起動するアプリを選んでください");
const QString menuError = QStringLiteral("開く子メニューを選んでください");
const QString deviceError = QStringLiteral("相手のデバイスを選んでください");
// refresh() recognises this message by comparing its text, so messages() and refresh() both have
// to use this constant.
const QString bluetoothError = QStringLiteral(
    "この動作は Bluetooth デバイスでだけ使えます。相手を選び直すか、動作を「音の出口/マイク」にしてください。");

// A one-line input on the inspector's field backing.
std::pair<FieldBacking*, QLineEdit*> inputBox(const QString& placeholder, QWidget* parent) {
    QLineEdit* edit = FieldBacking::plainLineEdit(12.5, false, placeholder);
    edit->setAccessibleName(placeholder);
    return {new FieldBacking(edit, 8, QMargins(9, 7, 9, 7), parent), edit};
}

// The open-ring information row's backing: the control fill, no border.
class InfoRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), 8, LurelColors::glassControlFill);
    }
};

// QLineEdit::setText() moves the cursor to the end, so equal text is left alone. Typing "b" into
// the middle of "ac" makes the editor's value "abc"; the refresh that follows finds "abc" in the
// field and the cursor stays behind the "b".
void setTextKeepingCursor(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) {
        edit->setText(text);
    }
}

} // namespace

// The kind is read once here and fixes which controls exist, whereas messages() reads the kind
// from the editor's state. Another kind therefore needs a new ValueEditor. refresh() has to follow
// build(), since several controls get their first value from their refresher.
ValueEditor::ValueEditor(InspectorEditor& editor, const InspectorServices& services, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_services(services)
    , m_kind(editor.state().kind) {
    setObjectName(A11y::inspector::value);
    build();
    refresh();
}

// The popover's pick handler refers to the editor, so an open popover must not outlive this
// widget. The QPointer is null if the popover has already gone, and deleting null does nothing.
ValueEditor::~ValueEditor() { delete m_appPopover; }

// Works from the editor's state alone, without a widget. A kind gives one message at most, either
// an error for a missing or wrong value or a hint; kinds that fall to the default give none.
std::vector<ValueEditor::Message> ValueEditor::messages(const InspectorEditor& editor) {
    const InspectorEditor::State& s = editor.state();
    // For kinds that always say something: the error while the value is missing, the hint once it
    // is there.
    const auto errorOrHint = [](bool missing, const QString& error, const QString& hint) {
        return std::vector<Message>{missing ? Message{error, true} : Message{hint, false}};
    };
    switch (s.kind) {
    case Action::Kind::keystroke:
        return {{QStringLiteral("クリックして、割り当てたいキーを実際に押す（例: Ctrl+Shift+V）"), false}};
    case Action::Kind::urlOpen:
        return editor.urlIsInvalid() ? std::vector<Message>{{urlError, true}} : std::vector<Message>{};
    case Action::Kind::appLaunch:
        return s.appBundleID.isEmpty() ? std::vector<Message>{{appError, true}} : std::vector<Message>{};
    case Action::Kind::openMenu:
        return s.openMenuID ? std::vector<Message>{} : std::vector<Message>{{menuError, true}};
    case Action::Kind::deviceControl:
        // The missing device is tested first, so the Bluetooth message appears only when a device
        // is named but the editor can form no action from it and the chosen operation.
        if (s.deviceName.isEmpty()) {
            return {{deviceError, true}};
        }
        return editor.currentAction() ? std::vector<Message>{} : std::vector<Message>{{bluetoothError, true}};
    case Action::Kind::runShortcut:
        return errorOrHint(s.recipeName.isEmpty(), QStringLiteral("実行するショートカットを選んでください"),
                           QStringLiteral("この環境ではショートカットを実行できません"));
    case Action::Kind::wifiConnect:
        return errorOrHint(s.wifiSSID.isEmpty(), QStringLiteral("つなぐ Wi-Fi を選んでください"),
                           QStringLiteral("接続したことのある Wi-Fi に切り替えます (新規の接続は ネットワーク設定 から)"));
    case Action::Kind::openShortcutFolder:
        return errorOrHint(s.shortcutFolder.isEmpty(), QStringLiteral("開くフォルダを選んでください"),
                           QStringLiteral("この環境ではショートカットのフォルダを開けません"));
    default:
        return {};
    }
}

// The order of calls matters: refresh() gives the first message to the first label added, the
// second to the second. Label text and visibility are left to refresh().
QLabel* ValueEditor::addMessageLabel(QVBoxLayout* layout) {
    auto* label = plainLabel(QString(), 10, 0.4, this);
    label->setObjectName(A11y::inspector::valueMessage);
    layout->addWidget(label);
    m_messageLabels.push_back(label);
    return label;
}

QStringList ValueEditor::shownMessages() const {
    QStringList out;
    for (QLabel* label : m_messageLabels) {
        // isHidden() tells whether the label itself was hidden, unlike isVisible(), which is also
        // false while a parent isn't on screen. The answer is therefore right before the inspector
        // is shown.
        if (!label->isHidden() && !label->text().isEmpty()) {
            out << label->text();
        }
    }
    return out;
}

// Asks messages() afresh instead of reading the labels, so it follows the editor's state even
// before the next refresh().
QStringList ValueEditor::shownErrors() const {
    QStringList out;
    for (const Message& message : messages(m_editor)) {
        if (message.isError) {
            out << message.text;
        }
    }
    return out;
}

void ValueEditor::refresh() {
    for (const auto& refresher : m_refreshers) {
        refresher();
    }
    // Messages go to their labels in order; a device's Bluetooth message has its own, lower label.
    std::vector<Message> shown = messages(m_editor);
    // An empty message in front moves the Bluetooth error down one label: {error} becomes {empty,
    // error}, so the label under the chooser hides and the one under the operations shows it. A
    // missing device stays at index 0, directly under the chooser.
    if (m_kind == Action::Kind::deviceControl && !shown.empty() && shown.front().text == bluetoothError) {
        shown.insert(shown.begin(), Message{});
    }
    for (size_t i = 0; i < m_messageLabels.size(); ++i) {
        QLabel* label = m_messageLabels[i];
        // Labels without a message get an empty one, which clears their old text and hides them so
        // that they take no room.
        const Message message = i < shown.size() ? shown[i] : Message{};
        label->setText(message.text);
        label->setVisible(!message.text.isEmpty());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, message.isError ? LurelColors::logError
                                                               : withOpacity(LurelColors::textOnLight, 0.4));
        label->setPalette(palette);
    }
}

// Runs once, from the constructor; a second run would add the controls, labels and refreshers
// again. Most cases follow one pattern: create the control, connect its signal to an editor
// setter, push a refresher, and add a message label where messages() has something to say.
void ValueEditor::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The lambdas below capture `e` by reference. That binds them to the editor itself, not to
    // this local name, so they stay valid after build() returns.
    InspectorEditor& e = m_editor;
    switch (m_kind) {
    case Action::Kind::keystroke: {
        // Without the recording service there is no recorder, and the hint below stands alone.
        if (m_services.recording) {
            // The recorder keeps no link to the editor's type: it reads the combination through
            // the first function and writes it, or its absence, through the second.
            KeyRecorderSession::Binding binding{[&e] { return e.state().combo; },
                                                [&e](std::optional<KeyCombo> combo) { e.setCombo(combo); }};
            auto* recorder = new KeyRecorderView(*m_services.recording, binding, this);
            recorder->setObjectName(A11y::inspector::keystroke);
            column->addWidget(recorder);
            m_refreshers.push_back([recorder] { recorder->refresh(); });
        }
        addMessageLabel(column);
        break;
    }
    case Action::Kind::text:
    case Action::Kind::urlOpen: {
        // Both kinds share one field. Only the URL can be invalid, so the error backing and the
        // message label are tied to `url`.
        const bool url = m_kind == Action::Kind::urlOpen;
        auto [backing, edit] = inputBox(url ? QStringLiteral("https://…") : QStringLiteral("入力するテキスト"), this);
        edit->setObjectName(url ? A11y::inspector::url : A11y::inspector::text);
        column->setSpacing(3);
        column->addWidget(backing);
        // Every change of the text, typed or set through a screen reader; a refresh writes the
        // editor's own value back, which the editor ignores.
        connect(edit, &QLineEdit::textChanged, this, [&e, url](const QString& text) {
            url ? e.setUrlValue(text) : e.setTextValue(text);
        });
        m_refreshers.push_back([&e, url, backing, edit] {
            setTextKeepingCursor(edit, url ? e.state().urlValue : e.state().textValue);
            backing->setError(url && e.urlIsInvalid());
        });
        if (url) {
            addMessageLabel(column);
        }
        break;
    }
    case Action::Kind::appLaunch: {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // An application that is not installed still gets its initials tile, never a stand-in symbol.
        AppBundleIcon* icon = nullptr;
        // Without the icon service `icon` stays null, which the refresher below checks. Without
        // the application index the tile is still made, but with an empty lookup.
        if (m_services.appIcons) {
            icon = new AppBundleIcon(QString(), 22, 5,
                                     m_services.apps ? AppBundleIcon::lookupIn(*m_services.apps) : AppBundleIcon::IconLookup(),
                                     *m_services.appIcons, content);
            icon->setObjectName(A11y::inspector::appLaunchIcon);
            row->addWidget(icon);
        }
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        auto* name = new ShorteningLabel(content);
        name->setFont(Typography::font(12.5, QFont::Medium));
        auto* bundle = new ShorteningLabel(content);
        bundle->setFont(Typography::font(9.5, QFont::Normal, Typography::Design::monospaced));
        QPalette bundlePalette = bundle->palette();
        bundlePalette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.4));
        bundle->setPalette(bundlePalette);
        names->addWidget(name);
        names->addWidget(bundle);
        row->addLayout(names, 1);
        auto* pick = new InspectorButton(QStringLiteral("選択…"), content);
        pick->setObjectName(A11y::inspector::appLaunchPick);
        row->addWidget(pick);
        auto* backing = new FieldBacking(content, 8, QMargins(9, 7, 9, 7), this);
        column->addWidget(backing);
        connect(pick, &InspectorButton::clicked, this, [this, pick, &e] {
            // A non-null m_appPopover means one is already open, so another click doesn't stack a
            // second. The QPointer clears itself when the popover is destroyed, and the button
            // works again.
            if (m_appPopover || !m_services.appCatalog || !m_services.appIcons) {
                return;
            }
            // An empty id is this state's way of saying that nothing is chosen; the popover
            // expects nullopt for that.
            const QString current = e.state().appBundleID;
            m_appPopover = AppPickerPopover::open(*m_services.appCatalog, *m_services.appIcons,
                                                  current.isEmpty() ? std::nullopt : std::optional(current), pick,
                                                  [&e](const InstalledApp& app) { e.setApp(app.bundleID, app.name); });
            m_appPopover->setObjectName(A11y::inspector::appLaunchPopover);
        });
        // An empty bundle id switches the whole row: no icon, a dimmed prompt in place of the
        // name, no identifier line and the error backing. Once an application is set, all of these
        // flip back together.
        m_refreshers.push_back([&e, icon, name, bundle, backing] {
            const InspectorEditor::State& s = e.state();
            const bool chosen = !s.appBundleID.isEmpty();
            if (icon) {
                icon->setVisible(chosen);
                icon->setBundleID(s.appBundleID);
            }
            name->setFullText(chosen ? s.appDisplayName : QStringLiteral("アプリ未選択"));
            name->setFont(Typography::font(12.5, chosen ? QFont::Medium : QFont::Normal));
            QPalette palette = name->palette();
            palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, chosen ? 1.0 : 0.45));
            name->setPalette(palette);
            bundle->setFullText(s.appBundleID);
            bundle->setVisible(chosen);
            backing->setError(!chosen);
        });
        addMessageLabel(column);
        break;
    }
    case Action::Kind::openMenu: {
        // The candidates are computed once while this editor shows, never per keystroke.
        auto* picker = new OpenMenuPicker(e.state().openMenuID, e.openMenuCandidates(), this);
        column->addWidget(picker);
        connect(picker, &OpenMenuPicker::menuPicked, this, [&e](const QUuid& id) { e.setOpenMenuID(id); });
        // Moves only the selection; the candidate list stays as it was built.
        m_refreshers.push_back([&e, picker] { picker->setSelectedID(e.state().openMenuID); });
        addMessageLabel(column);
        break;
    }
    case Action::Kind::windowManagement: {
        // The picker starts with the state's operation and messages() has nothing for this kind,
        // so no label is added. The system operations below work the same way.
        auto* picker = new WindowOpPicker(e.state().windowOp, this);
        picker->setObjectName(A11y::inspector::windowOp);
        column->addWidget(picker);
        connect(picker, &WindowOpPicker::opPicked, this, [&e](WindowOp op) { e.setWindowOp(op); });
        m_refreshers.push_back([&e, picker] { picker->setSelected(e.state().windowOp); });
        break;
    }
    case Action::Kind::systemAction: {
        auto* picker = new SystemOpPicker(e.state().systemOp, this);
        picker->setObjectName(A11y::inspector::systemOp);
        column->addWidget(picker);
        connect(picker, &SystemOpPicker::opPicked, this, [&e](SystemOp op) { e.setSystemOp(op); });
        m_refreshers.push_back([&e, picker] { picker->setSelected(e.state().systemOp); });
        break;
    }
    case Action::Kind::macro: {
        // The step editor has its own services struct, filled member by member; the recipes go in
        // under the name `shortcuts`. Missing services are passed on as they are.
        MacroEditorServices services;
        services.recording = m_services.recording;
        services.apps = m_services.apps;
        services.appCatalog = m_services.appCatalog;
        services.appIcons = m_services.appIcons;
        services.devices = m_services.devices;
        services.shortcuts = m_services.recipes;
        services.wifiNetworks = m_services.wifiNetworks;
        auto* steps = new MacroStepEditor(
            services, {[&e] { return e.state().macroSteps; }, [&e](std::vector<MacroStep> s) { e.setMacroSteps(std::move(s)); }},
            this);
        column->addWidget(steps);
        // Steps set elsewhere (a macro picked from the library) replace what the cards show; the
        // editor's own writes come back here too and change nothing.
        m_refreshers.push_back([steps] { steps->refresh(); });
        break;
    }
    // Nothing to edit: the row is fixed text, so it has neither a refresher nor a message label.
    case Action::Kind::openRing: {
        auto* content = new InfoRow(this);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(9, 8, 9, 8);
        row->setSpacing(7);
        auto* symbol = new LurelIconView(LurelIcon::sfSymbol(QStringLiteral("circle.hexagongrid.fill")), 12, {}, content);
        symbol->setFont(Typography::font(12));
        symbol->setFixedSize(16, 16);
        QPalette palette = symbol->palette();
        palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.55));
        symbol->setPalette(palette);
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(plainLabel(QStringLiteral("設定なし — 既定の出し方で Tessa Rune を開きます"), 11, 0.55, content), 1);
        content->setObjectName(A11y::inspector::openRing);
        column->addWidget(content);
        break;
    }
    case Action::Kind::deviceControl: {
        column->setSpacing(9);
        auto* chooser = new DeviceChooserDropdown(m_services.devices, this);
        column->addWidget(chooser);
        connect(chooser, &DeviceChooserDropdown::devicePicked, this,
                [&e](const QString& name, const std::optional<QString>& address) { e.setDevice(name, address); });
        // First of two labels: this one, under the chooser, is for the missing device. The second,
        // under the operations, is for the Bluetooth error, and refresh() depends on this order.
        addMessageLabel(column);
        auto* ops = new DeviceOpPicker(e.state().deviceOp, this);
        column->addWidget(ops);
        connect(ops, &DeviceOpPicker::opPicked, this, [&e](DeviceOp op) { e.setDeviceOp(op); });
        addMessageLabel(column);
        // Chooser and operations are redrawn together, because the device and the operation are
        // both part of the same state. The name and the address are handed over as a pair, as
        // setDevice() received them.
        m_refreshers.push_back([&e, chooser, ops] {
            chooser->setDevice(e.state().deviceName, e.state().deviceBTAddress);
            ops->setSelected(e.state().deviceOp);
        });
        break;
    }
    case Action::Kind::runShortcut: {
        column->setSpacing(6);
        auto* chooser = new RecipeChooserDropdown(m_services.recipes, this);
        column->addWidget(chooser);
        connect(chooser, &RecipeChooserDropdown::recipePicked, this, [&e](const QString& name) { e.setRecipeName(name); });
        addMessageLabel(column);
        auto* pass = new QCheckBox(QStringLiteral("クリップボードの内容を渡して実行する"), this);
        pass->setObjectName(A11y::inspector::recipePassClipboard);
        pass->setFont(Typography::font(10.5));
        column->addWidget(pass);
        connect(pass, &QCheckBox::toggled, this, [&e](bool on) { e.setRecipePassClipboard(on); });
        // The checkbox is created unchecked and gets its real value here. QCheckBox emits toggled
        // only when the value changes, so a refresh with the same value writes nothing back.
        m_refreshers.push_back([&e, chooser, pass] {
            chooser->setRecipeName(e.state().recipeName);
            pass->setChecked(e.state().recipePassClipboard);
        });
        break;
    }
    case Action::Kind::wifiConnect:
    case Action::Kind::openShortcutFolder: {
        // The two kinds differ in the list they offer and the field they write, so `wifi` has to
        // select the same side in the factory, the pick handler and the refresher.
        const bool wifi = m_kind == Action::Kind::wifiConnect;
        NameChooserDropdown* chooser =
            wifi ? NameChooserDropdown::wifi(m_services.wifiNetworks, A11y::actionPickers::wifiChooser, this)
                 : NameChooserDropdown::shortcutFolder(m_services.shortcutFolders, this);
        column->addWidget(chooser);
        connect(chooser, &NameChooserDropdown::selectedPicked, this,
                [&e, wifi](const QString& name) { wifi ? e.setWifiSSID(name) : e.setShortcutFolder(name); });
        addMessageLabel(column);
        m_refreshers.push_back(
            [&e, wifi, chooser] { chooser->setSelected(wifi ? e.state().wifiSSID : e.state().shortcutFolder); });
        break;
    }
    }
}

} // namespace tessarune
