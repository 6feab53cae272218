#include "Features/Settings/Library/EditorScaffold.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

constexpr int sheetSideInset = 22;

// The editors' single-line input: borderless text on the control plate, with the focus ring inside the
// plate while it has the keyboard.
class LibraryTextField final : public QLineEdit {
public:
    LibraryTextField(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
        setPlaceholderText(placeholder);
        setFont(Typography::font(TextSize::sectionTitle));
        setFrame(false);
        // QLineEdit keeps 2 points of its own beside the text and 1 above and below it.
        setTextMargins(8, 7, 8, 7);
        QPalette colours = palette();
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, LurelColors::textOnLight);
        setPalette(colours);
        FocusRing::setDrawnByControl(this);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            LibrarySheet::paintControlBackground(painter, QRectF(rect()));
            if (hasFocus()) {
                paintFocusRing(painter, QRectF(rect()), LibrarySheet::controlRadius);
            }
        }
        QLineEdit::paintEvent(event);
    }
};

// The sheet's footer buttons: the label on a rounded fill that darkens while pressed, no border. Save
// is the primary one; a disabled button is drawn at 0.45 opacity. They take the focus from the keyboard
// only, and then show the focus ring.
class LibraryButton final : public QAbstractButton {
public:
    enum class Style { primary, secondary };

    LibraryButton(Style style, const QString& title, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), m_style(style) {
        setText(title);
        setFont(Typography::font(TextSize::rowTitle, style == Style::primary ? QFont::DemiBold : QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setDrawnByControl(this);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const double inset = m_style == Style::primary ? 16 : 14;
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
        paintBacking(painter, QRectF(rect()), LibrarySheet::controlRadius, fill);
        if (hasFocus()) {
            paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), LibrarySheet::controlRadius - 2,
                           primary ? withOpacity(LurelColors::textOnAccent, 0.85) : QColor());
        }
        painter.setFont(font());
        painter.setPen(primary ? LurelColors::textOnAccent : LibrarySheet::ink(0.75));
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

QColor LibrarySheet::ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}

QLineEdit* LibrarySheet::lineField(const QString& placeholder, QWidget* parent) {
    return new LibraryTextField(placeholder, parent);
}

void LibrarySheet::paintControlBackground(QPainter& painter, const QRectF& frame, const QColor& fill) {
    paintBacking(painter, frame, LibrarySheet::controlRadius, fill.isValid() ? fill : LurelColors::glassFieldFill,
                 LurelColors::glassFieldStroke);
}

EditorScaffold::EditorScaffold(const QString& title, QWidget* parent)
    : QDialog(parent), m_title(plainLabel(title, TextSize::headerTitle, 1.0, this, QFont::DemiBold)), m_fields(new QVBoxLayout) {
    setWindowModality(Qt::WindowModal);
    QPalette colours = LightPalette::make();
    colours.setColor(QPalette::Window, LurelColors::darkElevated);
    setPalette(colours);
    setAutoFillBackground(true);
    setWindowTitle(title);
    constexpr int sheetWidth = 380;
    setFixedWidth(sheetWidth);
    setMinimumHeight(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(sheetSideInset, 20, sheetSideInset, 14);
    heading->addWidget(m_title);
    layout->addLayout(heading);
    m_fields->setContentsMargins(sheetSideInset, 0, sheetSideInset, 0);
    m_fields->setSpacing(Gap::block);
    layout->addLayout(m_fields);
    layout->addSpacing(18);
    layout->addStretch(1);
    auto* band = new FooterBand(this);
    band->setObjectName(QStringLiteral("library.editor.footer"));
    auto* footer = new QHBoxLayout(band);
    footer->setContentsMargins(sheetSideInset, 16, sheetSideInset, 16);
    footer->setSpacing(Gap::stack);
    footer->addStretch(1);
    m_cancel = new LibraryButton(LibraryButton::Style::secondary, L("キャンセル"), [this] { reject(); }, band);
    m_save = new LibraryButton(LibraryButton::Style::primary, L("保存"), [this] { emit saveRequested(); }, band);
    m_save->setEnabled(false);
    footer->addWidget(m_cancel);
    footer->addWidget(m_save);
    layout->addWidget(band);
}

QString EditorScaffold::title() const {
    return m_title->text();
}

void EditorScaffold::addField(const QString& label, QWidget* control) {
    auto* box = new QVBoxLayout;
    box->setSpacing(Gap::item);
    QLabel* caption = plainLabel(label, TextSize::caption, 0.55, this, QFont::DemiBold);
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
    QWidget* focused = focusWidget();
    if (focused != nullptr && focused != m_cancel && focused != m_save) {
        return;
    }
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this; widget = widget->nextInFocusChain()) {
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
        const int content = std::max(minimumHeight(), hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height());
        if (content != m_contentHeight) {
            m_contentHeight = content;
            resize(width(), content);
        }
    }
    return handled;
}

void EditorScaffold::keyPressEvent(QKeyEvent* event) {
    // Return saves nothing and Escape throws nothing away: both stop here, not at the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tessarune
