/*
 * Builds the library's two editor sheets and the controls in them, from the frame with its footer
 * to the text inputs, drop-downs, icon row and group suggestions. Each sheet keeps one state
 * object: a control's change is written there first, and the parts that depend on it are then
 * updated from the state, Save included. The value editor reports its edits through draftEdited,
 * and refresh() hands the merged state back to it. Save passes the finished entry to the onSave
 * callback and does not close the sheet itself.
 */
#include "Features/Settings/Library/LibraryEditors.hpp"

#include "Data/Models/TriggerRecording.hpp"
#include "Data/Stores/RecentIconsStore.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/DesignButton.hpp"
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/ActionEditors/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/OperationNames.hpp"
#include "Features/Settings/ActionEditors/RecipeChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/TriggerRecorderSession.hpp"
#include "Features/Settings/ActionEditors/TriggerRecorderView.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/EnumText.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessarune {

namespace {

QColor ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}


constexpr double controlRadius = 8;
constexpr int sheetSideInset = 22;

// The plate behind the editors' text inputs: rounded, filled, with a hairline border inside its edge.
void paintControlBackground(QPainter& painter, const QRectF& frame) {
    paintBacking(painter, frame, controlRadius, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
}

// The editors' single-line input: borderless text on the control plate, with the focus ring inside the
// plate while it has the keyboard.
class LibraryTextField final : public QLineEdit {
public:
    LibraryTextField(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
        setPlaceholderText(placeholder);
        setFont(Typography::font(13));
        setFrame(false);
        // QLineEdit keeps 2 points of its own beside the text and 1 above and below it.
        setTextMargins(8, 7, 8, 7);
        QPalette colours = palette();
        // QLineEdit paints its own background after the plate is drawn, so an opaque base colour
        // would cover the plate.
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, LurelColors::textOnLight);
        setPalette(colours);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // This painter has to end before the base class paints, because a widget can have only
            // one active painter at a time. The inner braces close it in time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintControlBackground(painter, QRectF(rect()));
            if (hasFocus()) {
                paintFocusRing(painter, QRectF(rect()), controlRadius);
            }
        }
        QLineEdit::paintEvent(event);
    }
};

QLineEdit* lineField(const QString& placeholder, QWidget* parent) {
    return new LibraryTextField(placeholder, parent);
}

// The sheet's footer buttons: the label on a rounded fill that darkens while pressed, no border. Save
// is the primary one; a disabled button is drawn at 0.45 opacity. They take the focus from the keyboard
// only, and then show the focus ring.
class LibraryButton final : public QAbstractButton {
public:
    enum class Style { primary, secondary };

    LibraryButton(Style style, const QString& title, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), m_style(style) {
        setText(title);
        setFont(Typography::font(12.5, style == Style::primary ? QFont::DemiBold : QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const double inset = m_style == Style::primary ? 16 : 14;
        // Rounded up so that the label is not cut. A primary label 40.3 wide gives 40.3 + 32 =
        // 72.3, so 73. The Fixed size policy makes this the button's actual size in the footer.
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * inset)), int(std::ceil(metrics.height() + 2 * 7))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) {
            painter.setOpacity(0.45);
        }
        const bool primary = m_style == Style::primary;
        const QColor fill = primary ? (isDown() ? LurelColors::accentPressed : LurelColors::ringCore)
                                    : (isDown() ? LurelColors::glassRowHover : LurelColors::glassControlFill);
        paintBacking(painter, QRectF(rect()), controlRadius, fill);
        if (hasFocus()) {
            // The ring sits 2 points inside the fill and its radius shrinks by the same 2, from 8
            // to 6, so that both corners keep the same centre.
            paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), controlRadius - 2,
                           primary ? withOpacity(LurelColors::textOnAccent, 0.85) : QColor());
        }
        painter.setFont(font());
        painter.setPen(primary ? LurelColors::textOnAccent : ink(0.75));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    Style m_style;
};

// The footer's band: the darker surface with a hairline along its top edge.
class FooterBand final : public QWidget {
public:
    explicit FooterBand(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), LurelColors::darkSurface);
        painter.fillRect(QRect(0, 0, width(), 1), LurelColors::glassFieldStroke);
    }
};

} // namespace


