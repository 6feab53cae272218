/*
 * Builds a column of fields over an InspectorEditor and keeps them in step with its state. The
 * build functions create the widgets and leave many texts blank; refresh then fills them in, so it
 * must not run before they all have. Input travels from a widget's signal to a setter on the
 * editor, and the editor's changed signal leads back to refresh, which shows the result. The icon
 * picker, the library list and the save sheet open in popovers held by QPointer; saving to the
 * library runs as a detached task that reports back with a note in the action section.
 */
#include "Features/Settings/Inspector/InspectorPanel.hpp"

#include "Data/Models/SavedAction.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/RecentIconsStore.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/FieldGroup.hpp"
#include "DesignSystem/Components/InspectorButton.hpp"
#include "DesignSystem/Components/LabelDisplayDropdown.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/Components/WrapRow.hpp"
#include "DesignSystem/FocusChain.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/ActionLibraryButton.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/LibrarySummary.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/SaveActionToLibrarySheet.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessarune {

namespace {

// An icon on a rounded tile: the header's badge and the icon field's preview.
class IconTile : public QWidget {
public:
    // Fill and stroke are painted by the tile itself, while the icon is a child view that is given
    // its colour through the palette. The child is placed once, without a layout, which works
    // because the tile's size is fixed.
    IconTile(const LurelIcon& icon, int side, double pointSize, QColor fill, QColor stroke, QColor colour,
             DesktopAppIndex* apps, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_stroke(stroke) {
        setFixedSize(side, side);
        const SVGIconStore files;
        // The lambda holds its own copy of the store, since the local one ends with the
        // constructor while the view may ask for a URL later.
        m_icon = new LurelIconView(icon, pointSize, [files](const LurelIcon& i) { return files.url(i); }, this);
        m_icon->setAppIndex(apps);
        m_icon->setFont(Typography::font(pointSize));
        QPalette palette = m_icon->palette();
        palette.setColor(QPalette::WindowText, colour);
        m_icon->setPalette(palette);
        // Four pixels more than the point size, then centred with integer division: side 30 at 14
        // pt gives an 18 pixel view at offset 6; side 32 at 15 pt gives 19 pixels at offset 6,
        // with 7 left over on the far side.
        const int inner = int(std::ceil(pointSize)) + 4;
        m_icon->setGeometry((side - inner) / 2, (side - inner) / 2, inner, inner);
    }
    LurelIconView* view() const { return m_icon; }

protected:
    // Only the backing is drawn here; the child view paints after its parent and so lands on top.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::md, m_fill, m_stroke);
    }

private:
    LurelIconView* m_icon;
    QColor m_fill;
    QColor m_stroke;
};

// The library row's save entry: a star and "ライブラリに保存" in brass.
class SaveEntryButton : public QAbstractButton {
public:
    explicit SaveEntryButton(QWidget* parent)
        : QAbstractButton(parent) {
        setText(L("ライブラリに保存"));
        setAccessibleName(text());
        setObjectName(A11y::settings::actionSaveToLibrary);
        setCursor(Qt::PointingHandCursor);
        // With a fixed policy the layout keeps to sizeHint, so the hint has to cover all that
        // paintEvent draws.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // 14 for the star and 4 for the gap put the text at x = 18, the offset paintEvent uses; change
    // both together. Rounding up keeps the last glyph whole: an advance of 80.3 gives a width of
    // 99. The font is read on each call, so one set after construction counts.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(14 + 4 + metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height() + 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(0, 0, 14, height()), QStringLiteral("star"), 11, LurelColors::brass);
        painter.setPen(LurelColors::brass);
        painter.setFont(font());
        painter.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// Changes one role in a copy of the widget's palette, so the other colours stay as they were.
void setColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Plain text format matters here: a menu name that happens to contain markup is shown as typed and
// not rendered.
QLabel* line(const QString& text, double size, QColor colour, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(withEmojiFallback(Typography::font(size, weight)));
    setColour(label, colour);
    return label;
}

} // namespace

// The parameter is empty once it has been moved from, so the body and the build functions reach
// the editor through m_editor. The sections are added in the order they appear on screen.
InspectorPanel::InspectorPanel(std::unique_ptr<InspectorEditor> editor, const InspectorServices& services,
                               QWidget* parent)
    : QWidget(parent)
    , m_editor(std::move(editor))
    , m_services(services) {
    setObjectName(A11y::inspector::root);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::inspector);
    column->addWidget(buildHeader());
    column->addWidget(buildTitle());
    column->addWidget(buildIcon());
    column->addWidget(buildAction());
    column->addWidget(buildSelectionKey());
    column->addWidget(buildLabelDisplay());
    column->addWidget(buildFooter());
    column->addStretch(1);

