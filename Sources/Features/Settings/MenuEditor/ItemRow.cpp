#include "Features/Settings/MenuEditor/ItemRow.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/RowFill.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/UuidText.hpp"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarune {

namespace {

// Built once: a drag repaints rows at every move.
const QFont& itemNumberFont() {
    static const QFont font = Typography::font(TextSize::hint, QFont::DemiBold, Typography::Design::monospaced);
    return font;
}
const QFont& itemTitleFont() {
    static const QFont font = withEmojiFallback(Typography::font(TextSize::rowTitle, QFont::Medium));
    return font;
}
const QFont& itemSubtitleFont() {
    static const QFont font = withEmojiFallback(Typography::font(TextSize::hint));
    return font;
}
const QFont& itemIconFont() {
    static const QFont font = Typography::font(TextSize::sectionTitle);
    return font;
}

// A row never shows more than this many characters; longer texts are cut before eliding, so a
// huge stored title costs no more than a long one.
constexpr qsizetype shownTextLimit = 400;

// `keepEnd`: a text elided in the middle keeps its beginning and its end.
QString oneLine(QString text, bool keepEnd = false) {
    if (text.size() > shownTextLimit) {
        text = keepEnd ? text.left(shownTextLimit / 2) + text.right(shownTextLimit / 2) : text.left(shownTextLimit);
    }
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

// The row's identifier carries the order itself, also outside the range the kit's helper takes.
QString rowIdentifier(int64_t order) {
    if (order >= std::numeric_limits<int>::min() && order <= std::numeric_limits<int>::max()) {
        return A11y::settings::menuListRow(int(order));
    }
    return A11y::settings::menuList + QStringLiteral(".row.") + QString::number(order);
}

const MotionCurve hoverCurve{TimedCurve::easeOut(0.12)};
const MotionCurve selectionCurve{SpringCurve{0.28, 0.82}};

// No fill is the other colour made clear, so a fade keeps its hue.
QColor orClear(const QColor& colour, const QColor& other) {
    if (colour.isValid()) {
        return colour;
    }
    QColor clear = other.isValid() ? other : QColor(Qt::transparent);
    clear.setAlphaF(0);
    return clear;
}

} // namespace

QString ItemRow::subtitle(const std::optional<QString>& submenuName, const Action& action, DesktopAppIndex& apps) {
    if (submenuName) {
        return L("メニュー: ") + *submenuName;
    }
    return ActionDescription::subtitle(action, apps);
}

QColor ItemRow::fill(bool isSelected, bool hovering) { return rowFill(isSelected, hovering); }

namespace {

// What assistive tools see of a row: a button, pressed like a click, that is selected while its item is.
class ItemRowAccessible final : public QAccessibleWidget {
public:
    explicit ItemRowAccessible(ItemRow* row)
        : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->state().isSelected;
        return state;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            row()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    ItemRow* row() const { return static_cast<ItemRow*>(widget()); }
};

QAccessibleInterface* itemRowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tessarune::ItemRow") && object && object->isWidgetType()) {
        return new ItemRowAccessible(static_cast<ItemRow*>(object));
    }
    return nullptr;
}

} // namespace

ItemRow::ItemRow(State state, const LurelIconRenderer& icons, QWidget* parent)
    : HoverButton(parent)
    , m_state(std::move(state))
    , m_icons(icons) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(itemRowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setFocusPolicy(Qt::NoFocus); // the list holds the focus
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);
    m_fillFrom = m_fillTo = fill(m_state.isSelected, false);
    setState(m_state);
}

ItemRow::~ItemRow() = default;

QColor ItemRow::shownFill() const {
    const QColor from = orClear(m_fillFrom, m_fillTo);
    const QColor to = orClear(m_fillTo, m_fillFrom);
    const double t = std::clamp(m_fillProgress, 0.0, 1.0); // a spring's overshoot stays within the colours
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

void ItemRow::moveFill(const MotionCurve& curve) {
    const QColor target = fill(m_state.isSelected, hovering());
    const QColor shown = shownFill();
    m_fillMotion.reset();
    m_fillTo = target;
    if (m_reduceMotion || !isVisible()) {
        m_fillFrom = target;
        m_fillProgress = 1;
        update();
        return;
    }
    m_fillFrom = shown;
    m_fillProgress = 0;
    m_fillMotion = std::make_unique<MotionAnimation>(curve);
    m_fillMotion->setStartValue(0.0);
    m_fillMotion->setEndValue(1.0);
    connect(m_fillMotion.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fillProgress = value.toDouble();
        update();
    });
    m_fillMotion->startAfter(0);
}

