/*
 * Builds the dialog that collects a new menu and keeps its controls in step with the name text,
 * the chosen form and the state of the trigger. Text edits, the clear button and setStep() end in
 * refresh(), which derives the trigger step from m_recordingTrigger and m_recordedKind and has
 * showStep() swap in one of three pages. Recording creates a recorder on demand; once it reports a
 * trigger, the kind is stored, the summary page comes and the recorder is dropped. The two form
 * cards only report clicks, and setType() decides which is checked. create() reads the same state
 * and emits it.
 */
#include "Features/Settings/ProfileEditor/MenuCreateSheet.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/FilledPanel.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SheetButton.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/Components/SymbolTile.hpp"
#include "DesignSystem/FocusChain.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/MenuEditor/TriggerRow.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tessarune {

namespace {

using LurelColors::textOnLight;

// One of the two form cards: glyph, title and subtitle; the selected one is tinted and edged.
class TypeCard final : public QAbstractButton {
public:
    TypeCard(QString glyph, const QString& title, QString subtitle, QWidget* parent)
        : QAbstractButton(parent)
        , m_glyph(std::move(glyph))
        , m_subtitle(std::move(subtitle)) {
        // The title is kept as the button's own text, which paintEvent() reads back with text();
        // only the glyph and the subtitle need members.
        setText(title);
        // One of the two forms: a radio button to a screen reader; the sheet sets which is checked.
        ClickChoice::make(this, ClickChoice::Kind::radio);
        setAccessibleName(title);
        setAccessibleDescription(m_subtitle);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the card but a mouse click does not focus it, so picking a form with the
        // mouse leaves the caret in the name field.
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setDrawnByControl(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Adds up the same steps that paintEvent() walks down, so the two must change together: glyph
    // 21.6, gap 7, title, gap 7, subtitle, and 11 of padding above and below. With a title 16 high
    // and a subtitle 13 high that is 86.6, rounded up to 87 so that the last line is not cut.
    QSize sizeHint() const override {
        const double height = 18 * 1.2 + 7 + QFontMetricsF(Typography::font(TextSize::sectionTitle, QFont::DemiBold)).height() + 7 +
                              QFontMetricsF(Typography::font(TextSize::rowSubtitle)).height() + 22;
        return {150, int(std::ceil(height))};
    }

protected:
    // QAbstractButton would toggle a checkable button on a click. With this empty, a click on the
    // card already chosen leaves it checked, while clicked() still fires and reaches setType().
    void nextCheckState() override {} // the sheet decides
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const QRectF frame(rect());
        paintBacking(painter, frame, Radius::card, selected ? LurelColors::glassSelectionFill : LurelColors::glassControlFill,
                     selected ? LurelColors::ringLimeEdge : QColor(), 1.5);
        if (hasFocus()) {
            paintFocusRing(painter, frame.adjusted(2, 2, -2, -2), 7);
        }
        // y is the top of the next element and moves on by that element's height plus 7. The glyph
        // starts at 11, so the title starts at 11 + 21.6 + 7 = 39.6.
        double y = 11;
        const double glyphSide = 18 * 1.2;
        paintSymbol(painter, QRectF(12, y, glyphSide, glyphSide), m_glyph, 18,
                    selected ? textOnLight : withOpacity(textOnLight, 0.55));
        y += glyphSide + 7;
        const QFont titleFont = Typography::font(TextSize::sectionTitle, QFont::DemiBold);
        const QFontMetricsF titleMetrics(titleFont);
        painter.setFont(titleFont);
        painter.setPen(textOnLight);
        painter.drawText(QRectF(12, y, frame.width() - 24, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        y += titleMetrics.height() + 7;
        const QFont subFont = Typography::font(TextSize::rowSubtitle);
        painter.setFont(subFont);
        painter.setPen(withOpacity(textOnLight, 0.5));
        painter.drawText(QRectF(12, y, frame.width() - 24, QFontMetricsF(subFont).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
    }

private:
    QString m_glyph;
    QString m_subtitle;
};

// "ショートカット / マウスボタンを録る": a field-like button as wide as the form.
class RecordButton final : public QAbstractButton {
public:
    explicit RecordButton(QWidget* parent)
        : QAbstractButton(parent) {
        setText(L("ショートカット / マウスボタンを録る", "new menu: record trigger"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // As the button takes no focus from a mouse click, a recording started with the mouse from
        // the name field leaves the focus there; showStep() moves the focus only if it was inside
        // the step.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(A11y::settings::menuCreateTrigger);
    }
    QSize sizeHint() const override {
        // The 16 is 8 above and 8 below the text, which is centred vertically over the full height
        // when painted.
        return {200, int(std::ceil(QFontMetricsF(Typography::font(TextSize::field, QFont::Medium)).height() + 16))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
        paintSymbol(painter, QRectF(11, 0, 14, height()), QStringLiteral("dot.radiowaves.left.and.right"), 11,
                    withOpacity(textOnLight, 0.6));
        painter.setFont(Typography::font(TextSize::field, QFont::Medium));
        painter.setPen(withOpacity(textOnLight, 0.72));
        // The text starts at 32: 11 of margin, 14 for the symbol and 7 between them. Another 11
        // stays free at the right, so a button 200 wide leaves the text 157.
        painter.drawText(QRectF(11 + 14 + 7, 0, width() - 32 - 11, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
};

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, TextSize::caption, 0.55, parent, QFont::DemiBold);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    label->setFont(font);
    return label;
}

// Appends one labelled block to the form and returns its layout, to which the caller adds the
// control. The block's own spacing holds label and control together, while the form's spacing
// separates the blocks.
QVBoxLayout* section(QVBoxLayout* form, QWidget* label) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(Gap::item);
    layout->addWidget(label);
    form->addLayout(layout);
    return layout;
}

} // namespace

QString MenuCreateSheet::trimmedName(const QString& name) { return trimBlanks(name); }

// Builds the form from top to bottom, then the footer. The pages, the cards and the create button
// have no initial value in the class, so setType() and refresh() may run only once all of them
// exist, at the end.
MenuCreateSheet::MenuCreateSheet(KeyRecordingHub& recording, QWidget* parent)
    : SheetDialog(L("メニューを追加", "new menu: title"), sheetWidth, 16, parent)
    , m_recording(recording) {
    setObjectName(A11y::settings::menuCreateSheet);

    auto* formHost = new QWidget(this);
    formHost->setFixedWidth(sheetWidth);
    auto* form = new QVBoxLayout(formHost);
    form->setContentsMargins(Insets::sheetBody);
    form->setSpacing(Gap::section);

    QVBoxLayout* nameSection = section(form, sectionLabel(L("名前", "new menu: name"), formHost));
    m_name = new QLineEdit(formHost);
    m_name->setObjectName(A11y::settings::menuCreateName);
    m_name->setAccessibleName(L("名前", "new menu: name"));
    m_name->setPlaceholderText(L("例: ウィンドウ整理", "new menu: name placeholder"));
    m_name->setFont(withEmojiFallback(Typography::font(TextSize::sectionTitle)));
    m_name->setTextMargins(10, 8, 10, 8);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px; color: %3; }")
                              .arg(LurelColors::glassFieldFill.name(), LurelColors::glassFieldStroke.name(),
                                   textOnLight.name()));
    // Each edit runs the full refresh(), not just the check of the create button; showStep()
    // therefore has to leave the focus alone while the user types.
    connect(m_name, &QLineEdit::textChanged, this, &MenuCreateSheet::refresh);
    connect(m_name, &QLineEdit::returnPressed, this, &MenuCreateSheet::create);
    nameSection->addWidget(m_name);

    QVBoxLayout* typeSection = section(form, sectionLabel(L("形", "new menu: form"), formHost));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(Gap::stack);
    m_cards[0] = new TypeCard(QStringLiteral("circle.grid.cross"), QStringLiteral("Lurel"),
                              L("放射状・最大 12"), formHost);
    m_cards[1] = new TypeCard(QStringLiteral("list.bullet"), L("リスト"), L("縦並び・無制限"),
                              formHost);
    m_cards[0]->setObjectName(QStringLiteral("settings.menuCreate.type.pie"));
    m_cards[1]->setObjectName(QStringLiteral("settings.menuCreate.type.list"));
    // The card's index, its form and its object name have to agree here, in setType() and in
    // typeCard(): 0 is the ring, 1 the list.
    connect(m_cards[0], &QAbstractButton::clicked, this, [this] { setType(MenuType::pie); });
    connect(m_cards[1], &QAbstractButton::clicked, this, [this] { setType(MenuType::list); });
    cards->addWidget(m_cards[0]);
    cards->addWidget(m_cards[1]);
    typeSection->addLayout(cards);

    auto* triggerCaption = new QWidget(formHost);
    auto* captionRow = new QHBoxLayout(triggerCaption);
    captionRow->setContentsMargins(Insets::none);
    captionRow->setSpacing(Gap::item);
    captionRow->addWidget(sectionLabel(L("開き方", "new menu: trigger"), triggerCaption));
    captionRow->addWidget(plainLabel(L("任意", "new menu: optional"), TextSize::footnote, 0.4, triggerCaption, QFont::Medium));
    captionRow->addStretch(1);
    QVBoxLayout* triggerSection = section(form, triggerCaption);
    // Holds the three pages of the trigger step, one above the other in a single layout. Being
    // their common ancestor, it is also what showStep() uses to tell whether the focus is inside
    // the step.
    m_step = new QWidget(formHost);
    auto* stepLayout = new QVBoxLayout(m_step);
    stepLayout->setContentsMargins(Insets::none);
    // Ties the step's minimum size to what the layout needs. Hidden pages take no room in a
    // layout, so this minimum follows the page on show.
    stepLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_record = new RecordButton(m_step);
    connect(m_record, &QAbstractButton::clicked, this, [this] { setStep(true); });
    stepLayout->addWidget(m_record);
    // An empty frame until setStep(true) puts a recorder into it; the frame stays for the life of
    // the sheet, while recorders come and go.
    m_recorderHost = new QWidget(m_step);
    auto* recorderLayout = new QVBoxLayout(m_recorderHost);
    recorderLayout->setContentsMargins(Insets::none);
    stepLayout->addWidget(m_recorderHost);
    m_summary = new FilledPanel(m_step);
    auto* summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(Insets::summary);
    summary->setSpacing(Gap::control);
    m_summaryIcon = new SymbolTile(11, withOpacity(textOnLight, 0.55), m_summary);
    summary->addWidget(m_summaryIcon);
    m_summaryLabel = plainLabel(QString(), TextSize::rowTitle, 1.0, m_summary, QFont::Medium);
    m_summaryLabel->setFont(Typography::font(TextSize::rowTitle, QFont::Medium, Typography::Design::monospaced));
    m_summaryLabel->setObjectName(QStringLiteral("settings.menuCreate.triggerLabel"));
    summary->addWidget(m_summaryLabel, 1);
    summary->addSpacing(6);
    m_redo = new SheetButton(L("やり直す", "new menu: record again"), SheetButton::Style::link, m_summary);
    m_redo->setObjectName(QStringLiteral("settings.menuCreate.redo"));
    // The old trigger is dropped before the new recording starts and is not kept for a return:
    // until the recorder reports another one, recordedKind() is empty.
    connect(m_redo, &QAbstractButton::clicked, this, [this] {
        m_recordedKind.reset();
        setStep(true);
    });
    summary->addWidget(m_redo);
    m_clear = new GlyphButton(QStringLiteral("xmark.circle.fill"), 12, withOpacity(textOnLight, 0.32), m_summary);
    m_clear->setToolTip(L("開き方を外す", "new menu: clear trigger"));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_clear->setObjectName(QStringLiteral("settings.menuCreate.clear"));
    // The clear button belongs to the summary, which shows only when no recording runs. Emptying
    // the kind is thus enough for triggerStep() to answer none, and refresh() brings the record
    // button back.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_recordedKind.reset();
        refresh();
    });
    summary->addWidget(m_clear);
    stepLayout->addWidget(m_summary);
    triggerSection->addWidget(m_step);
    column()->addWidget(formHost);

    const FooterButtons footer = addFooter(20, L("キャンセル", "new menu: cancel"), L("作成", "new menu: create"));
    m_cancel = footer.cancel;
    m_cancel->setObjectName(QStringLiteral("settings.menuCreate.cancel"));
    m_create = footer.confirm;
    m_create->setObjectName(A11y::settings::menuCreateConfirm);
    connect(m_create, &QAbstractButton::clicked, this, &MenuCreateSheet::create);

    // m_type already starts as the ring, but neither card is checked until this call.
    setType(MenuType::pie);
    refresh();
    m_name->setFocus(); // typing starts with the name
}

MenuCreateSheet::~MenuCreateSheet() = default;

// Judges the trimmed name, the same text that create() emits, so a name of nothing but spaces does
// not count.
bool MenuCreateSheet::canCreate() const { return !trimmedName(m_name->text()).isEmpty(); }

// The step is derived and not stored. The recording flag is asked first, so it wins over a kind
// that is still held.
MenuCreateSheet::TriggerStep MenuCreateSheet::triggerStep() const {
    if (m_recordingTrigger) {
        return TriggerStep::recording;
    }
    return m_recordedKind ? TriggerStep::recorded : TriggerStep::none;
}

QAbstractButton* MenuCreateSheet::typeCard(MenuType type) const { return m_cards[type == MenuType::pie ? 0 : 1]; }

// Reached from the create button and from Return in the name field. Return does not pass through
// the button, so its disabled state does not stop an empty name; the check here does.
void MenuCreateSheet::create() {
    if (!canCreate()) {
        return;
    }
    // A trigger being recorded anew is not one yet.
    emit created(trimmedName(m_name->text()), m_type, m_recordingTrigger ? std::nullopt : m_recordedKind);
}

// Sets both cards on every call, as they do not uncheck each other: choosing the list while the
// ring is checked clears card 0 and checks card 1.
void MenuCreateSheet::setType(MenuType type) {
    m_type = type;
    m_cards[0]->setChecked(type == MenuType::pie);
    m_cards[1]->setChecked(type == MenuType::list);
}

// Enters or leaves the recording. The flag is set first because refresh() reads it, and a new
// recorder is made before refresh() so that showStep() can give it the focus. A call that asks for
// the state already in force only refreshes.
void MenuCreateSheet::setStep(bool recording) {
    m_recordingTrigger = recording;
    if (recording && m_recorder == nullptr) {
        // A fresh recorder at rest each time the step starts recording.
        m_recorder = new TriggerRecorderView(m_recording, m_recorderHost);
        m_recorderHost->layout()->addWidget(m_recorder);
        FocusChain::placeAfter(m_record, m_recorder); // reached where it is drawn, not after the footer
        // The kind is stored before the step ends, so that the refresh() inside setStep(false)
        // finds a recorded trigger and shows the summary, not the record button.
        connect(m_recorder, &TriggerRecorderView::recorded, this, [this](const TriggerKind& kind) {
            m_recordedKind = kind;
            setStep(false);
        });
    } else if (!recording && m_recorder != nullptr) {
        // The member is cleared before refresh(), so recorder() is already null when the summary
        // comes; the local pointer keeps the old recorder reachable for the two calls after it.
        TriggerRecorderView* leaving = std::exchange(m_recorder, nullptr);
        refresh(); // the next page takes the focus before the recorder goes
        leaving->hide(); // stops it listening
        // This runs inside the recorder's own recorded signal, so deleting it at once would
        // destroy an object whose code is still on the call stack. deleteLater() waits for the
        // event loop.
        leaving->deleteLater();
        return;
    }
    refresh();
}

// Brings the create button and the trigger step in line with the state. It can be called at any
// time after construction and as often as needed.
void MenuCreateSheet::refresh() {
    m_create->setEnabled(canCreate());
    switch (triggerStep()) {
    case TriggerStep::none:
        showStep(m_record);
        break;
    case TriggerStep::recording:
        showStep(m_recorderHost);
        break;
    case TriggerStep::recorded:
        // triggerStep() answers recorded only when m_recordedKind holds a value, which is what
        // permits the dereference here.
        m_summaryIcon->setSymbol(TriggerRow::kindSymbol(*m_recordedKind));
        m_summaryLabel->setText(m_recordedKind->displayLabel());
        showStep(m_summary);
        break;
    }
}

void MenuCreateSheet::showStep(QWidget* page) {
    // A page that goes with the focus in it hands it to the page that comes, not to the next control
    // of the sheet: the keyboard stays on the trigger until the user moves on. The sheet's own focus
    // widget is asked, as the sheet is inactive while the recorder holds the keyboard grab.
    QWidget* focused = focusWidget();
    const bool stepHadFocus = focused != nullptr && (focused == m_step || m_step->isAncestorOf(focused));
    // Without this return, a refresh while the focus is on the clear button would pull it over to
    // the redo button, the summary's landing place.
    if (stepHadFocus && page->isVisible()) {
        return; // the page stays; so does the focus
    }
    // One page at a time; the sheet's height follows it. The new page shows first, so the focus of
    // the one leaving has somewhere to go.
    page->setVisible(true);
    // Each page names the control that takes over the focus: the record button itself, redo in the
    // summary, or the recorder's face when there is a recorder.
    QWidget* landing = nullptr;
    if (page == m_record) {
        landing = m_record;
    } else if (page == m_summary) {
        landing = m_redo;
    } else if (m_recorder != nullptr) {
        landing = m_recorder->face();
    }
    // With the caret in the name field stepHadFocus is false, so the refresh after each typed
    // letter changes no focus.
    if (stepHadFocus && landing != nullptr) {
        landing->setFocus(Qt::OtherFocusReason);
    }
    // The cast gives the list one element type, as m_record is a QAbstractButton pointer and the
    // other two are QWidget pointers.
    for (QWidget* each : {static_cast<QWidget*>(m_record), m_recorderHost, m_summary}) {
        if (each != page) {
            each->setVisible(false);
        }
    }
}

} // namespace tessarune
