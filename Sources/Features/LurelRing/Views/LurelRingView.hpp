#pragma once

#include "Features/LurelRing/Views/LurelMetrics.hpp"
#include "Features/LurelRing/Views/LurelRingRevealState.hpp"

#include "Data/Models/MenuItem.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/PaintedElements.hpp"

#include <QElapsedTimer>
#include <QTimer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class DesktopAppIndex;
class DesktopMotionSettings;

// What one ring shows. The host builds a new value for every open or sub-menu and hands it to the
// ring view it keeps.
struct LurelRingContent {
    std::vector<MenuItem> items; // each item's order is its slot
    QString currentMode;         // the core's text
    int longPressDurationMS = 0; // carried for the tiles, which have no long press
    RingAppearance ringAppearance;
    std::optional<int> forcedSelectionOrder;  // draws that slot as selected
    std::optional<QString> coreIconBundleID;  // the core shows this application's icon
    std::shared_ptr<LurelRingRevealState> revealState; // none: drawn open, never animates
    double scale = 1.0; // the host's scale about the ring's centre (the panel passes ringScale)
};

// What is under a point of the ring.
struct LurelRingHit {
    enum class Kind { none, item, placeholder, core, emptyButton };
    Kind kind = Kind::none;
    int index = -1; // item: index in the content's items; placeholder: its slot
    bool operator==(const LurelRingHit&) const = default;
};

// One ring menu: plate, tiles in twelve slots, dashed placeholders in empty slots, the core and the
// selection-key badges, or the empty-ring state when there are no items. The 444 pt ring is drawn
// centred in the widget (scaled by the content's scale), so a host makes it as large as its panel
// and tooltips above the top tiles have room. Configured in place: setContent creates no widget and
// reads no file. Hover and clicks come from the pointer or from `hoverAt` (raw motion of a ring
// whose trigger holds the pointer). Every painted element is an accessible child: the items, the
// empty slots and the core (or the empty ring's text and button), each pressing as a click does.
// Main thread only.
class LurelRingView : public QWidget, public PaintedElements {
    Q_OBJECT
public:
    explicit LurelRingView(QWidget* parent = nullptr);
    ~LurelRingView() override;

    // Callbacks; an empty one makes its event do nothing.
    std::function<void(const MenuItem&)> onActivate;                // click on an item
    std::function<void()> onModeSwitch;                             // tap on the core
    std::function<void()> onRequestSettings;                        // placeholder or empty-state button
    std::function<void(const std::optional<MenuItem>&)> onHoverItem; // entered an item / left it
    std::function<void()> onCoreDrag;      // with either drag callback the core drags, no long press
    std::function<void()> onCoreDragEnded;
    std::function<void()> onCoreLongPress; // held 0.5 s without moving more than 12 pt
    std::function<void()> onDrawnRegionChanged; // a tooltip came or went with the hover

    void setContent(LurelRingContent content);
    const LurelRingContent& content() const { return m_content; }
    // The desktop's reduce-motion preference (hover lift and tooltip fade only); none: off.
    void setMotionSettings(const DesktopMotionSettings* settings);
    // Where imported icon files and application icons are found.
    void setIconSources(LurelIconRenderer::FileResolver files, DesktopAppIndex* apps);

    // Paints once off screen so that fonts, glyphs and icon pixmaps are warm before the first open.
    void prewarm();

    // Derived values of the current content.
    const LurelMetrics& metrics() const;
    // Whether an item's icon file is still being read (its tile shows the fallback meanwhile).
    bool iconFilesLoading() const { return m_icons.loadingFiles(); }
    RingAppearance::LabelDisplay menuLabelDisplay() const;
    const std::vector<int>& emptyOrders() const;

    // Widget point to ring coordinates (centre origin, points of the 444 pt ring) and back.
    QPointF toRing(const QPointF& widgetPoint) const;
    QPointF fromRing(const QPointF& ringPoint) const;
    LurelRingHit hitTest(const QPointF& widgetPoint) const;
    // Everything the current content paints, in widget coordinates: the plate, the inside of the
    // item circle (where elements travel while they open), every slot's tile lifted with its badge,
    // and the tooltip of a hovered or selected icon-only tile.
    QRegion drawnRegion() const;
    // The bounds of all the current content may paint while it is open: what drawnRegion holds now,
    // and the tooltip of any icon-only tile, hovered or not. Widget coordinates.
    QRectF reachRect() const;

    // Hover from a pointer position in widget coordinates; none: the pointer left the ring.
    void hoverAt(const std::optional<QPointF>& widgetPoint);
    // The item under the pointer as last reported through onHoverItem.
    std::optional<MenuItem> hoveredItem() const;
    // Screen readers hear the item its selection key chose (the pointer's item they hear on hover).
    void announceChosen(const QUuid& itemID);
    // Whether the tile at `index` is drawn selected (hovered, forced or the debug slot).
    bool isItemSelected(int index) const;
    bool isTooltipShown(int index) const;
    bool isCorePressed() const;
    // True while something moves: the reveal, a hover or a tooltip.
    bool isAnimating() const { return m_frameTimer.isActive(); }
    bool isEmptyButtonHovered() const;

    QSize sizeHint() const override;

    // Accessible children: the items in the content's order, the empty slots in slot order, then
    // the core; without items, the empty ring's title and its button.
    int paintedElementCount() const override;
    PaintedElement paintedElement(int index) const override;
    void pressPaintedElement(int index) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct State;
    void itemHoverChanged(int index, bool hovering);
    void revealChanged(bool expanded);
    void scheduleFrame();
    void tick();
    bool reduceMotion() const;

    LurelRingContent m_content;
    std::unique_ptr<State> m_state;
    const DesktopMotionSettings* m_motionSettings = nullptr;
    LurelIconRenderer m_icons;
    QTimer m_frameTimer;
    QTimer m_tooltipTimer;
    QTimer m_longPressTimer;
    QElapsedTimer m_clock;
    QMetaObject::Connection m_revealConnection;
};

} // namespace tessarune
