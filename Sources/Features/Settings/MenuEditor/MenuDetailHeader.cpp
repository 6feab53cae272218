/*
 * Builds the top of the menu detail column: an icon tile, an editable name and a line giving the
 * menu's kind and item count. Focus changes in the name field drive both the look of the row
 * around it and the commit of the typed text. A commit stores nothing itself: it emits a rename
 * request, and the name counts as stored once setMenu brings it back in a snapshot. Until then
 * commits are compared with the last stored name, which setMenu refreshes even during editing.
 */
#include "Features/Settings/MenuEditor/MenuDetailHeader.hpp"

#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSize>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

constexpr int iconSide = 34;
constexpr double iconPointSize = 18;
// Shared by the name field and the kind line, so both texts start on the same left edge.
constexpr int fieldPaddingX = 5;
constexpr int fieldPaddingY = 2;
// QLineEdit keeps this much room before its text of its own.
constexpr int lineEditTextMargin = 2;
// A name longer than this scrolls inside its field instead of widening the header without end.
constexpr int widestField = 380;

// Sets both text roles, so the colour applies whether a widget draws with WindowText, as labels
// do, or with Text.
void setColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// The menu's icon on its rounded tile; a click opens the icon picker.
class MenuIconButton final : public QAbstractButton {
public:
    MenuIconButton(const LurelIcon& icon, DesktopAppIndex* apps, QWidget* parent)
        : QAbstractButton(parent) {
        setFixedSize(iconSide, iconSide);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button but a click does not focus it, so pressing it leaves a name being
        // edited with its focus.
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setShape(this, Radius::card);
        const SVGIconStore files;
        // The resolver captures its own copy of the store, because the local one is gone once the
        // constructor returns.
        m_view = new LurelIconView(icon, iconPointSize, [files](const LurelIcon& i) { return files.url(i); }, this);
        m_view->setAppIndex(apps);
        m_view->setFont(Typography::font(TextSize::headerSymbol));
        // The view covers the middle of the tile; without this it would be the target of presses
        // meant for the button.
        m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
        setColour(m_view, LurelColors::textOnLight);
        // 18 rounds up to 18, plus 4 gives a 22-pixel square; (34 - 22) / 2 places it 6 pixels in
        // from the tile's left and top edges.
        const int inner = int(std::ceil(iconPointSize)) + 4;
        m_view->setGeometry((iconSide - inner) / 2, (iconSide - inner) / 2, inner, inner);
    }
    LurelIconView* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::card, LurelColors::glassPreviewFill, LurelColors::glassFieldStroke);
    }

private:
    LurelIconView* m_view;
};

// The pencil beside the name.
class PencilMark final : public QWidget {
public:
    explicit PencilMark(QWidget* parent)
        : QWidget(parent) {
        constexpr QSize markSize{12, 14};
        setFixedSize(markSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(rect()), QStringLiteral("pencil"), 10, withOpacity(LurelColors::textOnLight, 0.4));
    }
};

} // namespace

MenuNameField::MenuNameField(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setPlaceholderText(L("メニュー名"));
    setAccessibleName(L("メニュー名"));
    setObjectName(QStringLiteral("settings.menuDetail.name"));
    setFont(withEmojiFallback(Typography::font(TextSize::headerTitle, QFont::DemiBold)));
    QPalette palette = this->palette();
    // A transparent base lets the backing that the name row paints show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, LurelColors::textOnLight);
    palette.setColor(QPalette::PlaceholderText, withOpacity(LurelColors::textOnLight, 0.35));
    setPalette(palette);
}

void MenuNameField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Focus coming back from the context menu finds the flag still set, so one stretch of editing
    // is announced once.
    if (!m_editing) {
        m_editing = true;
        emit editingStarted();
    }
}

void MenuNameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment; the editing goes on.
    if (m_editing && event->reason() != Qt::PopupFocusReason) {
        // Cleared before the signal, because the slots read it: the row decides on its pencil, and
        // a snapshot arriving during the commit may replace the text again.
        m_editing = false;
        emit editingEnded();
    }
}

MenuNameRow::MenuNameRow(QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::caption);
    auto* holder = new QWidget(this);
    auto* inset = new QHBoxLayout(holder);
    // The margin is 5 - 2 = 3; the 2 pixels the line edit adds itself bring the text to 5, level
    // with the kind line.
    inset->setContentsMargins(fieldPaddingX - lineEditTextMargin, fieldPaddingY, fieldPaddingX - lineEditTextMargin,
                              fieldPaddingY);
    m_field = new MenuNameField(holder);
    inset->addWidget(m_field);
    row->addWidget(holder);
    m_pencil = new PencilMark(this);
    m_pencil->hide();
    row->addWidget(m_pencil);
    // Takes up the spare width, so the field keeps to the left and the pencil appears right beside
    // it.
    row->addStretch(1);
    connect(m_field, &QLineEdit::textChanged, this, &MenuNameRow::fitField);
    connect(m_field, &MenuNameField::editingStarted, this, [this] {
        m_pencil->setVisible(showsPencil());
        update();
    });
    connect(m_field, &MenuNameField::editingEnded, this, [this] {
        m_pencil->setVisible(showsPencil());
        update();
    });
    // No text change has fired yet, so this first call sizes the empty field to its placeholder.
    fitField();
}

bool MenuNameRow::isEditing() const { return m_field->isEditing(); }