// MARK: - Scaffold

EditorScaffold::EditorScaffold(const QString& title, QWidget* parent)
    : QDialog(parent), m_title(plainLabel(title, 15, 1.0, this, QFont::DemiBold)), m_fields(new QVBoxLayout) {
    // Blocks the parent window and the windows above it; unrelated windows of the application stay
    // usable.
    setWindowModality(Qt::WindowModal);
    // Set on the sheet so that the fields added later inherit light colours; a control that needs
    // others changes its own copy of the palette.
    QPalette colours = LightPalette::make();
    colours.setColor(QPalette::Window, LurelColors::darkElevated);
    setPalette(colours);
    setAutoFillBackground(true);
    setWindowTitle(title);
    setFixedWidth(380);
    setMinimumHeight(320);
    auto* layout = new QVBoxLayout(this);
    // No margins here, so that the footer band reaches the sheet's edges. The heading, the fields
    // and the footer each bring their own side inset of 22.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(sheetSideInset, 20, sheetSideInset, 14);
    heading->addWidget(m_title);
    layout->addLayout(heading);
    m_fields->setContentsMargins(sheetSideInset, 0, sheetSideInset, 0);
    m_fields->setSpacing(16);
    layout->addLayout(m_fields);
    // The 18 points are the least gap above the footer. The stretch after them takes whatever
    // height the fields leave, which keeps the footer at the bottom of a short sheet.
    layout->addSpacing(18);
    layout->addStretch(1);
    auto* band = new FooterBand(this);
    band->setObjectName(QStringLiteral("library.editor.footer"));
    auto* footer = new QHBoxLayout(band);
    footer->setContentsMargins(sheetSideInset, 16, sheetSideInset, 16);
    footer->setSpacing(10);
    footer->addStretch(1);
    m_cancel = new LibraryButton(LibraryButton::Style::secondary, QStringLiteral("キャンセル"), [this] { reject(); }, band);
    // Save only announces the request. What is stored, and whether the sheet then closes, is
    // decided by whoever handles the signal.
    m_save = new LibraryButton(LibraryButton::Style::primary, QStringLiteral("保存"), [this] { emit saveRequested(); }, band);
    // Stays off until setCanSave() is called, which both editors do through refresh() at the end
    // of their constructors.
    m_save->setEnabled(false);
    footer->addWidget(m_cancel);
    footer->addWidget(m_save);
    layout->addWidget(band);
}

QString EditorScaffold::title() const {
    return m_title->text();
}

// Fields appear in the order of the calls. A field made of several widgets has to be wrapped in
// one container first, as the trigger and group fields are.
void EditorScaffold::addField(const QString& label, QWidget* control) {
    auto* box = new QVBoxLayout;
    box->setSpacing(6);
    QLabel* caption = plainLabel(label, 11, 0.55, this, QFont::DemiBold);
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    caption->setFont(captionFont);
    box->addWidget(caption);
    box->addWidget(control);
    m_fields->addLayout(box);
}

void EditorScaffold::setCanSave(bool canSave) {
    m_save->setEnabled(canSave);
}

// The footer is built before the subclass adds its fields, so it comes first in the focus chain: the
// sheet opens with the keyboard in its first field instead, and Tab still reaches Cancel and Save after
// the last one.
void EditorScaffold::focusFirstField() {
    // focusWidget() names the sheet's last focused child even while the window is inactive. A
    // field found there keeps the keyboard; only no focus at all, or focus on a footer button,
    // leads on to the search.
    QWidget* focused = focusWidget();
    if (focused != nullptr && focused != m_cancel && focused != m_save) {
        return;
    }
    // The focus chain is a ring, so the walk ends when it comes back to the sheet. With no
    // suitable field the focus stays as it was.
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this; widget = widget->nextInFocusChain()) {
        // The chain also holds labels and plain containers, hence the tests. Comparing the masked
        // policy with TabFocus accepts StrongFocus, which includes it, and turns down ClickFocus.
        // isVisibleTo() looks for a hidden widget between the field and the sheet, so a field
        // inside a hidden box is passed over.
        if (widget != m_cancel && widget != m_save && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()) {
            // Not a Tab: an edited name is not selected, so the first key typed does not replace it.
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool EditorScaffold::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Show) {
        focusFirstField();
    }
    // The sheet is as tall as its content, never less than its floor: a field that appears or a
    // kind whose editor is taller grows it, and what goes away gives the room back. Only a change
    // of the content's height resizes it, so a key typed does not undo the user's own resize.
    if (event->type() == QEvent::LayoutRequest) {
        // Content of 290 gives the floor of 320, content of 410 gives 410. If the user then drags
        // the sheet to 500, it stays there until the content's own height changes, say to 450. A
        // layout whose height depends on its width, as with wrapped text, is asked for the height
        // at the present width.
        const int content = std::max(minimumHeight(), hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height());
        if (content != m_contentHeight) {
            // Stored before the resize, so that a layout request arriving because of it finds the
            // height unchanged and does not resize again.
            m_contentHeight = content;
            resize(width(), content);
        }
    }
    return handled;
}

