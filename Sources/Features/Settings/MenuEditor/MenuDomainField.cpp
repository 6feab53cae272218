/*
 * Builds and runs the widgets with which a menu is tied to a site: the editing card, the card that
 * previews the routing, and the placeholder for an empty detail column. In the editing card,
 * signals of the line edit and the buttons go to the model, and the model's change signal leads to
 * one refresh that copies its state back into the widgets. That refresh fills the texts first,
 * then places the apply button by its measured size, and only then moves focus or speaks to screen
 * readers. The small painted widgets at the top measure and draw with the same fonts, so their
 * size hints agree with what they paint. The two site buttons also carry their own accessibility
 * interface, since their busy state is unknown to Qt.
 */
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"

#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace tessarune {

namespace domainfield {

// Outside text (a domain, a menu name) may be thousands of characters long: what is shown of it in
// one line is cut to the space there is, and no size hint grows with it beyond this.
constexpr int longestLine = 320;

// Rounds up to whole pixels, because widget sizes are integers and a box rounded down would clip
// the symbol: a side of 11.2 gives 12.
int symbolSide(double size) {
    return int(std::ceil(LurelIconRenderer::symbolSide(Typography::font(size))));
}

// One symbol, drawn, taking no input.
class Glyph final : public QWidget {
public:
    Glyph(QString symbol, double size, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_size(size)
        , m_colour(colour) {
        setFixedSize(symbolSide(size), symbolSide(size));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, QRectF(rect()), m_symbol, m_size, m_colour);
    }

private:
    QString m_symbol;
    double m_size;
    QColor m_colour;
};

// Declared ahead because the button's constructor calls it, while its definition needs the
// accessible class below, which in turn needs the complete button class.
void makeSiteButtonsAccessible();

// The two buttons of the read row: a symbol and a text on a rounded backing, the whole of it the hit
// area. While busy, an indeterminate ring turns where the symbol is, and readers hear the button busy
// and unavailable: it keeps the keys (a disabled button hands them on to a control far away) but
// takes no press.
class SiteButton final : public QAbstractButton {
public:
    // Filled by position in braces where the buttons are made, so a change in the order of these
    // fields must be carried over to those calls.
    struct Look {
        QString symbol;
        double symbolSize;
        double spacing;
        QColor content;
        QColor fill;
        QColor stroke; // invalid: none
    };
    static constexpr double paddingX = 10;
    static constexpr double paddingY = 6;
    static constexpr double radius = 7;

    SiteButton(Look look, QWidget* parent)
        : QAbstractButton(parent)
        , m_look(std::move(look)) {
        // Only the Tab key moves focus here; a click leaves it where it was. The field relies on
        // this after a read, when focus on the read button tells it that the button was reached by
        // keyboard.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_spin.setStartValue(0.0);
        // The loop has no visible seam, as 0 and 360 degrees draw the same ring. A count of -1
        // repeats it until it is stopped, one turn each 900 ms.
        m_spin.setEndValue(360.0);
        m_spin.setDuration(900);
        m_spin.setLoopCount(-1);
        connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
        // Done before a screen reader can ask about this button, since the interface made for an
        // object comes from the factories installed by then.
        makeSiteButtonsAccessible();
    }
    // Shared by measuring and painting; a different font in either one would cut texts that fit or
    // leave a gap after them.
    static QFont titleFont() { return Typography::font(TextSize::label, QFont::Medium); }