// Editing wins over hovering, so the backing does not change when the pointer crosses a focused
// field.
MenuNameRow::Look MenuNameRow::look() const {
    if (isEditing()) {
        return Look::editing;
    }
    return m_hovering ? Look::hovered : Look::plain;
}

void MenuNameRow::fitField() {
    // The field is as wide as what it shows (its ideal size), the placeholder when it is empty.
    const QFontMetricsF metrics(m_field->font());
    const QString shown = m_field->text().isEmpty() ? m_field->placeholderText() : m_field->text();
    // Text 100.2 wide gives 101 + 6 = 107. A width under 24 is raised to 24, and one over 380 is
    // cut to 380.
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(shown))) + 6;
    m_field->setFixedWidth(std::clamp(textWidth, 24, widestField));
    m_field->setFixedHeight(int(std::ceil(metrics.height())) + 2);
}

void MenuNameRow::paintEvent(QPaintEvent*) {
    const Look current = look();
    if (current == Look::plain) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The field's parent is the holder, a direct child of this row, so its geometry is already in
    // the coordinates painted here. The field's own geometry would be relative to the holder.
    const QRect backing = m_field->parentWidget()->geometry();
    paintBacking(painter, QRectF(backing), Radius::tile,
                 current == Look::editing ? LurelColors::glassFieldFill : LurelColors::glassRowHover);
}

void MenuNameRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Set before the pencil is updated, since showsPencil reads it.
    m_hovering = true;
    m_pencil->setVisible(showsPencil());
    update();
}

void MenuNameRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    m_pencil->setVisible(showsPencil());
    update();
}

MenuDetailHeader::MenuDetailHeader(const Menu& menu, DesktopAppIndex* apps, QWidget* parent)
    : QWidget(parent)
    , m_storedName(menu.name) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::stack);

    auto* iconButton = new MenuIconButton(menu.displayIcon(), apps, this);
    iconButton->setToolTip(L("このメニューのアイコンを変更"));
    iconButton->setAccessibleName(L("このメニューのアイコンを変更"));
    iconButton->setObjectName(QStringLiteral("settings.menuDetail.iconPicker"));
    m_iconButton = iconButton;
    m_iconView = iconButton->view();
    row->addWidget(iconButton, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(Gap::row);
    m_nameRow = new MenuNameRow(this);
    texts->addWidget(m_nameRow);
    m_kind = new QLabel(kindLine(menu), this);
    m_kind->setTextFormat(Qt::PlainText);
    m_kind->setObjectName(QStringLiteral("settings.menuDetail.kind"));
    m_kind->setFont(Typography::font(TextSize::hint));
    m_kind->setContentsMargins(fieldPaddingX, 0, fieldPaddingX, 0);
    setColour(m_kind, withOpacity(LurelColors::textOnLight, 0.45));
    texts->addWidget(m_kind);
    row->addLayout(texts, 1);

    // The text change this causes makes the row fit the field to the name.
    nameField()->setText(menu.name);
    connect(iconButton, &QAbstractButton::clicked, this, &MenuDetailHeader::iconButtonClicked);
    // Return commits without ending the editing, so losing the focus later commits again. If the
    // new name has come back by then, the second commit finds it unchanged and requests nothing.
    connect(nameField(), &QLineEdit::returnPressed, this, &MenuDetailHeader::commitName);
    connect(m_nameRow->field(), &MenuNameField::editingEnded, this, &MenuDetailHeader::commitName);
}

QLineEdit* MenuDetailHeader::nameField() const { return m_nameRow->field(); }

bool MenuDetailHeader::isEditingName() const { return m_nameRow->isEditing(); }

// Trimming comes before both checks, so "  Tools " against a stored "Tools" gives nothing, while
// "Tools 2" is returned.
std::optional<QString> MenuDetailHeader::renamed(const QString& draft, const QString& stored) {
    const QString trimmed = trimWhitespaceAndNewlines(draft);
    if (trimmed.isEmpty() || nfcEquals(trimmed, stored)) {
        return std::nullopt;
    }
    return trimmed;
}

QString MenuDetailHeader::kindLine(const Menu& menu) {
    // Every type other than pie is worded as a list.
    const QString kind = menu.type == MenuType::pie ? L("放射 · ") : L("リスト · ");
    return kind + QString::number(menu.items.size()) + L(" 項目");
}

void MenuDetailHeader::setMenu(const Menu& menu) {
    // Updated even while the typed text is kept, so the next commit is measured against the newest
    // name.
    m_storedName = menu.name;
    // While the name is being edited the typed text stays; afterwards the field follows the store.
    if (!isEditingName() && nameField()->text() != menu.name) {
        // Reached only for a differing text, since setting it again would move the cursor and drop
        // the undo history.
        nameField()->setText(menu.name);
    }
    m_kind->setText(kindLine(menu));
    const LurelIcon icon = menu.displayIcon();
    if (!(m_iconView->icon() == icon)) {
        m_iconView->setIcon(icon);
    }
}

void MenuDetailHeader::commitName() {
    const std::optional<QString> name = renamed(nameField()->text(), m_storedName);
    if (!name) {
        // Also tidies the field after a stored rename: " Tools " typed and stored as "Tools" loses
        // its spaces at the next commit.
        nameField()->setText(m_storedName);
        return;
    }
    // The typed text stays until the stored name comes back in a snapshot.
    emit renameRequested(*name);
}

// Leaves the editing state as it is; without an edit in progress it does nothing, so no rename can
// come from an untouched field.
void MenuDetailHeader::commitIfEditing() {
    if (isEditingName()) {
        commitName();
    }
}

} // namespace tessarune