void EditorScaffold::keyPressEvent(QKeyEvent* event) {
    // Return saves nothing here; Escape cancels like closing the sheet.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted here so that the key reaches neither QDialog, which would click a default
        // button if there were one, nor the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// MARK: - Choice picker

LibChoicePicker::LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent)
    : QToolButton(parent), m_choices(std::move(choices)), m_showSymbol(showSymbol) {
    // The menu opens on the press itself, so the button has no separate click action.
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* list = new QMenu(this);
    // The menu is built once, as the choices do not change after construction. Each action
    // captures its own index by value, which ties the row to its entry in m_choices.
    for (int i = 0; i < int(m_choices.size()); ++i) {
        const Choice& choice = m_choices[size_t(i)];
        // The reason follows the label in full-width brackets, so it can be read without hovering.
        // The button itself shows the plain label, since setSelected() reads it from the choice.
        QAction* item = list->addAction(choice.unavailable.isEmpty()
                                            ? choice.label
                                            : choice.label + QStringLiteral("（") + choice.unavailable + QStringLiteral("）"));
        if (m_showSymbol && !choice.symbol.isEmpty()) {
            item->setIcon(QIcon(symbolPixmap(choice.symbol, 11, ink(0.75))));
        }
        if (!choice.unavailable.isEmpty()) {
            item->setEnabled(false);
            item->setToolTip(choice.unavailable);
        }
        // onChosen runs only for a pick from the menu, after the selection has moved.
        // setSelected() alone does not call it, so an editor can set its starting choice without
        // setting off its own update.
        connect(item, &QAction::triggered, this, [this, i] {
            setSelected(i);
            if (onChosen) {
                onChosen(i);
            }
        });
    }
    // QMenu does not show its actions' tooltips unless this is switched on, and the reasons set
    // above would stay hidden.
    list->setToolTipsVisible(true);
    setMenu(list);
    setSelected(0);
}

void LibChoicePicker::setSelected(int index) {
    // Held to rows that exist: with 9 choices an index of 9 gives 8, and -1 gives 0. With no
    // choices the index is 0, and the test below keeps it from being read.
    m_selected = std::clamp(index, 0, std::max(0, int(m_choices.size()) - 1));
    const QString label = m_choices.empty() ? QString() : m_choices[size_t(m_selected)].label;
    setText(label);
    setAccessibleName(label);
    update();
}

QSize LibChoicePicker::sizeHint() const {
    return {220, QFontMetrics(Typography::font(12.5)).height() + 14};
}

void LibChoicePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), 7, LurelColors::glassControlFill, LurelColors::glassFieldStroke);
    int x = 10;
    // With symbols the text starts at 10 + 14 + 7 = 31, otherwise at 10. The space is reserved
    // even for a choice whose symbol is empty, so the label does not shift between choices.
    if (m_showSymbol && !m_choices.empty()) {
        paintSymbol(painter, QRectF(x, 0, 14, height()), m_choices[size_t(m_selected)].symbol, 11, ink(0.72));
        x += 14 + 7;
    }
    painter.setFont(Typography::font(12.5, m_showSymbol ? QFont::Medium : QFont::Normal));
    painter.setPen(LurelColors::textOnLight);
    // The 30 points kept free on the right are the chevrons' 10, the 10 beyond them and a gap of
    // 10 before them.
    painter.drawText(QRect(x, 0, width() - x - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    paintSymbol(painter, QRectF(width() - 10 - 10, 0, 10, height()), QStringLiteral("chevron.up.chevron.down"), 9,
                ink(0.4));
}

// MARK: - Icon row

namespace {

constexpr int iconTileSide = 26;

// The icon row's wide button: the tile on the leading side, then the caption, on the control plate.
class IconRowButton : public QAbstractButton {
public:
    explicit IconRowButton(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Typography::font(12.5));
        // A caption 80.2 wide is rounded up to 81, and the fixed parts add 55, giving 136 by 40.
        // The insets here have to match those in paintEvent(), or the caption would be cut.
        return {10 + iconTileSide + 9 + int(std::ceil(metrics.horizontalAdvance(text()))) + 10, 7 + iconTileSide + 7};
    }
    // Worked out from the present height, so the painted tile and the icon over it stay together:
    // at a height of 40 the tile starts 7 points down.
    QRect tileRect() const { return {10, (height() - iconTileSide) / 2, iconTileSide, iconTileSide}; }
    // The icon drawn on the tile; it follows the tile when the button is resized.
    void setTileContent(QWidget* content) {
        // The content is placed in this button's coordinates, so it has to be the button's child.
        // Only the pointer is kept here; the parent link is what owns it.
        m_content = content;
        placeContent();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        placeContent();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), 7, LurelColors::glassControlFill, LurelColors::glassFieldStroke);
        paintBacking(painter, QRectF(tileRect()), 6, LurelColors::glassControlFill);
        painter.setFont(Typography::font(12.5));
        painter.setPen(ink(0.7));
        // QRect::right() is the last column inside the rectangle, here 35, so 1 is added to get
        // past the tile. With the gap of 9 the text starts at 45.
        const int x = tileRect().right() + 1 + 9;
        painter.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    void placeContent() {
        // A resize can come before any content has been given.
        if (m_content) {
            // A small margin, so that imported pictures do not touch the tile's edge.
            m_content->setGeometry(tileRect().adjusted(4, 4, -4, -4));
        }
    }

    QWidget* m_content = nullptr;
};

// The reset button: a back arrow centred on a 26-wide plate.
class IconResetButton : public QAbstractButton {
public:
    explicit IconResetButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(iconTileSide, iconTileSide);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {iconTileSide, iconTileSide}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), 7, LurelColors::glassControlFill, LurelColors::glassFieldStroke);
        paintSymbol(painter, QRectF(rect()), QStringLiteral("arrow.uturn.backward"), 11, ink(0.55));
    }
};

} // namespace

LibraryIconRow::LibraryIconRow(DesktopAppIndex* apps, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* main = new IconRowButton(this);
    m_main = main;
    const SVGIconStore files;
    // The symbol name is empty until setIcon() supplies an icon. The lambda holds its own copy of
    // the store, because it is used after this constructor has returned.
    m_tile = new LurelIconView(LurelIcon::sfSymbol(QString()), std::nullopt,
                               [files](const LurelIcon& icon) { return files.url(icon); }, m_main);
    m_tile->setAppIndex(apps);
    m_tile->setFont(Typography::font(12, QFont::Medium));
    QPalette palette = m_tile->palette();
    palette.setColor(QPalette::WindowText, ink(0.72));
    m_tile->setPalette(palette);
    // The icon view lies over the button's tile and would otherwise take the clicks meant for the
    // button.
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    main->setTileContent(m_tile);
    m_reset = new IconResetButton(this);
    m_reset->setToolTip(QStringLiteral("自動（種類のアイコン）に戻す"));
    m_reset->setAccessibleName(m_reset->toolTip());
    m_reset->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_main, 1);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);
    connect(m_main, &QAbstractButton::clicked, this, &LibraryIconRow::pickRequested);
    connect(m_reset, &QAbstractButton::clicked, this, &LibraryIconRow::resetRequested);
}