    // Text and busy state are compared separately, so the field can call this on each model change
    // without restarting the ring or asking for a new layout. Only a new text changes the size,
    // because the ring turns inside the box of the symbol.
    void setContent(const QString& title, bool busy) {
        if (title != text()) {
            setText(title);
            setAccessibleName(title);
            updateGeometry();
        }
        if (busy != m_busy) {
            m_busy = busy;
            busy ? m_spin.start() : m_spin.stop();
            update();
            // The flags in this event say which states changed, not their new values, so both are
            // true when the button stops being busy as well. A reader then asks for the current
            // state, which is why m_busy is set before the event goes out.
            QAccessible::State changed;
            changed.busy = true;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    bool busy() const { return m_busy; }

    QSize sizeHint() const override {
        // A text of 5000 pixels asks for 320, and painting elides the rest. Without the cap, a
        // long domain would push the whole settings column wider.
        const double textWidth = std::min<double>(QFontMetricsF(titleFont()).horizontalAdvance(text()), longestLine);
        return contentSize(textWidth);
    }
    // With no width claimed for the text, a layout may squeeze the button down to its symbol and
    // padding.
    QSize minimumSizeHint() const override { return contentSize(0); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), radius, m_look.fill, m_look.stroke);
        // Faded only when really disabled. A busy button stays enabled and so keeps its full
        // colour.
        const QColor content = isEnabled() ? m_look.content : withOpacity(m_look.content, 0.5);
        const int side = symbolSide(m_look.symbolSize);
        const QRectF mark(paddingX, (height() - side) / 2.0, side, side);
        if (m_busy) {
            painter.setPen(QPen(content, 1.5, Qt::SolidLine, Qt::RoundCap));
            // Drawn inwards by the width of the pen, so that the round stroke stays inside the
            // symbol's box and is not clipped.
            const QRectF ring = mark.adjusted(1.5, 1.5, -1.5, -1.5);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign
            // therefore turns the ring clockwise: at 90 degrees it starts at -1440. The span of
            // 270 degrees leaves a quarter open, without which no movement would show.
            painter.drawArc(ring, int(-m_spin.currentValue().toDouble() * 16), 270 * 16);
        } else {
            paintSymbol(painter, mark, m_look.symbol, m_look.symbolSize, content);
        }
        const QFont font = titleFont();
        painter.setFont(font);
        painter.setPen(content);
        // What is left after symbol, spacing and right padding. With a symbol side of 14 and a
        // spacing of 6, the text starts at 30, and a button 130 wide leaves it 90. At the width of
        // the size hint this is the measured text width.
        const QRectF textRect(mark.right() + m_look.spacing, 0, width() - mark.right() - m_look.spacing - paddingX, height());
        // Cut in the middle, so that both the start of a long domain and the words after it, which
        // say what the button does, stay readable.
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(text(), Qt::ElideMiddle, textRect.width()));
    }

private:
    // The single source for both size hints, which differ only in the text width passed in. The
    // height follows the taller of text and symbol, so neither is clipped.
    QSize contentSize(double textWidth) const {
        const double height = std::max<double>(QFontMetricsF(titleFont()).height(), symbolSide(m_look.symbolSize));
        return {int(std::ceil(paddingX * 2 + symbolSide(m_look.symbolSize) + m_look.spacing + textWidth)),
                int(std::ceil(height + paddingY * 2))};
    }

    Look m_look;
    bool m_busy = false;
    QVariantAnimation m_spin;
};

// A site button as readers meet it: a button that presses, busy and unavailable while it is busy.
class SiteButtonAccessible final : public QAccessibleWidget {
public:
    explicit SiteButtonAccessible(SiteButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    // The cast holds because the constructor accepts nothing but a SiteButton.
    SiteButton* button() const { return static_cast<SiteButton*>(widget()); }

    // Adds the two flags by hand: the widget stays enabled while busy to keep its focus, so the
    // base class would report it as available.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->busy()) {
            state.busy = true;
            state.disabled = true;
        }
        return state;
    }
    // Offers the press only while it would have an effect. doAction checks names against this
    // list, so the condition also guards presses that arrive from a reader.
    QStringList actionNames() const override {
        return button()->isEnabled() && !button()->busy() ? QStringList{pressAction()} : QStringList{};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) {
            return;
        }
        // From the event loop: the press may rebuild the field (and this interface) while the reader's
        // call is still inside it.
        QPointer<SiteButton> target = button();
        // The conditions are checked a second time because the button may have become busy, been
        // disabled or been destroyed between the reader's call and this later turn of the event
        // loop.
        QTimer::singleShot(0, target, [target] {
            if (target && target->isEnabled() && !target->busy()) {
                target->click();
            }
        });
    }
};

