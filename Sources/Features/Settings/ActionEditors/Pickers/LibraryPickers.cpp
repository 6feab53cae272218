/*
 * Builds the two panels that offer saved triggers and saved actions, and the scrolling list both
 * of them show. A panel turns its saved entries into drawn rows and spoken texts at matching
 * positions and hands both to the list, whose model holds them and whose delegate paints them. A
 * click or a picking key comes back as a bare row number, which the panel looks up in its own
 * vector before it calls the host's callback. The panel's vector and the list's rows must
 * therefore be replaced together, in the same order, as setSavedTriggers and setSavedActions do.
 */
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"

#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Overloaded.hpp"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace tessarune {

namespace LibrarySummary {

QString pickerSymbol(const Action& action) {
    return ActionKinds::symbol(action.kind());
}

// The visitor needs a lambda for every payload type: a payload added to Action without one here
// does not compile. Kinds with nothing to sum up return an empty string, which paintRow and
// spokenEntry both leave out.
QString pickerValueText(const Action& action) {
    return std::visit(
        Overloaded{
            [](const Action::Keystroke& p) { return p.combo.displayString(); },
            [](const Action::Text& p) { return p.text; },
            [](const Action::UrlOpen& p) {
                // Only the host is shown when there is one. A text without a scheme, such as
                // notes/today, parses as a path alone, so its host is empty and the text is shown
                // whole.
                const QString host = QUrl(p.url).host();
                return host.isEmpty() ? p.url : host;
            },
            [](const Action::AppLaunch& p) { return p.bundleID; },
            [](const Action::OpenMenu&) { return QString(); },
            [](const Action::WindowManagement& p) { return toText(p.op); },
            [](const Action::SystemAction& p) { return toText(p.op); },
            [](const Action::Macro& p) { return QString::number(p.steps.size()) + L(" ステップ"); },
            [](const Action::OpenRing&) { return QString(); },
            [](const Action::DeviceControl& p) {
                // This is the operation's display name already, so ActionLibraryPicker::spokenOf
                // replaces the value only for window and system operations.
                return p.spec.name + QStringLiteral(" — ") + OperationNames::displayName(p.spec.op);
            },
            [](const Action::RunShortcut& p) { return p.name; },
            [](const Action::WifiConnect& p) { return p.ssid; },
            [](const Action::OpenShortcutFolder& p) { return p.folder; },
        },
        action.payload());
}

// A kind not named here, also one added later, gets the standard design.
bool pickerValueIsMono(const Action& action) {
    const Action::Kind kind = action.kind();
    return kind == Action::Kind::keystroke || kind == Action::Kind::urlOpen || kind == Action::Kind::appLaunch;
}

bool isHotkeyKind(const TriggerKind& kind) {
    return kind.isHotkey();
}

QString spokenEntry(const QString& name, const QString& kind, const QString& value) {
    QString text = name + QStringLiteral("、") + kind;
    if (!value.isEmpty()) {
        text += QStringLiteral("、") + value;
    }
    return text;
}

} // namespace LibrarySummary

namespace {

// Shared by rowRect and the divider above the footer, so that the rows and the divider keep the
// same side margins.
constexpr int listInset = 10;

QColor ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}

QLabel* header(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, TextSize::rowTitle, 1.0, parent, QFont::DemiBold);
    label->setWordWrap(false);
    label->setContentsMargins(Insets::listHeading);
    return label;
}

// The side margins are the header's, so both texts line up. The gap below is part of the label and
// goes away with it when the hint is hidden.
QLabel* hintLabel(const QString& text, int bottom, QWidget* parent) {
    QLabel* label = plainLabel(text, TextSize::caption, 0.5, parent);
    label->setContentsMargins(Insets::listHeading.left(), 0, Insets::listHeading.right(), bottom);
    return label;
}

