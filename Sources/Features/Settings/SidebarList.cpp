#include "Features/Settings/SidebarList.hpp"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace tessarune {

SidebarList::SidebarList(SidebarRows::IconPainter appIcon, QWidget* parent)
    : QWidget(parent)
    , m_appIcon(std::move(appIcon)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SidebarList::setRows(std::vector<SidebarRow> rows) {
    m_rows = std::move(rows);
    layoutRows();
    // The pointer may now be over another row (or none).
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    setHovered(underMouse() ? rowAt(pointer) : -1);
    update();
}

void SidebarList::layoutRows() {
    m_frames.clear();
    m_frames.reserve(m_rows.size());
    const double width = std::max(1, this->width());
    double y = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (i > 0) {
            y += SidebarRows::rowSpacing;
        }
        const double h = SidebarRows::height(m_rows[i], width);
        m_frames.emplace_back(0, y, width, h);
        y += h;
    }
    const bool grew = std::ceil(y) != std::ceil(m_height);
    m_height = y;
    if (grew) {
        updateGeometry();
    }
}

QRect SidebarList::rowRect(int index) const {
    if (index < 0 || index >= static_cast<int>(m_frames.size())) {
        return {};
    }
    return m_frames[static_cast<size_t>(index)].toAlignedRect();
}

int SidebarList::find(const std::function<bool(const SidebarRow&)>& match) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (match(m_rows[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QSize SidebarList::sizeHint() const {
    return {static_cast<int>(SidebarRows::panelWidth - 2 * SidebarRows::horizontalInset),
            static_cast<int>(std::ceil(m_height))};
}

QSize SidebarList::minimumSizeHint() const {
    return {0, static_cast<int>(std::ceil(m_height))};
}

int SidebarList::heightForWidth(int) const {
    return static_cast<int>(std::ceil(m_height));
}

int SidebarList::rowAt(const QPointF& point) const {
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].contains(point)) {
            return m_rows[i].clickable() ? static_cast<int>(i) : -1;
        }
    }
    return -1;
}

void SidebarList::setHovered(int index) {
    if (index == m_hovered) {
        return;
    }
    const QRect before = rowRect(m_hovered);
    m_hovered = index;
    update(before);
    update(rowRect(m_hovered));
}

void SidebarList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF dirty = event->rect();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_frames[i].intersects(dirty)) {
            SidebarRows::paint(painter, m_frames[i], m_rows[i], static_cast<int>(i) == m_hovered, m_appIcon);
        }
    }
}

void SidebarList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void SidebarList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int index = rowAt(event->position());
    if (index < 0) {
        return;
    }
    const SidebarRow& row = m_rows[static_cast<size_t>(index)];
    if (row.deletable() && SidebarRows::deleteControl(m_frames[static_cast<size_t>(index)]).contains(event->position())) {
        emit deleteClicked(index);
    } else {
        emit rowClicked(index);
    }
}

void SidebarList::leaveEvent(QEvent* event) {
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void SidebarList::resizeEvent(QResizeEvent* event) {
    layoutRows();
    QWidget::resizeEvent(event);
}

bool SidebarList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = rowAt(help->pos());
        if (index >= 0 && m_rows[static_cast<size_t>(index)].deletable() &&
            SidebarRows::deleteControl(m_frames[static_cast<size_t>(index)]).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QStringLiteral("このプロファイルを削除"), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tessarune