// Qt offers objects of all kinds to a factory, and null passes an object on to the next one. The
// object is tested with a cast rather than by the class name given, because SiteButton has no
// Q_OBJECT and its meta-object carries the name of its base class.
QAccessibleInterface* siteButtonFactory(const QString&, QObject* object) {
    auto* button = dynamic_cast<SiteButton*>(object);
    return button != nullptr ? new SiteButtonAccessible(button) : nullptr;
}

void makeSiteButtonsAccessible() {
    // Each button's constructor comes through here, but only the first one installs the factory,
    // which then serves them all.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(siteButtonFactory); });
}

// One line of the routing preview: label, arrow, value, each cut to one line.
class RouteLine final : public QWidget {
public:
    explicit RouteLine(QWidget* parent)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The label and value fonts are used for the size hint, for sharing the width and for
    // painting; all three must agree or texts get cut that would fit.
    static QFont labelFont() { return Typography::font(TextSize::caption, QFont::Medium); }
    static QFont valueFont() { return Typography::font(TextSize::label, QFont::DemiBold); }
    static constexpr double spacing = 8;
    static constexpr double arrowSize = 9;

    // The accessible name keeps both texts whole, so a reader hears what the painted line may have
    // to cut. The size hint depends on the texts, hence the new layout as well as the repaint.
    void setLine(const std::pair<QString, QString>& line) {
        m_label = line.first;
        m_value = line.second;
        setAccessibleName(m_label + QStringLiteral(" → ") + m_value);
        updateGeometry();
        update();
    }
    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }

    QSize sizeHint() const override {
        // Each text may claim at most half of the longest line, 160 pixels, so one long menu name
        // cannot make the hint grow without end.
        const double label = std::min<double>(QFontMetricsF(labelFont()).horizontalAdvance(m_label), longestLine / 2.0);
        const double value = std::min<double>(QFontMetricsF(valueFont()).horizontalAdvance(m_value), longestLine / 2.0);
        return {int(std::ceil(label + value + spacing * 2 + symbolSide(arrowSize))), lineHeight()};
    }
    // No minimum width, since both texts can be elided down to nothing; the height is fixed.
    QSize minimumSizeHint() const override { return {0, lineHeight()}; }

    // How the width is shared when both texts do not fit: each keeps what it needs up to half of
    // what is left after the arrow, and the other takes the rest.
    static std::pair<double, double> widths(double available, double label, double value) {
        // With 200 available and an arrow 10 wide, 200 - 16 - 10 leaves 174, and half is 87. A
        // label of 40 beside a value of 300 gives 40 and 134; 150 beside 60 gives 114 and 60; 200
        // beside 200 gives 87 each. The lower bound of 0 keeps widths from going negative in a
        // very narrow line.
        const double free = std::max(0.0, available - spacing * 2 - symbolSide(arrowSize));
        if (label + value <= free) {
            return {label, value};
        }
        const double half = free / 2;
        // Both texts cannot be within half here, as they would then have fitted together above. So
        // the order of this test and the next does not matter to the result.
        if (label <= half) {
            return {label, free - label};
        }
        if (value <= half) {
            return {free - value, value};
        }
        return {half, half};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF labelMetrics(labelFont());
        const QFontMetricsF valueMetrics(valueFont());
        const auto [labelWidth, valueWidth] =
            widths(width(), labelMetrics.horizontalAdvance(m_label), valueMetrics.horizontalAdvance(m_value));
        painter.setFont(labelFont());
        painter.setPen(withOpacity(LurelColors::textOnLight, 0.6));
        // The extra half pixel when eliding keeps a text that was given exactly its measured width
        // from losing its end to rounding. The value below gets the same leeway.
        painter.drawText(QRectF(0, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         labelMetrics.elidedText(m_label, Qt::ElideRight, labelWidth + 0.5));
        const int side = symbolSide(arrowSize);
        paintSymbol(painter, QRectF(labelWidth + spacing, (height() - side) / 2.0, side, side), QStringLiteral("arrow.right"),
                    arrowSize, withOpacity(LurelColors::textOnLight, 0.35));
        painter.setFont(valueFont());
        painter.setPen(LurelColors::textOnLight);
        // Follows the same sum as the sharing of widths: label, gap, arrow, gap. A change to the
        // spacing in one place has to be made in the other.
        const double valueX = labelWidth + spacing * 2 + side;
        painter.drawText(QRectF(valueX, 0, valueWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         valueMetrics.elidedText(m_value, Qt::ElideRight, valueWidth + 0.5));
    }

private:
    // The tallest of the two fonts and the arrow, so that the height does not depend on the texts
    // and the lines do not jump when these change.
    static int lineHeight() {
        return int(std::ceil(std::max({QFontMetricsF(labelFont()).height(), QFontMetricsF(valueFont()).height(),
                                       double(symbolSide(arrowSize))})));
    }

    QString m_label;
    QString m_value;
};

// QLabel paints its text with the WindowText role. Only that role is replaced, in a copy of the
// label's own palette, so the other roles stay as plainLabel left them.
QLabel* colouredLabel(const QString& text, double size, const QColor& colour, QWidget* parent) {
    QLabel* label = plainLabel(text, size, 1.0, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace domainfield

// MARK: - MenuDomainField

MenuDomainField::MenuDomainField(std::optional<QString> initialDomain, std::optional<QString> appBundleID,
                                 MenuDomainFieldModel::Commit onCommit, MenuDomainFieldModel::Reader reader,
                                 QWidget* parent)
    : QWidget(parent)
    , m_model(new MenuDomainFieldModel(std::move(initialDomain), std::move(appBundleID), std::move(onCommit),
                                       std::move(reader), this)) {
    setObjectName(QStringLiteral("settings.menuDomain"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::card);
    layout->setSpacing(Gap::item);

    auto* header = new QHBoxLayout;
    header->setSpacing(Gap::item);
    header->addWidget(new domainfield::Glyph(QStringLiteral("globe"), 11, withOpacity(LurelColors::textOnLight, 0.5), this));
    QLabel* title = plainLabel(L("このメニューを出すサイト（任意）"), TextSize::caption, 0.55, this, QFont::DemiBold);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    title->setFont(titleFont);
    title->setWordWrap(false);
    header->addWidget(title);
    header->addStretch(1);
    layout->addLayout(header);

    auto* fieldContent = new QWidget(this);
    auto* fieldRow = new QHBoxLayout(fieldContent);
    fieldRow->setContentsMargins(Insets::none);
    fieldRow->setSpacing(Gap::control);
    m_edit = FieldBacking::plainLineEdit(13, false, L("例: ") + QStringLiteral("example.com"));
    // The line edit is created without a parent, so it is given one here, which then owns and
    // deletes it.
    m_edit->setParent(fieldContent);
    m_edit->setObjectName(QStringLiteral("settings.menuDomain.field"));
    m_edit->setAccessibleName(L("このメニューを出すサイト（任意）"));
    m_edit->setText(m_model->text());
    // Setting a text leaves the cursor at its end, which would scroll a long domain so that its
    // beginning is hidden.
    m_edit->setCursorPosition(0);
    fieldRow->addWidget(m_edit, 1);
    m_clear = new GlyphButton(QStringLiteral("xmark.circle.fill"), 12, withOpacity(LurelColors::textOnLight, 0.35),
                              fieldContent);
    m_clear->setObjectName(QStringLiteral("settings.menuDomain.clear"));
    m_clear->setToolTip(L("サイト指定を外す"));
    m_clear->setAccessibleName(L("サイト指定を外す"));
    fieldRow->addWidget(m_clear);
    m_backing = new FieldBacking(fieldContent, 8, QMargins(10, 8, 10, 8), this);
    layout->addWidget(m_backing);
    m_refusal = domainfield::colouredLabel(QString(), 10.5, LurelColors::logError, this);
    m_refusal->setObjectName(QStringLiteral("settings.menuDomain.refusal"));
    layout->addWidget(m_refusal);

    // Kept as a member because the apply button is moved between this row and the one below
    // whenever the available width or its text calls for it.
    auto* readRow = m_readRow = new QHBoxLayout;
    readRow->setSpacing(Gap::control);
    m_read = new domainfield::SiteButton({QStringLiteral("arrow.down.circle"), 11, 6,
                                          withOpacity(LurelColors::textOnLight, 0.72), LurelColors::glassControlFill,
                                          LurelColors::glassFieldStroke},
                                         this);
    m_read->setObjectName(QStringLiteral("settings.menuDomain.read"));
    m_read->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a long read site shrinks the apply button only
    readRow->addWidget(m_read);
    // Starts in the read row; placeApply looks up where the button is and moves it if it does not
    // fit. The invalid last colour means that no outline is drawn.
    m_apply = new domainfield::SiteButton(
        {QStringLiteral("checkmark.circle.fill"), 11, 4, LurelColors::textOnAccent, LurelColors::ringCore, QColor()}, this);
    m_apply->setObjectName(QStringLiteral("settings.menuDomain.apply"));
    readRow->addWidget(m_apply);
    m_failure = domainfield::colouredLabel(L("読めませんでした（ブラウザ未起動 / 許可されず）"), 10.5,
                                           withOpacity(LurelColors::logError, 0.85), this);
    m_failure->setObjectName(QStringLiteral("settings.menuDomain.failure"));
    readRow->addWidget(m_failure, 1);
    readRow->addStretch(0); // the failure line, when shown, takes the width first
    layout->addLayout(readRow);
    m_applyRow = new QHBoxLayout;
    // The stretch comes last in the row, and the button is later inserted before it, which keeps
    // the button at the left edge at its own width.
    m_applyRow->addStretch(1);
    layout->addLayout(m_applyRow);

    // Three cases, from narrow to wide: the model can read this browser, the desktop can read
    // sites but not from this browser, or it cannot read them at all. The second question is asked
    // without a browser, which is what tells the last two apart.
    QLabel* explanation = plainLabel(
        m_model->readsSites()
            ? L("このサイトを開いている時、Tessa Rune はこのメニューを優先で開きます。空ならサイト条件なし。\n"
                "サイトはデスクトップのアクセシビリティ機能で読みます。サイトを入れるか「サイトを読む」を押すと"
                "アクセシビリティを有効にします（以後も有効のままです）。"
                "有効にする前から起動している Chromium 系ブラウザは、起動し直すまでブラウザのメニューが開きます。")
        : BrowserDomainReader::readsSites()
            ? L("このブラウザの開いているサイトは読めません（読めるのは Firefox と Chromium 系ブラウザです）。"
                "サイトを入れておけますが、このメニューがサイトに合わせて自動で開くことはありません。")
            : L("このデスクトップではブラウザの開いているサイトを読めません。サイトを入れておけますが、"
                "このメニューがサイトに合わせて自動で開くことはありません。"),
        TextSize::rowSubtitle, 0.45, this);
    explanation->setObjectName(QStringLiteral("settings.menuDomain.explanation"));
    layout->addWidget(explanation);
    m_restartNotice = plainLabel(L("アクセシビリティを有効にしました。すでに起動している Chromium 系ブラウザは、"
                                   "起動し直すとサイトを読めるようになります。"),
                                 TextSize::rowSubtitle, 0.7, this);
    m_restartNotice->setObjectName(QStringLiteral("settings.menuDomain.restartNotice"));
    layout->addWidget(m_restartNotice);

    // textEdited reports only what the user types, not setText. The refresh can therefore write
    // the model's text into the edit without it coming back as an edit to be committed.
    connect(m_edit, &QLineEdit::textEdited, m_model, &MenuDomainFieldModel::setText);
    // Return sends this signal and then editingFinished. The commit has cleared the model's edited
    // mark by then, so the second signal does nothing, and one press stores or refuses the text
    // once.
    connect(m_edit, &QLineEdit::returnPressed, m_model, &MenuDomainFieldModel::commit);
    // Tab, a click elsewhere, another window or the window closing: the typed site is kept.
    connect(m_edit, &QLineEdit::editingFinished, m_model, &MenuDomainFieldModel::commitEdit);
    connect(m_clear, &QAbstractButton::clicked, m_model, &MenuDomainFieldModel::clear);
    connect(m_read, &QAbstractButton::clicked, m_model, &MenuDomainFieldModel::readCurrentSite);
    connect(m_apply, &QAbstractButton::clicked, m_model, &MenuDomainFieldModel::applyDetected);
    // On a refusal the model emits changed before refused. The refresh thus withdraws the previous
    // reason before the new one is announced.
    connect(m_model, &MenuDomainFieldModel::changed, this, &MenuDomainField::refresh);
    connect(m_model, &MenuDomainFieldModel::refused, this, &MenuDomainField::tellRefusal);
    // Sets the first visibility and texts. It touches nearly all the widgets and so has to come
    // after they are created.
    refresh();
}

MenuDomainField::~MenuDomainField() = default;

void MenuDomainField::refresh() {
    // While the user types, both texts are already equal and the edit is left alone. Writing it
    // anyway would move the cursor to the end and drop the undo history on each keystroke.
    if (m_edit->text() != m_model->text()) {
        m_edit->setText(m_model->text());
    }
    m_clear->setVisible(m_model->showsClear());
    const std::optional<MenuDomainFieldModel::Refusal> refusal = m_model->refusal();
    const QString why = refusal ? MenuDomainFieldModel::refusalText(*refusal) : QString();
    m_backing->setError(refusal.has_value());
    m_refusal->setText(why);
    m_refusal->setVisible(refusal.has_value());
    // A reader coming back to the field hears why it was refused, as its description; once the
    // refusal ends, neither the reason nor the notification that told it stays.
    if (const QString told = m_edit->accessibleDescription(); told != why) {
        A11y::withdraw(this, told);
        m_edit->setAccessibleDescription(why);
    }
    const bool reading = m_model->reading();
    m_read->setContent(reading ? L("読み取り中…") : L("いま開いてるサイトを読む"), reading);
    // While a read runs the button keeps the keys (a disabled one hands them on to a control far
    // away); the model takes no second press meanwhile.
    m_read->setEnabled(m_model->canRead() || reading);
    m_read->setVisible(m_model->readsSites());
    const auto state = m_model->readState();
    m_apply->setVisible(state == MenuDomainFieldModel::ReadState::found);
    // A new read resets the detected site; the button then keeps its old text, but it is hidden.
    // For a found example.com it reads "example.com に設定".
    if (const auto& detected = m_model->detected()) {
        m_apply->setContent(*detected + L(" に設定"), false);
    }
    m_failure->setVisible(state == MenuDomainFieldModel::ReadState::failed);
    m_restartNotice->setVisible(m_model->showsRestartNotice());
    // Runs after the apply button has its new text, because its size hint decides in which row it
    // goes.
    placeApply();
    // The new state is stored before the call and the old one handed over, so a refresh set off
    // while telling sees no change and does not tell twice. It stands last because focus can only
    // go to an apply button that is already shown and labelled.
    if (state != m_shownState) {
        tellReadResult(std::exchange(m_shownState, state));
    }
}

// A read that ended is heard once, as it shows: the keys that pressed the read button go on to the
// site's apply button, which readers hear with its text; otherwise the site or the failure is told.
void MenuDomainField::tellReadResult(MenuDomainFieldModel::ReadState was) {
    // Only the end of a read is told. The start is heard through the busy state of the read
    // button, and a result that merely goes away again is not news.
    if (was != MenuDomainFieldModel::ReadState::reading) {
        return;
    }
    if (m_shownState == MenuDomainFieldModel::ReadState::found) {
        // Focus on the read button means that it was reached by keyboard, since a click does not
        // give it focus. After a click, or when the user has moved on during the read, focus stays
        // put and the result is only spoken.
        if (m_read->hasFocus()) {
            m_apply->setFocus(Qt::OtherFocusReason);
        } else {
            A11y::announce(this, m_apply->text());
        }
    } else if (m_shownState == MenuDomainFieldModel::ReadState::failed) {
        A11y::announce(this, m_failure->text());
    }
}

// Each refused commit is heard, so that Return pressed again on the same text is answered too.
void MenuDomainField::tellRefusal() {
    if (const std::optional<MenuDomainFieldModel::Refusal> refusal = m_model->refusal()) {
        A11y::announce(this, MenuDomainFieldModel::refusalText(*refusal));
    }
}

void MenuDomainField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeApply();
}

// Beside the read button while its whole text fits there; else on a line of its own under it, where
// the site it offers is read in full.
void MenuDomainField::placeApply() {
    // Measured from size hints, not from current positions, so the answer does not flip because
    // the button has moved. With a room of 368 and a spacing of 8, a read button of 180 and an
    // apply button of 170 need 358 and share the row; at 190 they need 378 and the apply button
    // goes below.
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    const bool beside = m_read->sizeHint().width() + m_readRow->spacing() + m_apply->sizeHint().width() <= room;
    const bool isBeside = m_readRow->indexOf(m_apply) >= 0;
    // This runs on each resize and each model change; without the early return, each of them would
    // take the button out of its row and set off a new layout.
    if (beside == isBeside) {
        return;
    }
    if (beside) {
        m_applyRow->removeWidget(m_apply);
        // Index 1 is the place between the read button and the failure line, where the button was
        // first added.
        m_readRow->insertWidget(1, m_apply);
    } else {
        m_readRow->removeWidget(m_apply);
        // In front of the stretch, so the button stays at the left.
        m_applyRow->insertWidget(0, m_apply);
    }
}

void MenuDomainField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::section, LurelColors::darkSurface);
}

// MARK: - MenuSiteRoutingPreview

MenuSiteRoutingPreview::MenuSiteRoutingPreview(const DomainRouting::Preview& preview, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings.menuDomain.preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::compactField);
    layout->setSpacing(Gap::caption);
    m_siteLine = new domainfield::RouteLine(this);
    m_siteLine->setObjectName(QStringLiteral("settings.menuDomain.preview.site"));
    layout->addWidget(m_siteLine);
    m_otherwiseLine = new domainfield::RouteLine(this);
    m_otherwiseLine->setObjectName(QStringLiteral("settings.menuDomain.preview.otherwise"));
    layout->addWidget(m_otherwiseLine);

    m_warning = new QWidget(this);
    m_warning->setObjectName(QStringLiteral("settings.menuDomain.preview.conflict"));
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(Insets::none);
    warningRow->setSpacing(Gap::caption);
    const QColor red = withOpacity(LurelColors::systemRed, 0.85);
    // Aligned to the top, so the sign stays beside the first line when the warning runs over
    // several.
    warningRow->addWidget(new domainfield::Glyph(QStringLiteral("exclamationmark.triangle.fill"), 9.5, red, m_warning), 0,
                          Qt::AlignTop);
    QLabel* warningText = domainfield::colouredLabel(
        L("同じサイトが複数のメニューに設定されています。先頭の1つだけが開きます。"), 10, red, m_warning);
    warningRow->addWidget(warningText, 1);
    layout->addWidget(m_warning);
    // Asked without a browser, so the note speaks about the desktop as a whole, unlike the
    // explanation in the editing card.
    if (!BrowserDomainReader::readsSites()) {
        QLabel* manual = plainLabel(L("この環境ではサイトを読めないため、サイトのメニューは自動では選ばれません。"), TextSize::hint,
                                    0.5, this);
        manual->setObjectName(QStringLiteral("settings.menuDomain.preview.manual"));
        layout->addWidget(manual);
    } else {
        QLabel* reach = plainLabel(L("サイトで選ばれるのは Firefox と Chromium 系ブラウザの時です。ほかのブラウザと、"
                                     "アクセシビリティを有効にする前から起動している Chromium 系ブラウザでは、"
                                     "ブラウザのメニューが開きます。"),
                                   TextSize::hint, 0.5, this);
        reach->setObjectName(QStringLiteral("settings.menuDomain.preview.reach"));
        layout->addWidget(reach);
    }
    // Fills the lines and sets whether the warning shows, so it has to follow their creation.
    setPreview(preview);
}