// The footer button of the trigger panel: a symbol and a title on a field-like backing.
class PickerFooterButton final : public QAbstractButton {
public:
    PickerFooterButton(QString symbol, const QString& title, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol)) {
        // The base class keeps the title and paintEvent draws it from text(), so only the symbol
        // needs a field.
        setText(title);
        setAccessibleName(title);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Must be the font paintEvent draws with, since the height is one line of it plus 8 above
        // and 8 below, rounded up: a line of 17.2 gives 34. The width is only a wish, as the size
        // policy expands.
        const QFontMetricsF metrics(Typography::font(TextSize::rowTitle, QFont::Medium));
        return QSize(200, int(std::ceil(metrics.height() + 16)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The hover state is read at paint time and stored nowhere, which is why enterEvent and
        // leaveEvent each ask for a repaint.
        const bool hovering = underMouse();
        paintBacking(painter, QRectF(rect()), Radius::md, hovering ? LurelColors::glassRowHover : LurelColors::glassFieldFill,
                     LurelColors::glassFieldStroke);
        const double midY = height() / 2.0;
        paintSymbol(painter, QRectF(11, midY - 7, 14, 14), m_symbol, 11, ink(0.65));
        const QFont font = Typography::font(TextSize::rowTitle, QFont::Medium);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(ink(0.72));
        // drawText takes the baseline, and this offset centres the line on midY. With a height of
        // 34, an ascent of 12 and a descent of 4, the baseline is 17 + 4 = 21 and the text spans 9
        // to 25. The x is the symbol's left edge, its width and a gap of 8.
        painter.drawText(QPointF(11 + 14 + 8, midY + (metrics.ascent() - metrics.descent()) / 2), text());
    }
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    QString m_symbol;
};

// The list clears its own background, so this fill is what shows behind and between the rows.
void paintPanel(QWidget& panel) {
    QPainter painter(&panel);
    painter.fillRect(panel.rect(), LurelColors::darkElevated);
}

} // namespace

// Holds the rows and what a reader hears of them, matched by position. The delegate takes the full
// content straight from `rows`, while data() answers only with texts, so a new drawn field needs
// no role here.
class SavedPickModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    std::vector<SavedPickRowContent> rows;
    QStringList spoken;

    // A reset, not a row-by-row change: the view forgets its current index and scroll state, so
    // SavedPickList::setRows has to place the cursor again afterwards.
    void replace(std::vector<SavedPickRowContent> next, const QStringList& nextSpoken) {
        beginResetModel();
        rows = std::move(next);
        spoken = nextSpoken;
        endResetModel();
    }
    // The list is flat, so a valid parent, which would be a row, has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(rows.size())) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return rows[size_t(index.row())].name;
        case Qt::AccessibleTextRole:
            // The spoken list may be shorter than the rows, as setRows lets it be left out; a row
            // without its own text is then read by its name.
            return index.row() < spoken.size() ? spoken[index.row()] : rows[size_t(index.row())].name;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // A row must be enabled for the view to report clicks on it. Selectable has no visible
        // effect here, as the view's selection mode is NoSelection.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }
};

namespace {

// One row and the spacing below it, 36 + 4 = 40. The delegate's size hint, the scroll step and the
// list's height all count in this unit and must agree, or the list would end at the wrong place.
constexpr int rowPitch = SavedPickList::rowHeight + SavedPickList::rowSpacing;

// Draws from both ends inwards: the symbol tile at the left, then the value against the right
// edge, and last the name in what is left. The value has to be measured before the name's width is
// known.
void paintRow(QPainter& painter, const QRect& frame, const SavedPickRowContent& content, bool lit) {
    const QFont nameFont = withEmojiFallback(Typography::font(TextSize::rowTitle, QFont::Medium));
    const QFontMetricsF nameMetrics(nameFont);
    if (lit) {
        paintBacking(painter, QRectF(frame), Radius::row, LurelColors::glassRowHover);
    }
    const double midY = frame.center().y() + 0.5;
    double x = frame.left() + 9;
    const QRectF tile(x, midY - 11, 22, 22);
    paintBacking(painter, tile, Radius::tile, LurelColors::glassControlFill);
    paintSymbol(painter, tile, content.symbol, 10.5, ink(0.62));
    x += 22 + 10;
    const double right = frame.right() - 9;

    // The value keeps up to half the row; the name takes the rest, at least 6 pt apart.
    double valueWidth = 0;
    if (!content.value.isEmpty()) {
        const QFont valueFont = withEmojiFallback(Typography::font(
            11, QFont::Normal, content.valueIsMono ? Typography::Design::monospaced : Typography::Design::standard));
        const QFontMetricsF valueMetrics(valueFont);
        const double nameWanted = nameMetrics.horizontalAdvance(content.name);
        const double space = right - x - 6;
        // With a space of 200, a name that wants 60 leaves the value up to 140, while a name that
        // wants 150 leaves it 100, the half it can count on, and is itself cut to 100. A value
        // shorter than its limit takes only its own width.
        valueWidth = std::min(valueMetrics.horizontalAdvance(content.value), std::max(space - nameWanted, space / 2));
        painter.setFont(valueFont);
        painter.setPen(ink(0.70));
        // The text starts valueWidth before the right edge, so it ends there. Eliding in the
        // middle keeps both the start and the end of a long value readable.
        painter.drawText(QPointF(right - valueWidth, midY + (valueMetrics.ascent() - valueMetrics.descent()) / 2),
                         valueMetrics.elidedText(content.value, Qt::ElideMiddle, valueWidth));
    }
    // Without a value the name still stops 6 short of the edge. The floor of zero covers a row too
    // narrow for its tile and value.
    const double nameWidth = std::max(0.0, right - x - (valueWidth > 0 ? valueWidth + 6 : 6));
    painter.setFont(nameFont);
    painter.setPen(LurelColors::textOnLight);
    painter.drawText(QPointF(x, midY + (nameMetrics.ascent() - nameMetrics.descent()) / 2),
                     nameMetrics.elidedText(content.name, Qt::ElideRight, nameWidth));
}

class SavedPickDelegate final : public QStyledItemDelegate {
public:
    // Plain references are enough because the model and this delegate are both children of the
    // view and do not outlive it.
    SavedPickDelegate(const SavedPickModel& model, SavedPickList& view)
        : QStyledItemDelegate(&view)
        , m_model(model)
        , m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() >= int(m_model.rows.size())) {
            return;
        }
        // The view paints its rows with one painter, so the font, pen and render hint set for this
        // row must not leak into the next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The keyboard's cursor row looks as the pointer's row does.
        const bool cursor = option.state.testFlag(QStyle::State_HasFocus) && m_view.hasFocus();
        // The row is painted in rowRect, not in option.rect: the item spans the viewport's width
        // and 40 in height, while the visible row is inset at both sides and 36 high.
        paintRow(*painter, m_view.rowRect(index.row()), m_model.rows[size_t(index.row())],
                 option.state.testFlag(QStyle::State_MouseOver) || cursor);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowPitch};
    }

