#include "Features/LurelRing/Views/LurelRingView.hpp"

#include "Features/LurelRing/Views/LurelRingGeometry.hpp"

namespace tessarune {

struct LurelRingView::State {
    LurelMetrics metrics;
    RingAppearance::LabelDisplay menuLabelDisplay = RingAppearance::LabelDisplay::iconOnly;
    std::vector<int> emptyOrders;
    std::optional<int> hovered;
};

LurelRingView::LurelRingView(QWidget* parent)
    : QWidget(parent)
    , m_state(std::make_unique<State>()) {}

LurelRingView::~LurelRingView() = default;

void LurelRingView::setContent(LurelRingContent content) {
    m_content = std::move(content);
}
void LurelRingView::setMotionSettings(const DesktopMotionSettings* settings) { m_motionSettings = settings; }
void LurelRingView::setIconSources(LurelIconRenderer::FileResolver files, DesktopAppIndex* apps) {
    m_icons.setFileResolver(std::move(files));
    m_icons.setAppIndex(apps);
}
void LurelRingView::prewarm() {}
const LurelMetrics& LurelRingView::metrics() const { return m_state->metrics; }
RingAppearance::LabelDisplay LurelRingView::menuLabelDisplay() const { return m_state->menuLabelDisplay; }
const std::vector<int>& LurelRingView::emptyOrders() const { return m_state->emptyOrders; }
QPointF LurelRingView::toRing(const QPointF& widgetPoint) const { return widgetPoint; }
QPointF LurelRingView::fromRing(const QPointF& ringPoint) const { return ringPoint; }
LurelRingHit LurelRingView::hitTest(const QPointF&) const { return {}; }
void LurelRingView::hoverAt(const std::optional<QPointF>&) {}
std::optional<MenuItem> LurelRingView::hoveredItem() const { return std::nullopt; }
bool LurelRingView::isItemSelected(int) const { return false; }
bool LurelRingView::isTooltipShown(int) const { return false; }
bool LurelRingView::isCorePressed() const { return false; }
bool LurelRingView::isEmptyButtonHovered() const { return false; }
QSize LurelRingView::sizeHint() const { return {624, 624}; }
void LurelRingView::paintEvent(QPaintEvent*) {}
void LurelRingView::showEvent(QShowEvent*) {}
void LurelRingView::mouseMoveEvent(QMouseEvent*) {}
void LurelRingView::mousePressEvent(QMouseEvent*) {}
void LurelRingView::mouseReleaseEvent(QMouseEvent*) {}
void LurelRingView::leaveEvent(QEvent*) {}
void LurelRingView::itemHoverChanged(int, bool) {}
void LurelRingView::revealChanged(bool) {}
void LurelRingView::scheduleFrame() {}
void LurelRingView::tick() {}
bool LurelRingView::reduceMotion() const { return false; }

} // namespace tessarune