// No icon means the automatic one: the tile draws the symbol of the action's kind, and the reset
// button is hidden as there is nothing to reset. The action editor calls this on every refresh, so
// an automatic icon follows a change of kind.
void LibraryIconRow::setIcon(const std::optional<LurelIcon>& icon, const QString& kindSymbol) {
    m_tile->setIcon(icon.value_or(LurelIcon::sfSymbol(kindSymbol)));
    m_main->setText(icon ? QStringLiteral("アイコンを変更…") : QStringLiteral("自動（種類のアイコン）"));
    m_main->setAccessibleName(m_main->text());
    // The two captions differ in width, so the layout has to ask for the size hint again.
    m_main->updateGeometry();
    m_main->update();
    m_reset->setVisible(icon.has_value());
}

QString LibraryIconRow::caption() const {
    return m_main->text();
}

// MARK: - Saved trigger editor

namespace {

// One list serves both directions: modeChoices() fills the menu in this order, and the chosen row
// is used as an index into it. Row n has to stay modes[n].
const std::vector<OperationMode> modes = allCases<OperationMode>();

std::vector<LibChoicePicker::Choice> modeChoices() {
    std::vector<LibChoicePicker::Choice> choices;
    for (const OperationMode mode : modes) {
        choices.push_back({OperationNames::displayName(mode), {}});
    }
    return choices;
}

} // namespace

// The controls take their values from the state before their signals are connected, so filling
// them does not call refresh() on a half-built sheet. The call at the end brings the label and
// Save in line with the state.
SavedTriggerEditor::SavedTriggerEditor(const std::optional<SavedTrigger>& initial, KeyRecordingHub& recording,
                                       QWidget* parent)
    : EditorScaffold(initial ? QStringLiteral("開き方を編集") : QStringLiteral("開き方を保存"), parent),
      m_state(SavedTriggerEditorState::make(initial)) {
    m_name = lineField(QStringLiteral("例: メインを開く"), this);
    m_name->setText(m_state.name);
    m_name->setAccessibleName(QStringLiteral("名前"));
    addField(QStringLiteral("名前"), m_name);

    auto* triggerBox = new QWidget(this);
    auto* triggerLayout = new QVBoxLayout(triggerBox);
    triggerLayout->setContentsMargins(0, 0, 0, 0);
    triggerLayout->setSpacing(8);
    m_recorded = plainLabel(QString(), 13, 1.0, triggerBox, QFont::Medium);
    triggerLayout->addWidget(m_recorded);
    m_recorder = new TriggerRecorderView(recording, triggerBox);
    connect(m_recorder, &TriggerRecorderView::recorded, this, [this](const TriggerKind& kind) { setRecorded(kind); });
    triggerLayout->addWidget(m_recorder);
    addField(QStringLiteral("トリガー"), triggerBox);

    m_mode = new LibChoicePicker(modeChoices(), false, this);
    m_mode->setSelected(int(std::find(modes.begin(), modes.end(), m_state.operationMode) - modes.begin()));
    m_mode->onChosen = [this](int index) {
        m_state.operationMode = modes[size_t(index)];
        refresh();
    };
    addField(QStringLiteral("操作モード"), m_mode);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.name = text;
        refresh();
    });
    connect(this, &EditorScaffold::saveRequested, this, [this] {
        // Both tests are needed: save() is absent without a trigger, and canSave() also asks for a
        // name that is not blank.
        if (const auto trigger = m_state.save(); trigger && m_state.canSave() && onSave) {
            onSave(*trigger);
        }
    });
    refresh();
}

// The recorder's result arrives here. A later recording replaces the earlier one, and Save becomes
// available if the name is already filled in.
void SavedTriggerEditor::setRecorded(const TriggerKind& kind) {
    m_state.kind = kind;
    refresh();
}

void SavedTriggerEditor::refresh() {
    // Showing or hiding the label changes the height the layout asks for, which
    // EditorScaffold::event() turns into a taller or shorter sheet.
    m_recorded->setVisible(m_state.kind.has_value());
    m_recorded->setText(m_state.kind ? QStringLiteral("✓ ") + m_state.kind->displayLabel() : QString());
    setCanSave(m_state.canSave());
}

// MARK: - Saved action editor