private:
    const SavedPickModel& m_model;
    const SavedPickList& m_view;
};

} // namespace

SavedPickList::SavedPickList(int maximumListHeight, QWidget* parent)
    : QListView(parent)
    , m_model(new SavedPickModel(this))
    , m_maximumHeight(maximumListHeight) {
    setModel(m_model);
    setItemDelegate(new SavedPickDelegate(*m_model, *this));
    // Lets the view measure one row for all of them, which holds because the delegate gives each
    // the same height.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    // Nothing stays selected: a pick is only reported, and the lit row comes from the pointer and
    // the current index.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling is per pixel, so the step is in pixels too, and one step moves by one whole row.
    verticalScrollBar()->setSingleStep(rowPitch);
    // Without tracking, the view would emit `entered` only while a button is held, and the cursor
    // would not follow the pointer.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
    // The viewport paints its Base colour, which would cover the panel's own fill, so it is made
    // transparent.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The keyboard's cursor follows the pointer, so one row is lit.
    connect(this, &QListView::entered, this, [this](const QModelIndex& index) { setCurrentIndex(index); });
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { emit rowClicked(index.row()); });
}

SavedPickList::~SavedPickList() = default;

// Takes the height from the new rows: with a maximum of 220, three rows give 120, and six would
// need 240, so the list stays at 220 and scrolls. The new content must be in the model before the
// height is taken.
void SavedPickList::setRows(std::vector<SavedPickRowContent> rows, const QStringList& spoken) {
    m_model->replace(std::move(rows), spoken);
    // Each row is followed by its spacing, the last one too: the panel's gap below is that much less.
    setFixedHeight(std::min(m_model->rowCount() * rowPitch, m_maximumHeight));
    // The reset left no current row, so the arrow keys would have no place to start from. An empty
    // list has no row to give.
    if (m_model->rowCount() > 0) {
        setCurrentIndex(m_model->index(0));
    }
}

// Refers to the model's own vector, whose content the next setRows replaces; copy it to keep it
// longer.
const std::vector<SavedPickRowContent>& SavedPickList::rows() const {
    return m_model->rows;
}

// The same height that setRows fixes; change both together.
QSize SavedPickList::sizeHint() const {
    return QSize(280, std::min(m_model->rowCount() * rowPitch, m_maximumHeight));
}