    // Every change the editor reports redraws the whole panel, including one that began in a field
    // here. That is why refresh compares a field's text before writing it.
    connect(m_editor.get(), &InspectorEditor::changed, this, &InspectorPanel::refresh);
    // This service may be absent; the panel then has no write error to follow, and refresh makes
    // the same check.
    if (m_services.menus) {
        connect(m_services.menus, &MenusController::lastWriteErrorChanged, this, &InspectorPanel::refresh);
    }
    if (m_services.settings) {
        connect(m_services.settings, &GlobalSettingsViewModel::ringAppearanceChanged, this, &InspectorPanel::refresh);
    }
    // The first fill: until now the slot number, captions and footer line are empty.
    refresh();
}

// The body runs before m_editor and the other members are destroyed, and the remaining child
// widgets go later still, in the QWidget destructor. Left to that point, a popover could call back
// into an editor that is gone. A popover that was never opened, or has already been destroyed, is
// a null QPointer, and deleting null does nothing.
InspectorPanel::~InspectorPanel() {
    // Popovers first, while what their closing reports to still exists.
    delete m_iconPopover;
    delete m_libraryPopover;
    delete m_savePopover;
}

QWidget* InspectorPanel::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::header);
    // The tile's colours are settled here; refresh later changes only the icon, through the view
    // kept in m_headerIcon.
    auto* tile = new IconTile(m_editor->state().icon, 30, 14, withOpacity(LurelColors::brass, 0.18), QColor(),
                              withOpacity(LurelColors::brass, 0.95), m_services.apps, header);
    m_headerIcon = tile->view();
    row->addWidget(tile);
    row->addWidget(line(L("アクションを編集"), TextSize::sectionTitle, LurelColors::textOnLight, header, QFont::DemiBold));
    row->addStretch(1);
    m_slot = line(QString(), TextSize::hint, withOpacity(LurelColors::textOnLight, 0.4), header);
    m_slot->setObjectName(A11y::inspector::slot);
    row->addWidget(m_slot);
    return header;
}

QWidget* InspectorPanel::buildTitle() {
    auto* group = new FieldGroup(L("タイトル"), this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::small);
    m_title = FieldBacking::plainLineEdit(12.5, false, L("例: Firefox"));
    m_title->setObjectName(A11y::inspector::title);
    m_title->setAccessibleName(L("タイトル"));
    m_titleBacking = new FieldBacking(m_title, 8, QMargins(9, 7, 9, 7), content);
    column->addWidget(m_titleBacking);
    m_titleMessage = plainLabel(QString(), TextSize::hint, 0.45, content);
    m_titleMessage->setObjectName(A11y::inspector::titleMessage);
    column->addWidget(m_titleMessage);
    group->addContent(content);
    // Typing and a screen reader's text are edits; the state's own title shown again is not.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
        // refresh writes the title with setText, which also emits textChanged. By then the text
        // equals the state, so this test stops a redraw from coming back as an edit.
        if (text != m_editor->state().title) {
            m_editor->setTitle(text);
        }
    });
    return group;
}