void ItemRow::setState(State state) {
    const bool selectionChanged = state.isSelected != m_state.isSelected;
    m_state = std::move(state);
    m_elidedWidth = -1; // the texts may have changed
    if (selectionChanged) {
        moveFill(selectionCurve);
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    setObjectName(rowIdentifier(m_state.item.order));
    if (m_delete != nullptr) {
        m_delete->setObjectName(QStringLiteral("settings.menuList.delete.") + uuidText(m_state.item.id()));
        m_delete->setColour(deleteColour());
    }
    setAccessibleName(oneLine(m_state.item.displayTitle()));
    setAccessibleDescription(m_state.subtitle);
    syncDelete();
    update();
}

void ItemRow::setDragLook(bool dimmed, bool highlighted) {
    if (dimmed == m_state.dimmed && highlighted == m_state.highlighted) {
        return;
    }
    m_state.dimmed = dimmed;
    m_state.highlighted = highlighted;
    if (m_delete != nullptr) {
        m_delete->setColour(deleteColour());
    }
    update();
}

QColor ItemRow::deleteColour() const {
    return withOpacity(LurelColors::logError, 0.85 * (m_state.dimmed ? dimmedOpacity : 1.0));
}

GlyphButton* ItemRow::deleteButton() {
    if (m_delete == nullptr) {
        m_delete = new GlyphButton(QStringLiteral("xmark"), 10, deleteColour(), this);
        m_delete->setToolTip(L("このアクションを削除"));
        m_delete->setAccessibleName(m_delete->toolTip());
        m_delete->setObjectName(QStringLiteral("settings.menuList.delete.") + uuidText(m_state.item.id()));
        m_delete->setFixedSize(int(trailingBox), int(trailingBox));
        connect(m_delete, &QAbstractButton::clicked, this, &ItemRow::deleteRequested);
        m_delete->hide();
        syncDelete();
    }
    return m_delete;
}

void ItemRow::syncDelete() {
    if (m_delete == nullptr && !showsDelete()) {
        return;
    }
    GlyphButton* cross = deleteButton();
    cross->setVisible(showsDelete());
    cross->move(int(width() - paddingX - trailingBox), (height() - int(trailingBox)) / 2);
}

QSize ItemRow::sizeHint() const {
    const double text = QFontMetricsF(itemTitleFont()).height() + 1 + QFontMetricsF(itemSubtitleFont()).height();
    return {240, int(std::ceil(std::max(text, iconBox) + 2 * paddingY))};
}

void ItemRow::enterEvent(QEnterEvent* event) {
    HoverButton::enterEvent(event);
    syncDelete();
    moveFill(hoverCurve);
}

void ItemRow::leaveEvent(QEvent* event) {
    HoverButton::leaveEvent(event);
    syncDelete();
    moveFill(hoverCurve);
}

void ItemRow::resizeEvent(QResizeEvent* event) {
    syncDelete();
    HoverButton::resizeEvent(event);
}

void ItemRow::mousePressEvent(QMouseEvent* event) {
    m_drag.press(*event);
    HoverButton::mousePressEvent(event);
}

void ItemRow::mouseMoveEvent(QMouseEvent* event) {
    if (!onDragStart || !m_drag.dragStart(*event)) {
        HoverButton::mouseMoveEvent(event);
        return;
    }
    setDown(false); // a drag is no click
    const auto start = onDragStart;
    start();
}

void ItemRow::mouseReleaseEvent(QMouseEvent* event) {
    m_drag.release();
    HoverButton::mouseReleaseEvent(event);
}

void ItemRow::dragEnterEvent(QDragEnterEvent* event) { drops.enter(event); }

void ItemRow::dragLeaveEvent(QDragLeaveEvent*) { drops.leave(); }

void ItemRow::dropEvent(QDropEvent* event) { drops.drop(event); }

void ItemRow::paintEvent(QPaintEvent*) {
    using LurelColors::textOnLight;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_state.dimmed ? dimmedOpacity : 1.0);
    const QRectF frame(rect());
    const bool selected = m_state.isSelected;
    if (const QColor backing = shownFill(); backing.alpha() > 0) {
        paintBacking(painter, frame, radius, backing);
    }
    if (m_state.highlighted) {
        paintBacking(painter, frame, radius, Qt::transparent, withOpacity(LurelColors::brass, 0.6), 2);
    }
    // The focus ring: the list that holds the keys is on this row.
    if (const QWidget* focused = QApplication::focusWidget(); selected && focused && focused->isAncestorOf(this)) {
        paintBacking(painter, frame.adjusted(1, 1, -1, -1), radius, Qt::transparent,
                     withOpacity(LurelColors::systemAccent(), 0.8), 2);
    }
    const double midY = frame.height() / 2;
    double x = paddingX;
    painter.setFont(itemNumberFont());
    painter.setPen(withOpacity(textOnLight, selected ? 0.7 : 0.38));
    painter.drawText(QRectF(x, 0, numberColumn, frame.height()), Qt::AlignCenter, m_state.number);
    x += numberColumn + spacing;

    IconStyle style;
    style.font = itemIconFont();
    style.foreground = textOnLight;
    m_icons.paint(painter, QRectF(x, midY - iconBox / 2, iconBox, iconBox), m_state.item.icon, style);
    x += iconBox + spacing;

    const bool trailing = showsDelete() || showsChevron();
    const double right = frame.width() - paddingX - (trailing ? trailingBox + spacing : 0);
    const double textWidth = std::max(0.0, right - x);
    const QFontMetricsF titleMetrics(itemTitleFont());
    const QFontMetricsF subMetrics(itemSubtitleFont());
    const double top = midY - (titleMetrics.height() + 1 + subMetrics.height()) / 2;
    if (textWidth != m_elidedWidth) {
        m_elidedWidth = textWidth;
        m_elidedTitle = titleMetrics.elidedText(oneLine(m_state.item.displayTitle()), Qt::ElideRight, textWidth);
        m_elidedSubtitle = subMetrics.elidedText(oneLine(m_state.subtitle, true), Qt::ElideMiddle, textWidth);
    }
    painter.setFont(itemTitleFont());
    painter.setPen(textOnLight);
    painter.drawText(QRectF(x, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, m_elidedTitle);
    painter.setFont(itemSubtitleFont());
    painter.setPen(withOpacity(textOnLight, selected ? 0.72 : 0.45));
    painter.drawText(QRectF(x, top + titleMetrics.height() + 1, textWidth, subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_elidedSubtitle);

    if (showsChevron()) {
        paintSymbol(painter, QRectF(frame.width() - paddingX - trailingBox, midY - trailingBox / 2, trailingBox,
                                    trailingBox),
                    QStringLiteral("chevron.right"), 10, withOpacity(textOnLight, 0.35));
    }
}

} // namespace tessarune