// A row out of range gives an empty rectangle. The top moves with the scroll position, and the
// width follows the viewport, so a visible scroll bar narrows the row: a viewport of 320 gives x
// 10 and width 300.
QRect SavedPickList::rowRect(int row) const {
    if (row < 0 || row >= m_model->rowCount()) {
        return {};
    }
    const QRect item = visualRect(m_model->index(row));
    return QRect(listInset, item.top(), viewport()->width() - 2 * listInset, rowHeight);
}

void SavedPickList::keyPressEvent(QKeyEvent* event) {
    // The keys of every list of choices; every saved entry can be picked.
    if (!DropdownOptionList::answerKey(*this, *event, [](int) { return true; }, [this](int row) { emit rowClicked(row); })) {
        QListView::keyPressEvent(event);
    }
}

// There are just two spoken kinds: whatever is not a hotkey is read as a mouse trigger, and rowOf
// chooses its symbol by the same test.
QString TriggerLibraryPicker::spokenOf(const SavedTrigger& trigger) {
    return LibrarySummary::spokenEntry(trigger.name(),
                                       LibrarySummary::isHotkeyKind(trigger.kind()) ? L("キーボード") : L("マウス"),
                                       trigger.kind().displayLabel());
}

SavedPickRowContent TriggerLibraryPicker::rowOf(const SavedTrigger& trigger) {
    return {LibrarySummary::isHotkeyKind(trigger.kind()) ? QStringLiteral("keyboard") : QStringLiteral("cursorarrow.click"),
            trigger.name(), trigger.kind().displayLabel(), true};
}

// The hint, the list and the gap below it must all exist before the closing call to
// setSavedTriggers, which fills the list and shows or hides each of them.
TriggerLibraryPicker::TriggerLibraryPicker(std::vector<SavedTrigger> savedTriggers,
                                           std::function<void(const SavedTrigger&)> onPickSaved,
                                           std::function<void()> onRecordNew, QWidget* parent)
    : QWidget(parent)
    , m_onPickSaved(std::move(onPickSaved)) {
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    QLabel* title = header(L("このメニューの開き方", "trigger library: header"), this);
    layout->addWidget(title);
    setAccessibleName(title->text()); // and so the popover that holds it
    m_hint = hintLabel(L("下の「新しいトリガーを録る」で、ショートカットやマウスボタンをこのメニューに割り当てます。",
                         "trigger library: empty"),
                       10, this);
    layout->addWidget(m_hint);
    // At most 220 high, which is five rows and half of the sixth, so a longer list shows a cut
    // row.
    m_list = new SavedPickList(220, this);
    m_list->setAccessibleName(title->text());
    layout->addWidget(m_list);
    m_listGap = new QWidget(this);
    constexpr int listGap = 6 - SavedPickList::rowSpacing; // the last row's spacing is the rest
    m_listGap->setFixedHeight(listGap);
    layout->addWidget(m_listGap);
    auto* divider = makeDivider(Qt::Horizontal, this); // between the list and the footer
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(listInset, 0, listInset, 0);
    dividerRow->addWidget(divider);
    layout->addLayout(dividerRow);
    auto* footer = new PickerFooterButton(QStringLiteral("dot.radiowaves.left.and.right"),
                                          L("新しいトリガーを録る", "trigger library: record new"), this);
    m_footer = footer;
    // The callback lives only in this connection, not in a field, and goes with the button. An
    // empty function makes the click do nothing.
    connect(footer, &QAbstractButton::clicked, this, [onRecordNew = std::move(onRecordNew)] {
        if (onRecordNew) {
            onRecordNew();
        }
    });
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(Insets::summary);
    footerRow->addWidget(footer);
    layout->addLayout(footerRow);
    connect(m_list, &SavedPickList::rowClicked, this, [this](int row) {
        if (row < int(m_triggers.size()) && m_onPickSaved) {
            const SavedTrigger picked = m_triggers[size_t(row)]; // the callback may replace the list
            m_onPickSaved(picked);
        }
    });
    setSavedTriggers(std::move(savedTriggers));
}

// Rows and spoken texts are built in one loop over the stored vector, so position i means the same
// trigger in all three. A row number from the list relies on that.
void TriggerLibraryPicker::setSavedTriggers(std::vector<SavedTrigger> savedTriggers) {
    m_triggers = std::move(savedTriggers);
    std::vector<SavedPickRowContent> rows;
    QStringList spoken;
    rows.reserve(m_triggers.size());
    for (const SavedTrigger& trigger : m_triggers) {
        rows.push_back(rowOf(trigger));
        spoken << spokenOf(trigger);
    }
    m_list->setRows(std::move(rows), spoken);
    const bool empty = m_triggers.empty();
    // Either the hint or the list is shown, not both, and the gap goes with the list, so that an
    // empty panel keeps no stray space.
    m_hint->setVisible(empty);
    m_list->setVisible(!empty);
    m_listGap->setVisible(!empty);
}