QWidget* InspectorPanel::buildIcon() {
    auto* group = new FieldGroup(L("アイコン"), this);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::control);
    auto* tile = new IconTile(m_editor->state().icon, 32, 15, LurelColors::glassPreviewFill,
                              LurelColors::glassFieldStroke, LurelColors::textOnLight, m_services.apps, content);
    m_iconPreview = tile->view();
    row->addWidget(tile);
    m_iconButton = new InspectorButton(L("アイコンを変更…"), content);
    m_iconButton->setObjectName(A11y::settings::iconPickerTrigger);
    row->addWidget(m_iconButton);
    row->addStretch(1);
    group->addContent(content);
    connect(m_iconButton, &InspectorButton::clicked, this, &InspectorPanel::openIconPicker);
    return group;
}

void InspectorPanel::openIconPicker() {
    // One picker at a time. The catalog and the icons are dereferenced below and so must exist,
    // while the app index is handed on as a pointer.
    if (m_iconPopover || !m_services.appCatalog || !m_services.appIcons) {
        return;
    }
    // A pick leaves the popover open; an import closes it before its dialog opens.
    IconPickerView* picker = IconPickerView::openInPopover(
        m_editor->state().icon, {*m_services.appCatalog, *m_services.appIcons, m_services.apps}, m_iconButton);
    // The pick goes to the editor alone; the header badge and the preview follow when refresh
    // runs.
    connect(picker, &IconPickerView::selected, this, [this](const LurelIcon& icon) { m_editor->chooseIcon(icon); });
    connect(picker, &IconPickerView::importRequested, this, &InspectorPanel::importIcon);
    // The QPointer turns null when the popover is destroyed, which lets the button open a new one.
    m_iconPopover = picker->popover();
    m_iconPopover->setObjectName(A11y::settings::iconPicker + QStringLiteral(".popover"));
}

// Reached from the picker's importRequested signal and also public, so it cannot assume that a
// popover is open.
void InspectorPanel::importIcon(bool svg) {
    if (m_iconPopover) {
        m_iconPopover->dismiss();
    }
    // Checked after the popover is dismissed, so without this service the request ends with the
    // picker closed.
    if (!m_services.iconFiles) {
        return;
    }
    IconImport::run(*m_services.iconFiles, svg ? IconFileKind::svg : IconFileKind::image, window(), this, SVGIconStore(),
                    [this](const LurelIcon& icon) {
                        m_editor->chooseIcon(icon);
                        // An imported icon is entered among the recent ones here, as this path
                        // does not pass through the picker's selected signal.
                        RecentIconsStore::record(icon);
                        // Tested afresh, because a picker may have been opened or destroyed
                        // between the start of the import and this call.
                        if (m_iconPopover) {
                            m_iconPopover->dismiss();
                        }
                    },
                    m_iconButton);
}