namespace {

// The sheet's operation menus in the value editor.
ActionValueEditor::ChoiceControl libraryChoice(const QStringList& labels, std::function<void(int)> chosen, QWidget* parent) {
    std::vector<LibChoicePicker::Choice> choices;
    for (const QString& label : labels) {
        choices.push_back({label, {}});
    }
    auto* picker = new LibChoicePicker(std::move(choices), false, parent);
    picker->onChosen = std::move(chosen);
    // The returned function moves the selection without calling chosen, so a value set from the
    // draft does not come back as an edit. It holds a plain pointer and may be called only while
    // the picker exists; the picker belongs to parent.
    return {picker, [picker](int index) { picker->setSelected(index); }};
}

// The rows follow stepKinds() one for one, with unavailable kinds included. The editor turns a row
// back into a kind by the same index, so leaving one out here would shift all those after it.
std::vector<LibChoicePicker::Choice> kindChoices() {
    std::vector<LibChoicePicker::Choice> choices;
    for (Action::Kind kind : ActionKinds::stepKinds()) {
        choices.push_back({ActionKinds::libraryLabel(kind), ActionKinds::symbol(kind),
                           ActionKinds::unavailableReason(kind).value_or(QString())});
    }
    return choices;
}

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
        const QFontMetricsF metrics(withEmojiFallback(Typography::font(11, QFont::Medium)));
        // The 18 covers the inset of 9 on each side, and 2 are spare. A name 50.4 wide gives 51 +
        // 20 = 71, of which 53 are left for the text when it is drawn.
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 18 + 2, int(std::ceil(metrics.height())) + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A radius of half the height rounds each end into a half circle.
        paintBacking(painter, QRectF(rect()), height() / 2.0, m_selected ? LurelColors::ringCore : LurelColors::glassControlFill);
        painter.setFont(withEmojiFallback(Typography::font(11, QFont::Medium)));
        painter.setPen(m_selected ? LurelColors::textOnAccent : ink(0.72));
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
        // The inner widget fills the row while the chips fit. Once their minimum width is greater
        // it keeps that width, and the row can scroll.
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
    }
    QSize sizeHint() const override {
        // The height comes from the chips rather than from the scroll area's own hint, and the
        // Fixed vertical policy then holds the row to it.
        const int height = widget() ? widget()->sizeHint().height() : 0;
        return {QScrollArea::sizeHint().width(), height};
    }
    // A minimum width of 0 keeps a long run of chips from demanding more width than the sheet has.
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
            // A notch of 120 moves three single steps: with a step of 20, 120 * 20 * 3 / 120 = 60.
            // The division comes last because a fine turn of 30 would become 0 if divided first;
            // this way it moves 15.
            step = (vertical ? angle.y() : angle.x()) * horizontalScrollBar()->singleStep() * 3 / 120;
        }
        QScrollBar* bar = horizontalScrollBar();
        const int before = bar->value();
        // A positive delta scrolls towards the start, so it is subtracted. setValue() keeps the
        // result within the bar's range, and the comparison below relies on that to notice an end.
        bar->setValue(before - step);
        // At either end the turn goes on to the sheet around, so the form still scrolls.
        event->setAccepted(bar->value() != before);
    }
};

} // namespace

