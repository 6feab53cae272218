#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"

#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Platform/FloatingWindowSupport.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tessarune {

namespace {

// Room around the tiles for the hover lift, shadows and a tooltip above a top tile.
constexpr int listShadowRoom = 14;
constexpr double listCardCorner = 14;

// The pixels a rounded rectangle covers.
QRegion roundedRegion(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// Readers hear the ring's window as the menu it shows, not as an unnamed filler. The open ring has
// the keyboard (through its grab, never the window system's focus), so it is the reader's focus.
class PanelAccessible final : public QAccessibleWidget {
public:
    explicit PanelAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::PopupMenu) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* panel = static_cast<const FloatingLurelPanel*>(widget());
        state.focusable = true;
        state.focused = panel->isVisible() && !panel->isPrewarming();
        return state;
    }
};

QAccessibleInterface* panelAccessible(const QString&, QObject* object) {
    auto* panel = qobject_cast<FloatingLurelPanel*>(object);
    return panel != nullptr ? new PanelAccessible(panel) : nullptr;
}

} // namespace

FloatingLurelPanel::FloatingLurelPanel(FloatingWindowSupport* window, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      m_window(window), m_ring(new LurelRingView(this)), m_list(new MenuListRuntimeView(this)) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(panelAccessible); });
    // Translucency needs the 32-bit visual, chosen when the native window is made.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(panelSize, panelSize);
    m_ring->setGeometry(rect());
    m_list->setGeometry(rect());
    m_list->hide();
    if (m_window != nullptr) {
        connect(m_window, &FloatingWindowSupport::compositorRunningChanged, this, [this] {
            updateShape();
            update();
        });
    }
    m_drawn = computeDrawnRegion();
    // A hovered tile's tooltip joins the shape, and leaves it with the hover.
    m_ring->onDrawnRegionChanged = [this] {
        if (m_content == Content::ring) {
            m_drawn = computeDrawnRegion();
            updateShape();
            update();
        }
    };
}

FloatingLurelPanel::~FloatingLurelPanel() = default;

void FloatingLurelPanel::announceMenu(const QString& name, int itemCount) {
    // Both texts are in place before either is told, and the count goes first: a reader takes the
    // name's event and reads the count it kept, which must be this menu's by then.
    setAccessibleDescription(loc("%1 項目").arg(itemCount));
    setAccessibleName(name);
    (m_content == Content::ring ? static_cast<QWidget*>(m_ring) : m_list)->setAccessibleName(name);
    if (QAccessible::isActive()) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void FloatingLurelPanel::announceOpened() {
    if (QAccessible::isActive()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

void FloatingLurelPanel::announceChosen(const QUuid& itemID) {
    if (m_content == Content::ring) {
        m_ring->announceChosen(itemID);
    } else {
        m_list->announceChosen(itemID);
    }
}

void FloatingLurelPanel::setContent(Content content) {
    if (content != m_content) {
        m_content = content;
        m_ring->setVisible(content == Content::ring);
        m_list->setVisible(content == Content::list);
    }
    m_drawn = computeDrawnRegion();
    updateShape();
    update();
}

bool FloatingLurelPanel::hasBackdrop() const { return m_window == nullptr || !m_window->compositorRunning(); }

QRegion FloatingLurelPanel::computeDrawnRegion() const {
    if (m_content == Content::list) {
        const QRectF card = m_list->cardRect();
        return card.isEmpty() ? QRegion()
                              : roundedRegion(card.adjusted(-listShadowRoom, -listShadowRoom, listShadowRoom,
                                                            listShadowRoom + listShadowRoom / 2),
                                              listCardCorner + listShadowRoom);
    }
    // The ring view knows what its content can paint; tooltips and lifted tiles included.
    return m_ring->drawnRegion() & QRegion(rect());
}

QRectF FloatingLurelPanel::reachRect() const {
    const QRectF whole(rect());
    const QRectF reach = m_content == Content::list ? QRectF(m_drawn.boundingRect()) : m_ring->reachRect();
    return reach.isEmpty() ? whole : reach & whole;
}

void FloatingLurelPanel::updateShape() {
    const QRegion& shape = m_drawn;
    // Without a compositor the unpainted corners would be black: cut them away.
    if (hasBackdrop()) {
        if (shape != mask()) {
            setMask(shape);
        }
    } else if (!mask().isEmpty()) {
        clearMask();
    }
    if (m_window != nullptr && shape != m_shape && testAttribute(Qt::WA_WState_Created)) {
        if (m_window->setInputShape(windowHandle(), shape)) {
            m_shape = shape;
        }
    }
}

void FloatingLurelPanel::prewarmWindow() {
    // The accessibility bridge connects to the session bus when the first window shows; connect now.
    QAccessible::isActive();
    winId(); // the native window, unmapped
    updateShape();
    if (!isVisible()) {
        m_prewarming = true;
        move(-4 * panelSize, -4 * panelSize);
        show();
    }
    TimingMarks::mark("warm-up: window shown");
}

void FloatingLurelPanel::prewarmRing() {
    m_ring->prewarm();
    QPixmap scratch(size() * devicePixelRatioF());
    scratch.setDevicePixelRatio(devicePixelRatioF());
    scratch.fill(Qt::transparent);
    render(&scratch, {}, {}, QWidget::DrawChildren);
    TimingMarks::mark("warm-up: ring sample");
}

void FloatingLurelPanel::prewarmList() {
    m_list->prewarm();
    QPixmap scratch(m_list->size() * devicePixelRatioF());
    scratch.setDevicePixelRatio(devicePixelRatioF());
    scratch.fill(Qt::transparent);
    m_list->render(&scratch);
    TimingMarks::mark("warm-up: list sample");
}

void FloatingLurelPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateShape(); // the native window exists now
}

void FloatingLurelPanel::paintEvent(QPaintEvent*) {
    TimingMarks::mark("ring panel painted");
    if (m_prewarming) {
        // The first frame is drawn: the warm-up showing has done its work.
        QTimer::singleShot(0, this, [this] {
            if (m_prewarming) {
                m_prewarming = false;
                hide();
            }
        });
    }
    if (!hasBackdrop()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(m_drawn);
    painter.fillRect(rect(), LurelColors::lurelSolidLight);
}

} // namespace tessarune
