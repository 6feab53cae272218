#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"

namespace tessarune {

struct MenuListRuntimeView::State {};

MenuListRuntimeView::MenuListRuntimeView(QWidget* parent)
    : QWidget(parent)
    , m_state(std::make_unique<State>()) {}
MenuListRuntimeView::~MenuListRuntimeView() = default;
void MenuListRuntimeView::setContent(const Menu&, bool) {}
void MenuListRuntimeView::setIconSources(LurelIconRenderer::FileResolver files, DesktopAppIndex* apps) {
    m_icons.setFileResolver(std::move(files));
    m_icons.setAppIndex(apps);
}
void MenuListRuntimeView::prewarm() {}
int MenuListRuntimeView::rowCount() const { return 0; }
int MenuListRuntimeView::rowItemIndex(int) const { return -1; }
QRectF MenuListRuntimeView::cardRect() const { return {}; }
QRectF MenuListRuntimeView::rowRect(int) const { return {}; }
std::optional<int> MenuListRuntimeView::rowAt(const QPointF&) const { return std::nullopt; }
std::optional<int> MenuListRuntimeView::hoveredRow() const { return std::nullopt; }
void MenuListRuntimeView::hoverAt(const std::optional<QPointF>&) {}
QSize MenuListRuntimeView::sizeHint() const { return {240, 100}; }
void MenuListRuntimeView::paintEvent(QPaintEvent*) {}
void MenuListRuntimeView::mouseMoveEvent(QMouseEvent*) {}
void MenuListRuntimeView::mousePressEvent(QMouseEvent*) {}
void MenuListRuntimeView::mouseReleaseEvent(QMouseEvent*) {}
void MenuListRuntimeView::leaveEvent(QEvent*) {}

} // namespace tessarune
