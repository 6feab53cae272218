#include "Features/Settings/Choosers/AppChooserControls.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QKeyEvent>
#include <QLayout>
#include <QSize>

namespace tessarune {

namespace {
constexpr double rowIconSide = 22;
}

SearchField* AppChooserControls::makeSearchField(const QString& placeholder, QWidget* parent) {
    auto* field = new SearchField(placeholder, parent);
    field->lineEdit()->setObjectName(A11y::settings::appChooserSearch);
    field->lineEdit()->setAccessibleName(placeholder);
    return field;
}

AppChooserReloadButton::AppChooserReloadButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(A11y::settings::appChooserReload);
    setAccessibleName(loc("一覧を更新"));
    setToolTip(loc("一覧を更新"));
    constexpr QSize buttonSize{30, 28};
    setFixedSize(buttonSize);
    setFocusPolicy(Qt::NoFocus);
    m_turn.setDuration(450);
    m_turn.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownAngle = value.toDouble();
        update();
    });
    // Connected first, so the arrow starts turning before anyone hears of the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_spin += 360;
        m_turn.stop();
        m_turn.setStartValue(m_shownAngle);
        m_turn.setEndValue(m_spin);
        m_turn.start();
        emit reloadRequested();
    });
}

void AppChooserReloadButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::md, m_hovering ? LurelColors::glassControlFill : LurelColors::glassFieldFill,
                 LurelColors::glassFieldStroke);
    painter.translate(QRectF(rect()).center());
    painter.rotate(m_shownAngle);
    const QRectF frame(-10, -10, 20, 20);
    paintSymbol(painter, frame, QStringLiteral("arrow.clockwise"), 12,
                withOpacity(LurelColors::textOnLight, m_hovering ? 0.85 : 0.55));
}

void AppChooserReloadButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppChooserReloadButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