// Builds the kind picker, the host for the value editor, and the library row with its note. Only
// the value editor is replaced later; the caption and the layout around it stay.
QWidget* InspectorPanel::buildAction() {
    auto* group = new FieldGroup(L("実行内容"), this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::group);

    m_kindPicker = new ActionKindPicker(m_editor->state().kind, content);
    m_kindPicker->face()->setLabel(group->label()->text());
    column->addWidget(m_kindPicker);
    // Only the editor is told. refresh then finds that the value editor's kind differs from the
    // state's and swaps it.
    connect(m_kindPicker, &ActionKindPicker::kindPicked, this, [this](Action::Kind kind) { m_editor->setActionKind(kind); });

    auto* value = new QWidget(content);
    m_valueHost = new QVBoxLayout(value);
    m_valueHost->setContentsMargins(Insets::none);
    m_valueHost->setSpacing(Gap::caption);
    m_valueCaption = new QLabel(value);
    m_valueCaption->setTextFormat(Qt::PlainText);
    QFont captionFont = Typography::font(TextSize::hint, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    m_valueCaption->setFont(captionFont);
    setColour(m_valueCaption, withOpacity(LurelColors::textOnLight, 0.4));
    m_valueHost->addWidget(m_valueCaption);
    column->addWidget(value);
    // Needs the kind picker, the caption and m_valueHost from above: the new value editor takes
    // its parent from the caption and its Tab position from the picker.
    rebuildValueEditor();

    // Both entries sit at the trailing edge; when the column is too narrow for the two side by side,
    // the library button moves onto a line of its own rather than past the column's edge.
    auto* libraryRow = new WrapRow(Gap::group, Gap::small, WrapRow::Edge::trailing);
    auto* save = new SaveEntryButton(content);
    save->setFont(Typography::font(TextSize::caption, QFont::Medium));
    // The member is a plain QWidget because the button's class is local to this source; the
    // clicked connection below uses the typed local instead.
    m_saveButton = save;
    libraryRow->addWidget(save);
    m_libraryButton = new ActionLibraryButton(content);
    m_libraryButton->setObjectName(A11y::settings::actionLibraryPick);
    libraryRow->addWidget(m_libraryButton);
    column->addLayout(libraryRow);
    // Where the library is not in sight: what was saved to it is said here, and told to readers.
    m_librarySaved = plainLabel(QString(), TextSize::hint, 0.6, content);
    m_librarySaved->setObjectName(A11y::inspector::librarySavedNote);
    m_librarySaved->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hidden until showLibrarySaved has something to tell; refresh hides it again once the action
    // differs.
    m_librarySaved->hide();
    column->addWidget(m_librarySaved);
    connect(save, &QAbstractButton::clicked, this, &InspectorPanel::openSaveSheet);
    connect(m_libraryButton, &ActionLibraryButton::clicked, this, &InspectorPanel::openLibrary);

    group->addContent(content);
    return group;
}

// Creates a value editor for the state's current kind and puts it in place of the old one. It runs
// once while the panel is built, when there is no old one and m_valueEditor is null, and
// afterwards from refresh when the kind has changed.
void InspectorPanel::rebuildValueEditor() {
    // The lambda captures the raw editor pointer, so it must not be called after this panel has
    // released the editor.
    const ActionEditorServices services{m_services,
                                        [editor = m_editor.get()] { return editor->openMenuCandidates(); }};
    const InspectorEditor::State& s = m_editor->state();
    auto* fresh = new ActionValueEditor(ActionValueEditor::Host::inspector, services, s, s.appDisplayName, {},
                                        m_valueCaption->parentWidget());
    // m_valueEditor is read when the signal arrives, not now. It must already point to the new
    // editor by then, or the application name would be asked of the old one.
    connect(fresh, &ActionValueEditor::draftEdited, this, [this](const ActionDraft& draft) {
        m_editor->setActionFields(draft, m_valueEditor->appName());
    });
    // The new kind's fields are reached by Tab where they are drawn, right after the kind.
    FocusChain::replace(m_valueHost, m_valueEditor, fresh, m_kindPicker->face());
    m_valueEditor = fresh;
    // Upper case affects only letters that have case; Japanese captions pass through unchanged.
    m_valueCaption->setText(ActionKinds::valueLabel(m_editor->state().kind).toUpper());
}

// Shows the saved actions in a popover; choosing one closes it and hands the action to the editor.
void InspectorPanel::openLibrary() {
    if (m_libraryPopover) {
        return;
    }
    // Without a library the picker still opens, on an empty list. The vector is moved into the
    // picker, so the list is the one read at this moment.
    std::vector<SavedAction> saved;
    if (m_services.library) {
        saved = m_services.library->library().savedActions;
    }
    auto* picker = new ActionLibraryPicker(std::move(saved), [this](const SavedAction& action) {
        if (m_libraryPopover) {
            m_libraryPopover->dismiss();
        }
        m_editor->pickSavedAction(action);
    });
    // Its rows are heard as the library pane's: an application by its name, not its identifier.
    picker->setSpokenText([apps = m_services.apps](const SavedAction& action) { return LibrarySummary::spokenAction(action, apps); });
    m_libraryPopover = new PopoverFrame(picker, ActionLibraryPicker::panelWidth, 0, m_libraryButton);
    m_libraryPopover->setObjectName(A11y::settings::actionLibraryPick + QStringLiteral(".popover"));
    m_libraryPopover->open();
}

// Opens the naming sheet, starting from the current title and icon. The first callback receives
// the confirmed name, the second only closes the sheet.
void InspectorPanel::openSaveSheet() {
    if (m_savePopover) {
        return;
    }
    auto* sheet = new SaveActionToLibrarySheet(
        m_editor->state().title, m_editor->state().icon,
        [this](const QString& name) {
            // The action is read from the editor on confirmation, not when the sheet opened. If
            // the editor returns none, or there is no library, nothing is stored and the sheet
            // closes all the same.
            if (const std::optional<SavedAction> saved = m_editor->savedActionNamed(name); saved && m_services.library) {
                GlobalLibraryController* library = m_services.library;
                // The completion carries its own copy of the action, because the optional above
                // ends with this block. The sheet is dismissed without waiting for the result, so
                // the outcome is told in the panel.
                startDetached(this, library->addAction(*saved), QStringLiteral("save action to library"),
                              [this, saved = *saved](bool stored) { showLibrarySaved(saved, stored); });
            }
            if (m_savePopover) {
                m_savePopover->dismiss();
            }
        },
        [this] {
            if (m_savePopover) {
                m_savePopover->dismiss();
            }
        });
    m_savePopover = new PopoverFrame(sheet, SaveActionToLibrarySheet::width, SaveActionToLibrarySheet::padding, m_saveButton);
    m_savePopover->setObjectName(A11y::settings::actionSaveToLibrary + QStringLiteral(".popover"));
    m_savePopover->open();
    // Focus moves once the popover has been opened, so the name can be typed straight away.
    sheet->nameField()->setFocus();
}

// Runs when the library's write has finished, with stored telling whether it succeeded.
void InspectorPanel::showLibrarySaved(const SavedAction& saved, bool stored) {
    if (!stored) {
        return; // a failed write shows the library's own error
    }
    // Only the action is kept, without its name, as refresh compares it with savableAction() to
    // decide whether the note still holds.
    m_librarySavedAction = saved.value();
    const QString told = savedText(saved.name());
    m_librarySaved->setText(told);
    m_librarySaved->show();
    A11y::announce(this, told);
}

// A narrow field for the key, with its caption beside it and the clash warning below. The
// warning's text is written only when there is a clash.
QWidget* InspectorPanel::buildSelectionKey() {
    auto* group = new FieldGroup(L("選択キー"), this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(Gap::header);
    m_key = FieldBacking::plainLineEdit(13, true, QString());
    m_key->setFont(withEmojiFallback(Typography::font(TextSize::sectionTitle, QFont::Medium, Typography::Design::monospaced)));
    m_key->setAlignment(Qt::AlignCenter);
    m_key->setObjectName(A11y::settings::selectionKey);
    m_key->setAccessibleName(L("選択キー"));
    m_keyBacking = new FieldBacking(m_key, 8, QMargins(4, 7, 4, 7), content);
    constexpr int keyFieldWidth = 56;
    m_keyBacking->setFixedWidth(keyFieldWidth);
    row->addWidget(m_keyBacking);
    m_keyCaption = plainLabel(QString(), TextSize::hint, 0.45, content);
    row->addWidget(m_keyCaption, 1);
    column->addLayout(row);
    m_keyWarning = plainLabel(QString(), TextSize::hint, 1.0, content);
    // Replaces the colour plainLabel gave it, so the warning matches the error colour of a blank
    // title's message.
    setColour(m_keyWarning, LurelColors::logError);
    column->addWidget(m_keyWarning);
    group->addContent(content);
    // textEdited only: an input method's composition is not input until it is committed.
    connect(m_key, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor->setSelectionKeyInput(text); });
    return group;
}

// The choice is optional: no value means that this item follows the global appearance setting, a
// value overrides it.
QWidget* InspectorPanel::buildLabelDisplay() {
    auto* group = new FieldGroup(L("表示"), this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::caption);
    m_labelDisplay = new LabelDisplayDropdown(content);
    m_labelDisplay->face()->setLabel(group->label()->text());
    column->addWidget(m_labelDisplay);
    m_labelCaption = plainLabel(QString(), TextSize::hint, 0.45, content);
    column->addWidget(m_labelCaption);
    group->addContent(content);
    // Passes the optional on unchanged, so picking the inherited entry clears the item's own
    // choice.
    connect(m_labelDisplay, &LabelDisplayDropdown::selectionPicked, this,
            [this](std::optional<RingAppearance::LabelDisplay> display) { m_editor->setLabelDisplay(display); });
    return group;
}

QWidget* InspectorPanel::buildFooter() {
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::header);
    column->addWidget(makeDivider(Qt::Horizontal, footer, withOpacity(LurelColors::textOnLight, 0.08)));
    auto* row = new QHBoxLayout;
    m_footerMenu = line(QString(), TextSize::hint, withOpacity(LurelColors::textOnLight, 0.4), footer);
    // Together with the Ignored policy this lets the label become narrower than its text.
    // Otherwise a long menu name would hold the column wide and the eliding would have no effect.
    m_footerMenu->setMinimumWidth(0);
    m_footerMenu->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_footerMenu, 1);
    m_savedNote = line(L("自動保存済み"), TextSize::hint, withOpacity(LurelColors::brass, 0.95), footer, QFont::DemiBold);
    m_savedNote->setObjectName(A11y::inspector::savedNote);
    row->addWidget(m_savedNote);
    column->addLayout(row);
    return footer;
}

