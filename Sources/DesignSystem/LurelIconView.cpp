/*
 * Hands one icon, its optional point size and the widget's own font and foreground colour to an
 * icon renderer, for both measuring and painting. The style is built afresh each time, so a font
 * or palette change needs only a new layout and a repaint.
 */
#include "DesignSystem/LurelIconView.hpp"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tessarune {

LurelIconView::LurelIconView(LurelIcon icon, std::optional<double> pointSize,
                             LurelIconRenderer::FileResolver files, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_pointSize(pointSize)
    , m_renderer(std::move(files)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A file's proportions are known only once it has been read, so its arrival can change the
    // size hint as well as the pixels.
    m_renderer.setFileLoadedHandler([this] {
        updateGeometry();
        update();
    });
}

void LurelIconView::setIcon(const LurelIcon& icon) {
    if (icon == m_icon && icon.kind() == m_icon.kind()) {
        return;
    }
    m_icon = icon;
    updateGeometry();
    update();
}

void LurelIconView::setAppIndex(DesktopAppIndex* apps) {
    m_renderer.setAppIndex(apps);
    update();
}

IconStyle LurelIconView::style() const {
    return IconStyle{m_pointSize, font(), palette().color(foregroundRole())};
}

QSize LurelIconView::sizeHint() const {
    const double fallback = m_pointSize ? *m_pointSize : LurelIconRenderer::symbolSide(font());
    const QSizeF natural = m_renderer.naturalSize(m_icon, style(), QSizeF(fallback, fallback));
    // Rounded up so that no fraction is cut off: a natural width of 33.6 asks for 34.
    return QSize(static_cast<int>(std::ceil(natural.width())), static_cast<int>(std::ceil(natural.height())));
}

void LurelIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_renderer.paint(painter, QRectF(rect()), m_icon, style());
}

void LurelIconView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace tessarune