// Fields are built from top to bottom. rebuildChips() and refresh() wait until the end because
// they use the chip row, the icon row and the value editor, all of which have to exist by then.
// The texts are set before their signals are connected, so filling them sets nothing off.
SavedActionEditor::SavedActionEditor(const std::optional<SavedAction>& initial, std::vector<QString> existingGroups,
                                     LibraryEditorServices services, QWidget* parent)
    : EditorScaffold(initial ? QStringLiteral("アクションを編集") : QStringLiteral("アクションを保存"), parent),
      m_state(SavedActionEditorState::make(initial)), m_services(std::move(services)),
      m_existingGroups(std::move(existingGroups)) {
    m_name = lineField(QStringLiteral("例: メール署名"), this);
    m_name->setText(m_state.name);
    m_name->setAccessibleName(QStringLiteral("名前"));
    addField(QStringLiteral("名前"), m_name);

    m_kind = new LibChoicePicker(kindChoices(), true, this);
    const auto& kinds = ActionKinds::stepKinds();
    m_kind->setSelected(int(std::find(kinds.begin(), kinds.end(), m_state.kind) - kinds.begin()));
    // Another kind needs other controls, so the value editor is replaced before refresh() passes
    // it the state. Only the kind is assigned here; the draft's remaining fields are left as they
    // are.
    m_kind->onChosen = [this](int index) {
        m_state.kind = ActionKinds::stepKinds()[size_t(index)];
        rebuildValueEditor();
        refresh();
    };
    addField(QStringLiteral("種類"), m_kind);
    // A holder of its own lets the value editor be replaced without disturbing the fields around
    // it.
    auto* value = new QWidget(this);
    m_valueHost = new QVBoxLayout(value);
    m_valueHost->setContentsMargins(0, 0, 0, 0);
    rebuildValueEditor();
    addField(QStringLiteral("値"), value);

    m_iconRow = new LibraryIconRow(m_services.apps, this);
    connect(m_iconRow, &LibraryIconRow::pickRequested, this, &SavedActionEditor::openIconPicker);
    connect(m_iconRow, &LibraryIconRow::resetRequested, this, [this] { chooseIcon(std::nullopt); });
    addField(QStringLiteral("アイコン"), m_iconRow);

    auto* groupBox = new QWidget(this);
    auto* groupLayout = new QVBoxLayout(groupBox);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(6);
    m_group = lineField(QStringLiteral("例: i3"), groupBox);
    m_group->setText(m_state.group);
    m_group->setAccessibleName(QStringLiteral("グループ"));
    groupLayout->addWidget(m_group);
    m_chipRow = new SidewaysScrollRow(groupBox);
    m_chipRow->setObjectName(QStringLiteral("library.editor.groupChips"));
    // Made without a parent because setWidget() below hands it to the scroll area. Its layout is
    // put in place first, as QScrollArea expects.
    m_chips = new QWidget;
    m_chips->setAutoFillBackground(false);
    auto* chipLayout = new QHBoxLayout(m_chips);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(6);
    chipLayout->setAlignment(Qt::AlignVCenter);
    m_chipRow->setWidget(m_chips);
    groupLayout->addWidget(m_chipRow);
    addField(QStringLiteral("グループ（任意）"), groupBox);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.name = text;
        refresh();
    });
    // No refresh() is needed: the group is optional and plays no part in canSave(), so only the
    // highlighted chip can change.
    connect(m_group, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.group = text;
        rebuildChips();
    });
    connect(this, &EditorScaffold::saveRequested, this, [this] {
        if (const auto action = m_state.save(); action && m_state.canSave() && onSave) {
            onSave(*action);
        }
    });
    rebuildChips();
    refresh();
}

// A class's own members are destroyed before QWidget deletes its children. Left to that order, a
// signal from a dying child could still reach a handler here after m_state was gone.
SavedActionEditor::~SavedActionEditor() {
    // The pickers in their popovers go first, while everything their signals reach here still exists.
    delete m_iconPopover;
    delete m_value;
}

void SavedActionEditor::openIconPicker() {
    // One picker at a time. The two services are dereferenced below, so without either of them the
    // click does nothing.
    if (m_iconPopover || !m_services.installedApps || !m_services.appIcons) {
        return;
    }
    // With an automatic icon the picker starts from the kind's symbol, the same one the row is
    // showing.
    const LurelIcon current = m_state.icon.value_or(LurelIcon::sfSymbol(ActionKinds::symbol(m_state.kind)));
    IconPickerView* picker = IconPickerView::openInPopover(
        current, {*m_services.installedApps, *m_services.appIcons, m_services.apps}, m_iconRow->mainButton());
    connect(picker, &IconPickerView::selected, this, [this](const LurelIcon& icon) {
        chooseIcon(icon);
        if (m_iconPopover) {
            m_iconPopover->close();
        }
    });
    connect(picker, &IconPickerView::importRequested, this, &SavedActionEditor::importIcon);
    m_iconPopover = picker->popover();
    m_iconPopover->setObjectName(QStringLiteral("library.editor.iconPicker.popover"));
}

void SavedActionEditor::importIcon(bool svg) {
    // The picker closes even when there is no file service and the import goes no further.
    if (m_iconPopover) {
        m_iconPopover->close();
    }
    if (!m_services.iconFiles) {
        return;
    }
    IconImport::run(*m_services.iconFiles, svg ? IconFileKind::svg : IconFileKind::image, this, this, SVGIconStore(),
                    [this](const LurelIcon& icon) {
                        // An imported icon takes the same route as a picked one, through the state
                        // and refresh(), and is then added to the recent icons.
                        chooseIcon(icon);
                        RecentIconsStore::record(icon);
                    },
                    m_iconRow->mainButton());
}