// The elided text depends on the label's width, so it is worked out again at each new size.
void InspectorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideFooter();
}

void InspectorPanel::elideFooter() {
    // One line, cut short when the name is too long for the column.
    const QString menuLine = L("メニュー: ") + m_editor->menu().name;
    // A label with no width yet would elide everything away, so 200 stands in. With 120 pixels of
    // room, a line that needs 180 is cut and ends in an ellipsis, while the tooltip and the
    // accessible name keep it whole.
    const int room = m_footerMenu->width() > 0 ? m_footerMenu->width() : 200;
    m_footerMenu->setText(QFontMetricsF(m_footerMenu->font()).elidedText(menuLine, Qt::ElideRight, room));
    m_footerMenu->setToolTip(menuLine);
    m_footerMenu->setAccessibleName(menuLine);
}

// Without a choice of its own the item's caption names the global display in brackets; with one,
// the global value is not mentioned.
QString InspectorPanel::labelCaption(const std::optional<RingAppearance::LabelDisplay>& own,
                                     RingAppearance::LabelDisplay global) {
    if (!own) {
        return L("Lurel の見た目の設定に合わせます（いま: ") + label(global) + L("）");
    }
    return L("この Lurel は ") + label(*own) + L(" で表示します");
}

// The assigned key matters only while the input is empty: with "" and "A" the caption names A as
// the automatic key; with "K" it names K, whatever was assigned.
QString InspectorPanel::keyCaption(const QString& input, const QString& assigned) {
    if (input.isEmpty()) {
        return L("自動で「") + assigned + L("」。好きな 1 文字に変えられます。");
    }
    return L("Tessa Rune 表示中に「") + input + L("」でこの Lurel を選びます。");
}