MenuSiteRoutingPreview::~MenuSiteRoutingPreview() = default;

std::optional<DomainRouting::Preview> MenuSiteRoutingPreview::previewFor(const MenusController& menus, const Menu& menu) {
    // An unset domain and an empty one count the same: the menu is not tied to a site, and there
    // is nothing to preview.
    if (!menu.urlDomain || menu.urlDomain->isEmpty()) {
        return std::nullopt;
    }
    // Stays unset when no profile has the menu's profile ID; the preview is then still worked out,
    // without a default menu.
    std::optional<QUuid> defaultMenuID;
    const auto& profiles = menus.profiles();
    const auto owner =
        std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id() == menu.profileID; });
    if (owner != profiles.end()) {
        defaultMenuID = owner->defaultMenuID;
    }
    return DomainRouting::preview(*menu.urlDomain, menus.menusFor(menu.profileID), defaultMenuID);
}

std::pair<QString, QString> MenuSiteRoutingPreview::siteLine(const DomainRouting::Preview& preview) {
    // For the domain example.com and a menu called Work this gives "example.com" and "「Work」が開く".
    // Without a menu name the value falls back to a general phrase.
    return {preview.domain, preview.siteMenuName ? QStringLiteral("「") + *preview.siteMenuName + L("」が開く")
                                                 : L("このメニューが開く")};
}