AppChooserSectionHeader::AppChooserSectionHeader(QString title, std::optional<int> count, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_count(count) {
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize AppChooserSectionHeader::sizeHint() const {
    const QFontMetricsF metrics(Typography::font(TextSize::hint, QFont::DemiBold));
    return {qCeil(metrics.horizontalAdvance(m_title) + 40), qCeil(10 + metrics.height() + 3)};
}

void AppChooserSectionHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = Typography::font(TextSize::hint, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    const QFontMetricsF metrics(font);
    const QRectF line(0, 10, width(), metrics.height());
    painter.setFont(font);
    painter.setPen(withOpacity(LurelColors::textOnLight, 0.45));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    if (m_count) {
        painter.setFont(Typography::font(TextSize::hint, QFont::DemiBold, Typography::Design::monospaced));
        painter.setPen(withOpacity(LurelColors::textOnLight, 0.35));
        painter.drawText(line.adjusted(metrics.horizontalAdvance(m_title) + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(*m_count));
    }
}

AppChooserRow::AppChooserRow(AppRowItem item, AppIconLoader& icons, bool tappable, QWidget* parent)
    : QWidget(parent), m_icons(icons), m_tappable(tappable) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setItem(item);
    connect(&m_icons, &AppIconLoader::iconReady, this, qOverload<>(&QWidget::update));
}

void AppChooserRow::setItem(const AppRowItem& item) {
    m_item = item;
    setObjectName(A11y::settings::appChooserRow(item.key));
    setToolTip(item.key);
    setAccessibleName(item.name);
    update();
}

QSize AppChooserRow::sizeHint() const {
    const QFontMetricsF metrics(Typography::font(TextSize::rowTitle, QFont::Medium));
    return {200, qCeil(6 + qMax(rowIconSide, metrics.height()) + 6)};
}

void AppChooserRow::setTrailing(QWidget* widget) {
    if (m_trailing != nullptr && m_trailing != widget) {
        m_trailing->deleteLater();
    }
    m_trailing = widget;
    if (widget != nullptr) {
        widget->setParent(this);
        widget->show();
    }
    placeTrailing();
    update();
}

void AppChooserRow::placeTrailing() {
    if (m_trailing == nullptr) {
        return;
    }
    const QSize size = m_trailing->sizeHint();
    m_trailing->setGeometry(width() - 9 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void AppChooserRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTrailing();
}

void AppChooserRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHighlighted() || m_current) {
        paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassControlFill);
    }
    if (m_current) {
        painter.setPen(QPen(withOpacity(LurelColors::systemAccent(), 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    const QRectF iconFrame(9, (height() - rowIconSide) / 2, rowIconSide, rowIconSide);
    if (const QPixmap* pixmap = m_icons.pixmap(m_item.icon, static_cast<int>(rowIconSide), devicePixelRatioF())) {
        painter.drawPixmap(iconFrame, *pixmap, QRectF(pixmap->rect()));
    } else {
        paintBacking(painter, iconFrame.adjusted(2, 2, -2, -2), Radius::chip, LurelColors::glassControlFill);
    }
    const double trailingWidth = m_trailing != nullptr ? m_trailing->sizeHint().width() : 0;
    const double left = iconFrame.right() + 9;
    const double available = qMax(0.0, width() - 9 - trailingWidth - 6 - left);
    static const QFont font = withEmojiFallback(Typography::font(TextSize::rowTitle, QFont::Medium));
    painter.setFont(font);
    painter.setPen(LurelColors::textOnLight);
    const QString name = QFontMetricsF(font).elidedText(m_item.name, Qt::ElideRight, available);
    painter.drawText(QRectF(left, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
}

void AppChooserRow::setCurrent(bool current) {
    if (current != m_current) {
        m_current = current;
        update();
    }
}

void AppChooserRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void AppChooserRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void AppChooserRow::mouseReleaseEvent(QMouseEvent* event) {
    if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

AppChooserToggle::AppChooserToggle(bool isOn, QWidget* parent)
    : SwitchToggle(isOn, loc("除外中"), loc("除外しない"), LurelColors::brass, parent) {}

} // namespace tessarune

namespace tessarune {

AppRowKeys::AppRowKeys(QWidget* field, QWidget* list, Rows rows, Activate activate, QObject* parent)
    : QObject(parent)
    , m_field(field)
    , m_list(list)
    , m_rows(std::move(rows))
    , m_activate(std::move(activate)) {
    m_field->installEventFilter(this);
    m_list->installEventFilter(this);
    m_list->setFocusPolicy(Qt::StrongFocus);
}

std::vector<AppChooserRow*> AppRowKeys::rowsIn(const QLayout* layout) {
    std::vector<AppChooserRow*> rows;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* row = qobject_cast<AppChooserRow*>(layout->itemAt(i)->widget())) {
            rows.push_back(row);
        }
    }
    return rows;
}

AppChooserRow* AppRowKeys::current() const {
    if (m_currentKey.isEmpty()) {
        return nullptr;
    }
    for (AppChooserRow* row : m_rows()) {
        if (row->item().key == m_currentKey) {
            return row;
        }
    }
    return nullptr;
}

void AppRowKeys::setCurrent(AppChooserRow* row) {
    for (AppChooserRow* shown : m_rows()) {
        shown->setCurrent(shown == row);
    }
    m_currentKey = row ? row->item().key : QString();
    if (row) {
        if (auto* scroll = qobject_cast<QScrollArea*>(m_list)) {
            scroll->ensureWidgetVisible(row, 0, 4);
        }
        if (QAccessible::isActive()) {
            // A reader hears the row the keys are on, as for a focused item.
            QAccessibleEvent focus(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void AppRowKeys::refresh() {
    setCurrent(current());
}

bool AppRowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == m_list) {
        static_cast<QWidget*>(watched)->update();
    }
    // Tab into the list lands on a row, so that Space there has one to act on.
    if (event->type() == QEvent::FocusIn && watched == m_list && current() == nullptr) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (const std::vector<AppChooserRow*> rows = m_rows();
            !rows.empty() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            setCurrent(rows.front());
        }
    }
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    const std::vector<AppChooserRow*> rows = m_rows();
    const AppChooserRow* now = current();
    const auto at = std::find(rows.begin(), rows.end(), now);
    const int index = at == rows.end() ? -1 : int(at - rows.begin());
    const bool inList = watched == m_list;
    const auto moveTo = [&](int row) {
        if (!rows.empty()) {
            setCurrent(rows[size_t(std::clamp(row, 0, int(rows.size()) - 1))]);
        }
        return true;
    };
    switch (key->key()) {
    case Qt::Key_Down:
        return moveTo(index + 1);
    case Qt::Key_Up:
        return moveTo(index < 0 ? 0 : index - 1);
    case Qt::Key_Home:
        return inList && moveTo(0);
    case Qt::Key_End:
        return inList && moveTo(int(rows.size()) - 1);
    case Qt::Key_Space:
        if (!inList) {
            return false; // a space typed into the search
        }
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (AppChooserRow* row = current()) {
            m_activate(row);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace tessarune