// Writes the editor's whole state into the widgets, whatever it was that changed. It may run at
// any time and often, so repeating it with the same state must not disturb a field in use.
void InspectorPanel::refresh() {
    const InspectorEditor& e = *m_editor;
    const InspectorEditor::State& s = e.state();

    // The order counts from zero and the label from one: order 2 is shown as #3.
    m_slot->setText(QStringLiteral("#%1").arg(e.initialItem().order + 1));
    m_headerIcon->setIcon(s.icon);
    m_iconPreview->setIcon(s.icon);

    // setText moves the cursor to the end and clears the undo history, so it is skipped when the
    // text already matches, as it does while the user types.
    if (m_title->text() != s.title) {
        m_title->setText(s.title);
    }
    const bool blank = e.titleIsEmpty();
    m_titleBacking->setError(blank);
    m_titleMessage->setText(blank ? L("タイトルは必須です")
                                  : L("#n と入れると、配置スロットの番号 (1〜12) に変わります。"));
    setColour(m_titleMessage, blank ? LurelColors::logError : withOpacity(LurelColors::textOnLight, 0.45));

    m_kindPicker->setSelected(s.kind);
    // The fields are rebuilt only for another kind. For the same kind the existing editor takes
    // the new draft, which spares the widgets being typed in.
    if (m_valueEditor->kind() != s.kind) {
        rebuildValueEditor();
    } else {
        m_valueEditor->setDraft(s, s.appDisplayName);
    }
    // The save entry is offered only while the editor has an action that can be saved.
    m_saveButton->setVisible(e.savableAction().has_value());
    // The note speaks of the action as saved: it goes once the action is another.
    if (m_librarySavedAction && e.savableAction() != m_librarySavedAction) {
        // An action that can no longer be saved counts as another one too: an empty optional
        // differs from one that holds a value.
        m_librarySavedAction.reset();
        m_librarySaved->hide();
    }

    // Compared first for the same reason as the title. When the editor keeps something other than
    // what was typed, the field is corrected here.
    if (m_key->text() != s.selectionKeyInput) {
        m_key->setText(s.selectionKeyInput);
    }
    const QString assigned = e.assignedSelectionKey();
    // Qt shows the placeholder only in an empty field, so the automatic key gives way as soon as
    // one is entered.
    m_key->setPlaceholderText(assigned);
    m_keyCaption->setText(keyCaption(s.selectionKeyInput, assigned));
    const std::optional<MenuItem> clash = e.selectionKeyClash();
    m_keyBacking->setError(clash.has_value());
    // Without a clash the label is hidden but keeps its last text, so the description below has to
    // test clash and not the label's text.
    m_keyWarning->setVisible(clash.has_value());
    if (clash) {
        m_keyWarning->setText(QStringLiteral("「") + s.selectionKeyInput + L("」は「") + clash->displayTitle() +
                              L("」が先に使っています。この Lurel には自動で別のキーが配られます。"));
    }
    // A reader on the field hears what the caption and a clash say, not the automatic key alone.
    const QString keyDescription =
        clash ? m_keyCaption->text() + u' ' + m_keyWarning->text() : m_keyCaption->text();
    // Set only when it differs, so that a refresh caused by another field does not announce a new
    // description to a reader.
    if (m_key->accessibleDescription() != keyDescription) {
        m_key->setAccessibleDescription(keyDescription);
    }

    // Without a settings service the inherited display is taken to be icon only.
    const RingAppearance::LabelDisplay global =
        m_services.settings ? m_services.settings->ringAppearance().labelDisplay() : RingAppearance::LabelDisplay::iconOnly;
    m_labelDisplay->setInherited(global);
    m_labelDisplay->setSelection(s.labelDisplay);
    m_labelCaption->setText(labelCaption(s.labelDisplay, global));

    // The menu's name is read again here, so a new name shows without waiting for a resize.
    elideFooter();
    // The note claims a save: not while the commit is held back or the menus' last write failed.
    const bool writeFailed = m_services.menus && m_services.menus->lastWriteError().has_value();
    // A later successful write brings the note back, since lastWriteErrorChanged also leads to
    // refresh.
    m_savedNote->setVisible(!e.commitHeldBack() && !writeFailed);
}

} // namespace tessarune
