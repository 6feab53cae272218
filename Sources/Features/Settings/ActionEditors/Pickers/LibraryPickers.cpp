#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"

#include "DesignSystem/Components/Divider.hpp"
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
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace tessarune {

namespace LibrarySummary {

QString pickerSymbol(const Action& action) {
    return ActionKinds::symbol(action.kind());
}

QString pickerValueText(const Action& action) {
    return std::visit(
        Overloaded{
            [](const Action::Keystroke& p) { return p.combo.displayString(); },
            [](const Action::Text& p) { return p.text; },
            [](const Action::UrlOpen& p) {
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
                return p.spec.name + QStringLiteral(" — ") + OperationNames::displayName(p.spec.op);
            },
            [](const Action::RunShortcut& p) { return p.name; },
            [](const Action::WifiConnect& p) { return p.ssid; },
            [](const Action::OpenShortcutFolder& p) { return p.folder; },
        },
        action.payload());
}

bool pickerValueIsMono(const Action& action) {
    const Action::Kind kind = action.kind();
    return kind == Action::Kind::keystroke || kind == Action::Kind::urlOpen || kind == Action::Kind::appLaunch;
}

bool isHotkeyKind(const TriggerKind& kind) {
    return kind.isHotkey();
}

} // namespace LibrarySummary

namespace {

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
        setText(title);
        setAccessibleName(title);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Typography::font(TextSize::rowTitle, QFont::Medium));
        return QSize(200, int(std::ceil(metrics.height() + 16)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool hovering = underMouse();
        paintBacking(painter, QRectF(rect()), Radius::md, hovering ? LurelColors::glassRowHover : LurelColors::glassFieldFill,
                     LurelColors::glassFieldStroke);
        const double midY = height() / 2.0;
        paintSymbol(painter, QRectF(11, midY - 7, 14, 14), m_symbol, 11, ink(0.65));
        const QFont font = Typography::font(TextSize::rowTitle, QFont::Medium);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(ink(0.72));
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

void paintPanel(QWidget& panel) {
    QPainter painter(&panel);
    painter.fillRect(panel.rect(), LurelColors::darkElevated);
}

} // namespace

SavedPickList::SavedPickList(int maximumListHeight, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_maximumHeight(maximumListHeight) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SavedPickList::setRows(std::vector<SavedPickRowContent> rows) {
    m_rows = std::move(rows);
    m_hovered = -1;
    setFixedHeight(std::min(contentHeight(), m_maximumHeight));
    updateScrollRange();
    viewport()->update();
}

int SavedPickList::contentHeight() const {
    const int count = int(m_rows.size());
    return count == 0 ? 0 : count * rowHeight + (count - 1) * rowSpacing;
}

QSize SavedPickList::sizeHint() const { return QSize(280, std::min(contentHeight(), m_maximumHeight)); }

void SavedPickList::updateScrollRange() {
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight + rowSpacing);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void SavedPickList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

QRect SavedPickList::rowRect(int row) const {
    const int top = row * (rowHeight + rowSpacing) - verticalScrollBar()->value();
    return QRect(listInset, top, viewport()->width() - 2 * listInset, rowHeight);
}

int SavedPickList::rowAt(const QPoint& position) const {
    const int y = position.y() + verticalScrollBar()->value();
    const int row = y / (rowHeight + rowSpacing);
    if (row < 0 || row >= int(m_rows.size()) || !rowRect(row).contains(position)) {
        return -1;
    }
    return row;
}

void SavedPickList::setHovered(int row) {
    if (row != m_hovered) {
        m_hovered = row;
        viewport()->update();
    }
}

void SavedPickList::mouseMoveEvent(QMouseEvent* event) { setHovered(rowAt(event->position().toPoint())); }

void SavedPickList::leaveEvent(QEvent* event) {
    setHovered(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void SavedPickList::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0) {
        emit rowClicked(row);
    }
}

void SavedPickList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = withEmojiFallback(Typography::font(TextSize::rowTitle, QFont::Medium));
    const QFontMetricsF nameMetrics(nameFont);
    const int first = std::max(0, verticalScrollBar()->value() / (rowHeight + rowSpacing));
    for (int row = first; row < int(m_rows.size()); ++row) {
        const QRect frame = rowRect(row);
        if (frame.top() > viewport()->height()) {
            break;
        }
        const SavedPickRowContent& content = m_rows[size_t(row)];
        if (row == m_hovered) {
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
        QFont valueFont;
        if (!content.value.isEmpty()) {
            valueFont = withEmojiFallback(Typography::font(
                11, QFont::Normal, content.valueIsMono ? Typography::Design::monospaced : Typography::Design::standard));
            const QFontMetricsF valueMetrics(valueFont);
            const double nameWanted = nameMetrics.horizontalAdvance(content.name);
            const double space = right - x - 6;
            valueWidth = std::min(valueMetrics.horizontalAdvance(content.value), std::max(space - nameWanted, space / 2));
            painter.setFont(valueFont);
            painter.setPen(ink(0.70));
            painter.drawText(QPointF(right - valueWidth, midY + (valueMetrics.ascent() - valueMetrics.descent()) / 2),
                             valueMetrics.elidedText(content.value, Qt::ElideMiddle, valueWidth));
        }
        const double nameWidth = std::max(0.0, right - x - (valueWidth > 0 ? valueWidth + 6 : 6));
        painter.setFont(nameFont);
        painter.setPen(LurelColors::textOnLight);
        painter.drawText(QPointF(x, midY + (nameMetrics.ascent() - nameMetrics.descent()) / 2),
                         nameMetrics.elidedText(content.name, Qt::ElideRight, nameWidth));
    }
}

SavedPickRowContent TriggerLibraryPicker::rowOf(const SavedTrigger& trigger) {
    return {LibrarySummary::isHotkeyKind(trigger.kind()) ? QStringLiteral("keyboard") : QStringLiteral("cursorarrow.click"),
            trigger.name(), trigger.kind().displayLabel(), true};
}

TriggerLibraryPicker::TriggerLibraryPicker(std::vector<SavedTrigger> savedTriggers,
                                           std::function<void(const SavedTrigger&)> onPickSaved,
                                           std::function<void()> onRecordNew, QWidget* parent)
    : QWidget(parent)
    , m_onPickSaved(std::move(onPickSaved)) {
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    layout->addWidget(header(L("このメニューの開き方", "trigger library: header"), this));
    m_hint = hintLabel(L("下の「新しいトリガーを録る」で、ショートカットやマウスボタンをこのメニューに割り当てます。",
                         "trigger library: empty"),
                       10, this);
    layout->addWidget(m_hint);
    m_list = new SavedPickList(220, this);
    layout->addWidget(m_list);
    m_listGap = new QWidget(this);
    constexpr int listGap = 6;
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

void TriggerLibraryPicker::setSavedTriggers(std::vector<SavedTrigger> savedTriggers) {
    m_triggers = std::move(savedTriggers);
    std::vector<SavedPickRowContent> rows;
    rows.reserve(m_triggers.size());
    for (const SavedTrigger& trigger : m_triggers) {
        rows.push_back(rowOf(trigger));
    }
    m_list->setRows(std::move(rows));
    const bool empty = m_triggers.empty();
    m_hint->setVisible(empty);
    m_list->setVisible(!empty);
    m_listGap->setVisible(!empty);
}

void TriggerLibraryPicker::paintEvent(QPaintEvent*) { paintPanel(*this); }

SavedPickRowContent ActionLibraryPicker::rowOf(const SavedAction& action) {
    return {LibrarySummary::pickerSymbol(action.value()), action.name(), LibrarySummary::pickerValueText(action.value()),
            LibrarySummary::pickerValueIsMono(action.value())};
}

ActionLibraryPicker::ActionLibraryPicker(std::vector<SavedAction> savedActions,
                                         std::function<void(const SavedAction&)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_onPick(std::move(onPick)) {
    setFixedWidth(panelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::none);
    layout->addWidget(header(L("ライブラリから追加", "action library: header"), this));
    // Named as its header, so that the popover that holds it (the focus with nothing to pick) is too.
    setAccessibleName(L("ライブラリから追加", "action library: header"));
    m_hint = hintLabel(L("ライブラリに保存したアクションはまだありません。ショートカット / テキスト / URL / アプリ起動などを貯められます。",
                         "action library: empty"),
                       12, this);
    layout->addWidget(m_hint);
    m_list = new SavedPickList(240, this);
    layout->addWidget(m_list);
    m_listGap = new QWidget(this);
    constexpr int listGap = 8;
    m_listGap->setFixedHeight(listGap);
    layout->addWidget(m_listGap);
    connect(m_list, &SavedPickList::rowClicked, this, [this](int row) {
        if (row < int(m_actions.size()) && m_onPick) {
            const SavedAction picked = m_actions[size_t(row)];
            m_onPick(picked);
        }
    });
    setSavedActions(std::move(savedActions));
}

void ActionLibraryPicker::setSavedActions(std::vector<SavedAction> savedActions) {
    m_actions = std::move(savedActions);
    std::vector<SavedPickRowContent> rows;
    rows.reserve(m_actions.size());
    for (const SavedAction& action : m_actions) {
        rows.push_back(rowOf(action));
    }
    m_list->setRows(std::move(rows));
    const bool empty = m_actions.empty();
    setAccessibleDescription(empty ? static_cast<QLabel*>(m_hint)->text() : QString());
    m_hint->setVisible(empty);
    m_list->setVisible(!empty);
    m_listGap->setVisible(!empty);
}

void ActionLibraryPicker::paintEvent(QPaintEvent*) { paintPanel(*this); }

} // namespace tessarune