std::pair<QString, QString> MenuSiteRoutingPreview::otherwiseLine(const DomainRouting::Preview& preview) {
    return {L("それ以外"), preview.otherwiseMenuName
                              ? QStringLiteral("「") + *preview.otherwiseMenuName + L("」が開く")
                              : L("通常のメニューが開く")};
}

void MenuSiteRoutingPreview::setPreview(const DomainRouting::Preview& preview) {
    m_preview = preview;
    // The header holds both lines as plain QWidget pointers, because RouteLine exists only in this
    // source file. The casts hold as long as the constructor creates both as RouteLine.
    static_cast<domainfield::RouteLine*>(m_siteLine)->setLine(siteLine(preview));
    static_cast<domainfield::RouteLine*>(m_otherwiseLine)->setLine(otherwiseLine(preview));
    m_warning->setVisible(preview.conflict);
}

void MenuSiteRoutingPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassControlFill);
}

// MARK: - MenuDetailEmpty

MenuDetailEmpty::MenuDetailEmpty(bool hasProfile, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings.menuDetail.empty"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(Gap::stack);
    // Equal stretches above and below keep the symbol and the hint together in the vertical
    // middle.
    layout->addStretch(1);
    layout->addWidget(
        new domainfield::Glyph(QStringLiteral("square.dashed"), 26, withOpacity(LurelColors::textOnLight, 0.3), this), 0,
                      Qt::AlignHCenter);
    QLabel* text = plainLabel(hint(hasProfile), TextSize::field, 0.45, this);
    text->setAlignment(Qt::AlignHCenter);
    text->setObjectName(QStringLiteral("settings.menuDetail.empty.hint"));
    layout->addWidget(text);
    layout->addStretch(1);
}

// Without a profile there is nothing to add a menu to, so the hint then states just that instead
// of inviting the user to add one.
QString MenuDetailEmpty::hint(bool hasProfile) {
    return hasProfile ? L("メニューを追加すると\nここにアクションが並びます") : L("プロファイルがありません");
}

} // namespace tessarune