void TriggerLibraryPicker::paintEvent(QPaintEvent*) { paintPanel(*this); }

QString ActionLibraryPicker::spokenOf(const SavedAction& action) {
    // A reader hears an operation by the name the editors give it, not the identifier the row shows.
    const Action& value = action.value();
    QString shown = LibrarySummary::pickerValueText(value);
    // `as` gives a pointer that is null for another payload, so at most one branch replaces the
    // text; other kinds are read as the row shows them.
    if (const auto* window = value.as<Action::WindowManagement>()) {
        shown = OperationNames::displayName(window->op);
    } else if (const auto* system = value.as<Action::SystemAction>()) {
        shown = OperationNames::displayName(system->op);
    }
    return LibrarySummary::spokenEntry(action.name(), ActionKinds::libraryLabel(value.kind()), shown);
}

SavedPickRowContent ActionLibraryPicker::rowOf(const SavedAction& action) {
    return {LibrarySummary::pickerSymbol(action.value()), action.name(), LibrarySummary::pickerValueText(action.value()),
            LibrarySummary::pickerValueIsMono(action.value())};
}

// `m_spoken` is still unset when the closing setSavedActions runs, so the first texts come from
// spokenOf until the host calls setSpokenText.
ActionLibraryPicker::ActionLibraryPicker(std::vector<SavedAction> savedActions,
                                         std::function<void(const SavedAction&)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_onPick(std::move(onPick)) {
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    QLabel* title = header(L("ライブラリから追加", "action library: header"), this);
    layout->addWidget(title);
    // Named as its header, so that the popover that holds it (the focus with nothing to pick) is too.
    setAccessibleName(title->text());
    m_hint = hintLabel(L("ライブラリに保存したアクションはまだありません。ショートカット / テキスト / URL / アプリ起動などを貯められます。",
                         "action library: empty"),
                       12, this);
    layout->addWidget(m_hint);
    // At most 240 high, which is exactly six rows; the seventh makes it scroll.
    m_list = new SavedPickList(240, this);
    m_list->setAccessibleName(title->text());
    layout->addWidget(m_list);
    m_listGap = new QWidget(this);
    constexpr int listGap = 8 - SavedPickList::rowSpacing; // the last row's spacing is the rest
    m_listGap->setFixedHeight(listGap);
    layout->addWidget(m_listGap);
    connect(m_list, &SavedPickList::rowClicked, this, [this](int row) {
        if (row < int(m_actions.size()) && m_onPick) {
            // A copy, because a callback that calls setSavedActions replaces the vector, and a
            // reference into it would then dangle.
            const SavedAction picked = m_actions[size_t(row)];
            m_onPick(picked);
        }
    });
    setSavedActions(std::move(savedActions));
}

void ActionLibraryPicker::setSavedActions(std::vector<SavedAction> savedActions) {
    m_actions = std::move(savedActions);
    std::vector<SavedPickRowContent> rows;
    QStringList spoken;
    rows.reserve(m_actions.size());
    for (const SavedAction& action : m_actions) {
        rows.push_back(rowOf(action));
        spoken << (m_spoken ? m_spoken(action) : spokenOf(action));
    }
    m_list->setRows(std::move(rows), spoken);
    const bool empty = m_actions.empty();
    // The cast needs `m_hint` to be the QLabel that hintLabel made, although the field is a plain
    // QWidget. The hint becomes the panel's description while there is nothing to pick, and an
    // empty text clears it once there are rows.
    setAccessibleDescription(empty ? static_cast<QLabel*>(m_hint)->text() : QString());
    m_hint->setVisible(empty);
    m_list->setVisible(!empty);
    m_listGap->setVisible(!empty);
}

// Rebuilds the rows so that the new function applies at once to those already shown. The vector is
// moved out into the parameter and back into the field, so no entry is copied. As with any new set
// of rows, the cursor returns to the first.
void ActionLibraryPicker::setSpokenText(std::function<QString(const SavedAction&)> spoken) {
    m_spoken = std::move(spoken);
    setSavedActions(std::move(m_actions));
}

void ActionLibraryPicker::paintEvent(QPaintEvent*) { paintPanel(*this); }

} // namespace tessarune
