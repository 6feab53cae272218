/*
 * Shows and edits the value of a single macro step with controls chosen by the step's kind: a key
 * recorder, a text field, an application button, a dropdown or a device chooser with an operation
 * picker. The controls keep no authoritative copy of the step: each read goes through the binding,
 * and each accepted edit goes back through write() as a whole new Action. build() runs once from
 * the constructor, creates the controls and installs m_refreshControl, the closure that refresh()
 * uses to show the stored value again. A flag held during write() makes refresh() do nothing, so
 * an edit cannot reset the control it came from.
 */
#include "Features/Settings/ActionEditors/MacroStepValueEditor.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionDraft.hpp"
#include "Features/Settings/ActionEditors/DeviceChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/MacroSteps.hpp"
#include "Features/Settings/ActionEditors/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/OperationNames.hpp"
#include "Features/Settings/ActionEditors/RecipeChooserDropdown.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/Choosers/AppPickerPopover.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <limits>

namespace tessarune {

namespace {

// Shared by the line edits' backing and the hand-painted application field, so both kinds of field
// get the same corners.
constexpr double fieldRadius = 7;
const QMargins fieldMargins(8, 5, 8, 5);

// The application step's field: the chosen application's name and "選ぶ", looking like a field.
class AppField final : public QAbstractButton {
public:
    // The vertical policy is Fixed, so the height stays at sizeHint() while the width follows the
    // layout.
    explicit AppField(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Called through an AppField pointer, this overload hides QWidget::show(). The name is painted
    // by hand and never set as the button's text, so screen readers get it through
    // setAccessibleName(), and the repaint has to be requested with update().
    void show(const QString& name, bool chosen) {
        m_name = name;
        m_chosen = chosen;
        setAccessibleName(name);
        update();
    }
    QSize sizeHint() const override {
        // Font height plus 5 pixels above and below, as in fieldMargins, rounded up so no text is
        // clipped: a font height of 15.2 gives 25.2 and so 26.
        const QFontMetricsF metrics(Typography::font(11.5));
        return QSize(160, int(std::ceil(metrics.height() + 10)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), fieldRadius, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
        const double midY = height() / 2.0;
        paintSymbol(painter, QRectF(8, midY - 6, 12, 12), QStringLiteral("app.dashed"), 10.5,
                    withOpacity(LurelColors::textOnLight, 0.55));
        const QFont chooseFont = Typography::font(10, QFont::Medium);
        const QString choose = L("選ぶ", "macro step: choose application");
        const QFontMetricsF chooseMetrics(chooseFont);
        const double chooseWidth = chooseMetrics.horizontalAdvance(choose);
        painter.setFont(chooseFont);
        painter.setPen(withOpacity(LurelColors::brass, 0.9));
        // The baseline is placed so that ascent and descent together are centred on midY. With
        // ascent 12, descent 4 and midY 13 it falls at 17, and the text spans 5 to 21.
        painter.drawText(QPointF(width() - 8 - chooseWidth, midY + (chooseMetrics.ascent() - chooseMetrics.descent()) / 2),
                         choose);
        const QFont nameFont = withEmojiFallback(Typography::font(11.5, m_chosen ? QFont::Medium : QFont::Normal));
        const QFontMetricsF metrics(nameFont);
        const double left = 8 + 12 + 6;
        // The name gets what remains between the symbol and the right-hand label. At width 160
        // with a label 20 wide, left is 26 and 160 - 8 - 20 - 6 - 26 leaves 100. At width 50 the
        // result is -10, which the elision below clamps to 0.
        const double available = width() - 8 - chooseWidth - 6 - left;
        painter.setFont(nameFont);
        painter.setPen(m_chosen ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.45));
        painter.drawText(QPointF(left, midY + (metrics.ascent() - metrics.descent()) / 2),
                         metrics.elidedText(m_name, Qt::ElideRight, std::max(0.0, available)));
    }

private:
    QString m_name;
    bool m_chosen = false;
};

// Rows are added in the order of ops, so row i stands for ops[i]. The activated handlers depend on
// this when they turn a row back into an operation with allCases().at(index).
template <class Op>
QComboBox* makeOperationPicker(const std::vector<Op>& ops, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    for (const Op op : ops) {
        picker->addItem(OperationNames::displayName(op));
    }
    picker->setFont(Typography::font(11));
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return picker;
}

// Gives the picker row for an operation. This works only while caseIndex() agrees with the order
// of allCases(), which fills the picker.
template <class Op>
int indexOf(Op op) {
    return int(caseIndex(op));
}

} // namespace

MacroStepValueEditor::MacroStepValueEditor(const MacroEditorServices& services, Action::Kind kind,
                                           ActionBinding binding, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_binding(std::move(binding)) {
    // build() only installs the closures, which read m_binding; refresh() then fills in the first
    // value. The binding must therefore be in place before build(), and build() must come before
    // refresh().
    build(services);
    refresh();
}

// An empty ID gives the "no application" text. Without an index, or when the index has no entry or
// an entry with an empty name, the bundle ID itself is shown, so a chosen application is never
// displayed as unselected.
QString MacroStepValueEditor::appDisplayName(const QString& bundleID, DesktopAppIndex* apps) {
    if (bundleID.isEmpty()) {
        return L("アプリ未選択", "macro step: no application");
    }
    if (apps != nullptr) {
        if (const auto entry = apps->entry(bundleID); entry && !entry->name.isEmpty()) {
            return entry->name;
        }
    }
    return bundleID;
}

// The binding may lead the host to call refresh() before it returns. m_writing makes that call a
// no-op, so a field being typed in keeps its text and cursor. A control that does not update
// itself needs its own refresh() afterwards.
void MacroStepValueEditor::write(Action action) {
    m_writing = true;
    m_binding.write(std::move(action));
    m_writing = false;
}

void MacroStepValueEditor::refresh() {
    if (!m_writing && m_refreshControl) {
        m_refreshControl();
    }
}

void MacroStepValueEditor::build(const MacroEditorServices& services) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // A one-line field writing on every keystroke that forms an action; the stored value shows again
    // when editing ends, unless the typed text forms none (an unreadable URL stays as typed).
    const auto addField = [&](const QString& placeholder, std::function<QString(const Action&)> read,
                              std::function<std::optional<Action>(const QString&)> make) {
        m_edit = FieldBacking::plainLineEdit(11.5, false, placeholder);
        // At QLineEdit's default limit of 32767 characters, showing a longer stored text would cut
        // it, and textChanged would then write the shortened text back to the step.
        m_edit->setMaxLength(std::numeric_limits<int>::max()); // long texts are kept whole
        layout->addWidget(new FieldBacking(m_edit, fieldRadius, fieldMargins, this));
        // Every change of the text, typed or set through a screen reader; showing the stored value
        // again writes nothing.
        connect(m_edit, &QLineEdit::textChanged, this, [this, read, make](const QString& text) {
            // setText() also emits textChanged, so this comparison stops a refresh from coming
            // back as an edit.
            if (text == read(m_binding.read())) {
                return;
            }
            // Text that forms no action is not written, so the step keeps the last value that did.
            if (std::optional<Action> action = make(text)) {
                write(std::move(*action));
            }
        });
        const auto showStored = [this, read, make] {
            const QString stored = read(m_binding.read());
            if (m_edit->text() != stored && make(m_edit->text())) {
                m_edit->setText(stored);
            }
        };
        connect(m_edit, &QLineEdit::editingFinished, this, showStored);
        // Unlike the handler for the end of editing, this also replaces text that forms no action,
        // since the stored value wins on a refresh. Equal text is left alone because setText()
        // would move the cursor to the end and clear the undo history.
        m_refreshControl = [this, read] {
            const QString stored = read(m_binding.read());
            if (m_edit->text() != stored) {
                m_edit->setText(stored);
            }
        };
    };
    switch (m_kind) {
    case Action::Kind::keystroke: {
        KeyRecordingHub* hub = services.recording;
        if (hub == nullptr) {
            // Parented to this editor, so the fallback hub is destroyed with it.
            hub = new KeyRecordingHub(nullptr, nullptr, this); // the window's own keys only
        }
        // The recorder's callbacks hold a guarded pointer: once the editor is gone, a read yields
        // no combination and a write is dropped.
        QPointer<MacroStepValueEditor> self(this);
        m_recorder = new KeyRecorderView(
            *hub,
            {[self]() -> std::optional<KeyCombo> {
                 if (!self) {
                     return std::nullopt;
                 }
                 const Action action = self->m_binding.read();
                 const auto* keystroke = action.as<Action::Keystroke>();
                 return keystroke ? std::optional(keystroke->combo) : std::nullopt;
             },
             [self](std::optional<KeyCombo> combo) {
                 if (self) {
                     // No combination is stored as KeyCombo(0, 0), so the step remains a keystroke
                     // step.
                     self->write(Action::keystroke(combo.value_or(KeyCombo(0, 0))));
                 }
             }},
            this);
        layout->addWidget(m_recorder);
        m_refreshControl = [this] { m_recorder->refresh(); };
        break;
    }
    case Action::Kind::text:
        addField(
            L("入力するテキスト", "macro step: text placeholder"),
            [](const Action& action) {
                const auto* text = action.as<Action::Text>();
                return text ? text->text : QString();
            },
            [](const QString& value) { return Action::text(value); });
        break;
    case Action::Kind::urlOpen:
        addField(
            L("https://…", "macro step: URL placeholder"),
            [](const Action& action) {
                const auto* url = action.as<Action::UrlOpen>();
                return url ? url->url : QString();
            },
            [](const QString& value) {
                // The draft decides whether the typed text makes a URL action. When build()
                // returns nothing, the field keeps the text and the step keeps its earlier URL.
                ActionDraft draft;
                draft.kind = Action::Kind::urlOpen;
                draft.urlValue = value;
                return draft.build();
            });
        break;
    case Action::Kind::appLaunch: {
        auto* field = new AppField(this);
        m_appField = field;
        layout->addWidget(field);
        // Copied out of services because the closures run after build() has returned, when that
        // reference can no longer be relied on. The index must outlive this editor.
        DesktopAppIndex* apps = services.apps;
        const auto bundleID = [this] {
            // The Action is held in a local so that the pointer from as<>() does not come from a
            // temporary. The ID is read anew on each call, so the closures see later changes to
            // the step.
            const Action action = m_binding.read();
            const auto* app = action.as<Action::AppLaunch>();
            return app ? app->bundleID : QString();
        };
        m_refreshControl = [field, apps, bundleID] {
            const QString id = bundleID();
            field->show(appDisplayName(id, apps), !id.isEmpty());
        };
        AppCatalog* catalog = services.appCatalog;
        AppIconLoader* icons = services.appIcons;
        connect(field, &QAbstractButton::clicked, this, [this, field, catalog, icons, bundleID] {
            // Opening the popover needs both the catalog and the icon loader; without either, a
            // click does nothing.
            if (catalog == nullptr || icons == nullptr) {
                return;
            }
            const QString id = bundleID();
            PopoverFrame* popover = AppPickerPopover::open(*catalog, *icons, id.isEmpty() ? std::nullopt : std::optional(id),
                                                           field, [this](const InstalledApp& app) {
                                                               write(Action::appLaunch(app.bundleID));
                                                               // The button's text changes only through show(), and
                                                               // a refresh during write() is suppressed, so the
                                                               // picked name has to be shown explicitly here.
                                                               refresh();
                                                           });
            popover->setObjectName(QStringLiteral("settings.inspector.macro.appPopover"));
        });
        break;
    }
    case Action::Kind::windowManagement: {
        m_picker = makeOperationPicker(allCases<WindowOp>(), this);
        layout->addWidget(m_picker, 0, Qt::AlignLeft);
        // activated is emitted only for a user's choice, not for setCurrentIndex(), so refreshing
        // the picker writes nothing to the step.
        connect(m_picker, &QComboBox::activated, this,
                [this](int index) { write(Action::windowManagement(allCases<WindowOp>().at(size_t(index)))); });
        m_refreshControl = [this] {
            const Action action = m_binding.read();
            const auto* op = action.as<Action::WindowManagement>();
            // If the binding holds another kind of action, the picker shows leftHalf, but nothing
            // is stored until the user picks a row.
            m_picker->setCurrentIndex(indexOf(op ? op->op : WindowOp::leftHalf));
        };
        break;
    }
    case Action::Kind::systemAction: {
        m_picker = makeOperationPicker(allCases<SystemOp>(), this);
        layout->addWidget(m_picker, 0, Qt::AlignLeft);
        connect(m_picker, &QComboBox::activated, this,
                [this](int index) { write(Action::systemAction(allCases<SystemOp>().at(size_t(index)))); });
        m_refreshControl = [this] {
            const Action action = m_binding.read();
            const auto* op = action.as<Action::SystemAction>();
            m_picker->setCurrentIndex(indexOf(op ? op->op : SystemOp::sleep));
        };
        break;
    }
    case Action::Kind::deviceControl: {
        // Returns the whole stored spec, so a handler can change its own part and write the rest
        // back untouched: picking another operation keeps the name and the address. For an action
        // of another kind it starts from an empty name, no address and connectAndRouteOutput.
        const auto spec = [this] {
            const Action action = m_binding.read();
            const auto* device = action.as<Action::DeviceControl>();
            return device ? device->spec : DeviceControlSpec{QString(), std::nullopt, DeviceOp::connectAndRouteOutput};
        };
        std::function<void()> refreshName;
        if (services.devices) {
            // A pick writes the name and the address (none for a device without one) in one edit.
            auto* chooser = new DeviceChooserDropdown(services.devices, this);
            m_chooser = chooser;
            layout->addWidget(chooser);
            connect(chooser, &DeviceChooserDropdown::devicePicked, this,
                    [this, spec](const QString& name, const std::optional<QString>& address) {
                        DeviceControlSpec changed = spec();
                        changed.name = name;
                        changed.btAddress = address;
                        write(Action::deviceControl(changed));
                    });
            refreshName = [chooser, spec] {
                const DeviceControlSpec current = spec();
                chooser->setDevice(current.name, current.btAddress);
            };
        } else {
            addField(L("デバイスを選択…", "macro step: device placeholder"),
                     [spec](const Action&) { return spec().name; },
                     [spec](const QString& value) {
                         DeviceControlSpec changed = spec();
                         changed.name = value;
                         return Action::deviceControl(changed);
                     });
            // Takes a copy of the closure addField() has just installed, because m_refreshControl
            // is replaced below. Without it, a refresh would update the operation picker but not
            // the name field.
            refreshName = m_refreshControl;
        }
        m_picker = makeOperationPicker(allCases<DeviceOp>(), this);
        layout->addWidget(m_picker, 0, Qt::AlignLeft);
        connect(m_picker, &QComboBox::activated, this, [this, spec](int index) {
            DeviceControlSpec changed = spec();
            changed.op = allCases<DeviceOp>().at(size_t(index));
            write(Action::deviceControl(changed));
        });
        // The device and its operation are separate controls over one spec, so a refresh must
        // update both.
        m_refreshControl = [this, spec, refreshName] {
            refreshName();
            m_picker->setCurrentIndex(indexOf(spec().op));
        };
        break;
    }
    case Action::Kind::runShortcut: {
        const auto name = [this] {
            const Action action = m_binding.read();
            const auto* shortcut = action.as<Action::RunShortcut>();
            return shortcut ? shortcut->name : QString();
        };
        // A new name keeps the step's pass-clipboard flag (off for a step of another kind).
        const auto withName = [this](const QString& value) {
            const Action current = m_binding.read();
            const auto* shortcut = current.as<Action::RunShortcut>();
            return Action::runShortcut(value, shortcut != nullptr && shortcut->passClipboard);
        };
        // With a source of shortcuts the name is picked from a chooser, which needs its own
        // refresh closure; otherwise it is typed, and addField() installs the closure.
        if (services.shortcuts) {
            auto* chooser = new RecipeChooserDropdown(services.shortcuts, this);
            m_chooser = chooser;
            layout->addWidget(chooser);
            connect(chooser, &RecipeChooserDropdown::recipePicked, this,
                    [this, withName](const QString& picked) { write(withName(picked)); });
            m_refreshControl = [chooser, name] { chooser->setRecipeName(name()); };
        } else {
            addField(L("ショートカットを選択…", "macro step: Shortcut placeholder"),
                     [name](const Action&) { return name(); }, withName);
        }
        break;
    }
    case Action::Kind::wifiConnect: {
        const auto ssid = [this] {
            const Action action = m_binding.read();
            const auto* wifi = action.as<Action::WifiConnect>();
            return wifi ? wifi->ssid : QString();
        };
        if (services.wifiNetworks) {
            NameChooserDropdown* chooser = NameChooserDropdown::wifi(services.wifiNetworks, A11y::settings::macro::wifiChooser, this);
            m_chooser = chooser;
            layout->addWidget(chooser);
            connect(chooser, &NameChooserDropdown::selectedPicked, this,
                    [this](const QString& picked) { write(Action::wifiConnect(picked)); });
            m_refreshControl = [chooser, ssid] { chooser->setSelected(ssid()); };
        } else {
            addField(L("Wi-Fi を選択…"), [ssid](const Action&) { return ssid(); },
                     [](const QString& value) { return Action::wifiConnect(value); });
        }
        break;
    }
    case Action::Kind::openMenu:
    case Action::Kind::macro:
    case Action::Kind::openRing:
    case Action::Kind::openShortcutFolder:
        // No control is built and m_refreshControl stays empty, which refresh() checks before
        // calling it.
        break; // no step has these kinds
    }
}

} // namespace tessarune