// Changes to the icon after construction go through here, with absent standing for automatic, so
// the state and the row cannot drift apart.
void SavedActionEditor::chooseIcon(const std::optional<LurelIcon>& icon) {
    m_state.icon = icon;
    refresh();
}

void SavedActionEditor::rebuildValueEditor() {
    // Deleted at once, which also takes it out of the layout before its successor is added. This
    // function must therefore not run from one of the value editor's own signals, as the sender
    // would be destroyed while still emitting.
    delete m_value;
    ActionEditorServices services;
    services.recording = m_services.recording;
    services.apps = m_services.apps;
    services.appCatalog = m_services.installedApps;
    services.appIcons = m_services.appIcons;
    services.devices = m_services.devices;
    services.shortcuts = m_services.recipes;
    services.wifiNetworks = m_services.wifiNetworks;
    m_value = new ActionValueEditor(ActionValueEditor::Host::library, services, m_state, m_state.appName, libraryChoice,
                                    m_valueHost->parentWidget());
    connect(m_value, &ActionValueEditor::draftEdited, this, [this](const ActionDraft& draft) {
        // Compared before the draft is copied, while the state still holds the old identifier.
        // After the copy the two would be equal and the shown name would never follow a newly
        // chosen application.
        if (draft.appBundleID != m_state.appBundleID) {
            m_state.appName = m_value->appName();
        }
        // The cast limits the assignment to the ActionDraft part. The entry's name, group, icon
        // and initial value are not in the draft and stay untouched.
        static_cast<ActionDraft&>(m_state) = draft;
        refresh();
    });
    m_valueHost->addWidget(m_value);
}

// This and the accessors after it ask the current value editor. Their results are not to be kept
// across a change of kind, which deletes that editor and builds another.
KeyRecorderView* SavedActionEditor::keystrokeField() const {
    return m_value->recorder();
}

QAbstractButton* SavedActionEditor::appChooserButton() const {
    return qobject_cast<QAbstractButton*>(m_value->appButton());
}

// The value editor has one chooser() for several kinds, and this and the next two accessors sort
// it by type: a chooser of another type gives null.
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

// The identifier and the name shown for it are set together, so the sheet does not show one
// application and save another. The kind is not changed.
void SavedActionEditor::chooseApplication(const QString& bundleID, const QString& name) {
    m_state.appBundleID = bundleID;
    m_state.appName = name;
    refresh();
}

void SavedActionEditor::rebuildChips() {
    auto* layout = static_cast<QHBoxLayout*>(m_chips->layout());
    // takeAt() hands over ownership of the item, so it is deleted here. The stretch at the end
    // comes out the same way but has no widget, and so does not pile up from one rebuild to the
    // next.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            // Deleted later because this can run inside a chip's own click: the click sets the
            // group's text, textChanged updates the state, and that handler calls this function
            // while the chip is still emitting.
            chip->deleteLater();
        }
        delete item;
    }
    // Trimmed as save() does it, so " i3 " still highlights the chip "i3". The comparison is
    // otherwise exact: "I3" highlights nothing.
    const QString typed = trimBlanks(m_state.group);
    for (const QString& group : m_existingGroups) {
        auto* chip = new GroupSuggestChip(group, group == typed, m_chips);
        connect(chip, &QAbstractButton::clicked, this, [this, group] { m_group->setText(group); });
        layout->addWidget(chip);
    }
    // Takes up the spare width so that a few chips stay together at the leading edge.
    layout->addStretch(1);
    m_chipRow->setVisible(!m_existingGroups.empty());
    m_chipRow->updateGeometry();
}

// Passes the whole state on rather than just the part that changed, so the handlers need not know
// what depends on what. It may run only once the icon row and the value editor both exist.
void SavedActionEditor::refresh() {
    m_iconRow->setIcon(m_state.icon, ActionKinds::symbol(m_state.kind));
    m_value->setDraft(m_state, m_state.appName);
    setCanSave(m_state.canSave());
}

} // namespace tessarune
