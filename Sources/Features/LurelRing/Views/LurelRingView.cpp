/*
 * Paints the ring and turns pointer input into host callbacks. setContent works out the State that
 * painting, hit testing and the accessibility elements read; its tiles run parallel to
 * m_content.items, so one index must fit both. Mouse events pass through hitTest, which feeds the
 * hover and press handling. Motion is stored as start values and times and evaluated against
 * m_clock when needed, while the frame timer just repaints until tick finds nothing moving. A host
 * callback may replace the content, so indexes taken before one can be stale after it.
 */
#include "Features/LurelRing/Views/LurelRingView.hpp"

#include "Features/LurelRing/Views/LurelRingDebug.hpp"
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "Features/LurelRing/Views/LurelTextFit.hpp"
#include "Features/LurelRing/Views/RevealTrack.hpp"
#include "Features/LurelRing/Views/RingTween.hpp"

#include "Data/Models/KeyCombo.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/Typography.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <deque>

namespace tessarune {

namespace Geo = LurelRingGeometry;
using LabelDisplay = RingAppearance::LabelDisplay;

namespace {

const MotionCurve hoverSpring{SpringCurve{0.12, 0.8}};
const MotionCurve hoverEase{TimedCurve::easeInOut(0.1)};
const MotionCurve tooltipFade{TimedCurve::linear(0.1)};
const MotionCurve corePressSpring{SpringCurve{0.1, 0.8}};

// Alpha is mixed like the colour channels. Holding t within 0...1 keeps an overshooting spring
// from producing channels outside the two colours.
QColor mixColor(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QPainterPath roundedSquare(const QPointF& centre, double side, double corner) {
    QPainterPath path;
    // Capped at half the side, where the square has become a circle.
    const double radius = std::min(corner, side * 0.5);
    path.addRoundedRect(QRectF(centre.x() - side * 0.5, centre.y() - side * 0.5, side, side), radius, radius);
    return path;
}

// A border drawn inside the outline of a rounded rectangle.
void strokeInside(QPainter& painter, const QRectF& rect, double corner, const QColor& color, double width,
                  const QVector<qreal>& dashes = {}) {
    // Qt centres a pen on its path, so the path moves inward by half the width: a 1 pt border with
    // corner 30 is drawn on a rectangle inset by 0.5 with radius 29.5, and its outer edge meets
    // the outline.
    const double half = width * 0.5;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    const double radius = std::max(0.0, std::min(corner - half, std::min(inner.width(), inner.height()) * 0.5));
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty()) {
        // Qt's default square cap would lengthen each dash by half a pen width at both ends and
        // eat into the gaps.
        pen.setCapStyle(Qt::FlatCap);
        QVector<qreal> pattern;
        for (qreal dash : dashes) {
            pattern.append(dash / width); // Qt counts dashes in pen widths
        }
        pen.setDashPattern(pattern);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, radius, radius);
}

// The translation comes first, so rotation and scale act around the element's own centre. Opacity
// is multiplied into what the painter already has. Nothing is undone here; callers wrap the call
// in save and restore.
void applyForm(QPainter& painter, const LurelRevealForm& form) {
    painter.translate(form.offset);
    painter.rotate(form.rotationDegrees);
    painter.scale(form.scale, form.scale);
    painter.setOpacity(painter.opacity() * form.opacity);
}

const QString emptyRingTitle = L("Lurel がまだありません");
const QString emptyRingButton = L("設定で追加");

} // namespace

// Everything derived from the content plus the pointer's state. Except for the fonts, setContent
// rebuilds the derived values, so nothing in here should be treated as surviving a change of
// content.
struct LurelRingView::State {
    struct Tile {
        // Can be true on two tiles for a moment while the pointer crosses an overlap;
        // State::hovered then already names the new one.
        bool hovered = false;
        bool tooltipShown = false;
        std::deque<double> tooltipWakes; // pending hover-delay ends, seconds on the clock
        RingTween hover;                 // 0 plain, 1 selected
        RingTween tooltip;               // tooltip opacity
        RevealTrack reveal;
        LabelDisplay labelDisplay = LabelDisplay::iconOnly;
        FittedText label;
        QString selectionKey;
        QString badgeText;
        QSizeF badgeSize;
        QString tooltipTitle;
        QString tooltipKey;
        QSizeF tooltipSize;
        double iconHeight = 0; // icon-and-text: the icon's natural height
    };

    LurelMetrics metrics;
    LabelDisplay menuLabelDisplay = LabelDisplay::iconOnly;
    std::vector<int> emptyOrders;
    std::vector<Tile> tiles;
    std::vector<RevealTrack> placeholders;
    RevealTrack core;
    bool motionSuppressed = false; // the reveal state's

    std::optional<int> hovered; // the item last reported through onHoverItem
    std::optional<int> chosen;  // the item its selection key chose, for screen readers
    // What the left button went down on; kind none means that no press is being followed.
    LurelRingHit pressTarget;
    bool corePressed = false;
    RingTween corePress; // 0 released, 1 pressed
    bool coreDragging = false;
    // Set once the long press was reported, so that the release does not count as a tap as well.
    bool longPressFired = false;
    // Set once the pointer strayed too far from the press point; it rules out both the long press
    // and the tap.
    bool longPressFailed = false;
    // In ring points, so the slop means the same distance on the ring at any content scale.
    QPointF pressPoint;
    bool emptyButtonHovered = false;
    int generation = 0; // counts setContent calls, so that a callback that replaces the content is noticed

    FittedText coreText;
    QFont badgeFont = Typography::font(TextSize::micro, QFont::DemiBold);
    QFont tooltipTitleFont = LurelFonts::lurelLabel();
    QFont tooltipKeyFont = LurelFonts::lurelKeycap();
    QFont buttonFont = Typography::font(TextSize::label, QFont::DemiBold);
};

LurelRingView::LurelRingView(QWidget* parent)
    : QWidget(parent)
    , m_state(std::make_unique<State>()) {
    A11y::apply(this, A11y::lurelRing::root);
    // Without tracking, Qt sends moves only while a button is down, and hovering would not work.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_clock.start();
    // A tile draws its fallback until its icon file is read; then the ring shows the icon.
    m_icons.setFileLoadedHandler([this] { update(); });
    // About 60 frames a second. Positions come from the clock and not from a count of ticks, so a
    // late tick drops a frame but does not slow the motion.
    m_frameTimer.setInterval(16);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &LurelRingView::tick);
    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tooltipTimer, &QTimer::timeout, this, [this] {
        const double now = m_clock.nsecsElapsed() / 1e9;
        std::optional<double> next;
        for (State::Tile& tile : m_state->tiles) {
            // The half millisecond of tolerance accepts a wake when the timer fires a touch early,
            // instead of arming it again for a tiny remainder.
            while (!tile.tooltipWakes.empty() && tile.tooltipWakes.front() <= now + 0.0005) {
                tile.tooltipWakes.pop_front();
                // Each delay only looks whether the pointer is still on its tile.
                if (tile.hovered && !tile.tooltipShown) {
                    tile.tooltipShown = true;
                    tile.tooltip.retarget(1, now, reduceMotion() || !m_content.ringAppearance.animationsEnabled()
                                                      ? std::nullopt
                                                      : std::optional(tooltipFade));
                }
            }
            // Wakes are queued in time order, so each tile's front is its earliest; the smallest
            // front over the tiles decides the next start.
            if (!tile.tooltipWakes.empty()) {
                next = std::min(next.value_or(tile.tooltipWakes.front()), tile.tooltipWakes.front());
            }
        }
        if (next) {
            // Rounded up so the timer does not fire before the wake is due: 12.3 ms left starts it
            // for 13 ms. A wake already past gives 0 and not a negative interval.
            m_tooltipTimer.start(std::max(0, static_cast<int>(std::ceil((*next - now) * 1000))));
        }
        scheduleFrame();
    });
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(static_cast<int>(Geo::longPressSeconds * 1000));
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        if (m_state->pressTarget.kind == LurelRingHit::Kind::core && !m_state->longPressFailed) {
            // Marked before the host runs, so a release handled during the callback is not taken
            // for a tap too.
            m_state->longPressFired = true;
            if (onCoreLongPress) {
                onCoreLongPress();
            }
        }
    });
}

// Defined here, where State is complete, because the unique_ptr has to be able to delete it.
LurelRingView::~LurelRingView() = default;

// Replaces the content and rebuilds the state in order of dependence: the menu's label display
// sets the metrics, and the metrics set reveal positions, label widths and tooltip layout. Hover
// and press are dropped without a report through onHoverItem. The reveal state is connected last,
// once the tracks it will retarget exist.
void LurelRingView::setContent(LurelRingContent content) {
    // The old reveal state may outlive this content; left connected, its next change would
    // retarget the new tracks.
    if (m_revealConnection) {
        disconnect(m_revealConnection);
    }
    m_content = std::move(content);
    State& s = *m_state;
    ++s.generation;
    const RingAppearance& appearance = m_content.ringAppearance;
    s.menuLabelDisplay = Geo::menuLabelDisplay(m_content.items, appearance);
    s.metrics = LurelMetrics(appearance, s.menuLabelDisplay);
    s.emptyOrders = Geo::emptyOrders(m_content.items);
    s.motionSuppressed = m_content.revealState && m_content.revealState->motionSuppressed();
    // Content without a reveal state is shown open from the first frame, with no opening motion.
    const bool expanded = !m_content.revealState || m_content.revealState->isExpanded();
    const double now = m_clock.nsecsElapsed() / 1e9;
    auto track = [&](LurelRevealSpec spec) {
        // fromProgress and target agree at first, so a fresh track rests at 1 or at 0 until
        // revealChanged gives it a new target.
        return RevealTrack{std::move(spec), expanded, expanded ? 1.0 : 0.0, now};
    };

    const QHash<QUuid, QString> keys = MenuItem::resolvedSelectionKeys(m_content.items);
    // A 52 pt tile leaves 52 - 8 = 44 pt for its label. paintEvent computes the same width, and
    // the two have to match or fitted lines would not fit.
    const double labelWidth = s.metrics.itemDiameter - Geo::tileTextInset;
    const QFontMetricsF badgeMetrics(s.badgeFont);
    const QFontMetricsF titleMetrics(s.tooltipTitleFont);
    const QFontMetricsF keyMetrics(s.tooltipKeyFont);
    // A negative setting counts as 0.
    const double tooltipMax = static_cast<double>(std::max<int64_t>(0, appearance.tooltipMaxWidth()));
    s.tiles.clear();
    s.tiles.reserve(m_content.items.size());
    // Each item yields exactly one tile, in the same order; the rest of the class indexes both
    // lists together.
    for (const MenuItem& item : m_content.items) {
        State::Tile tile;
        tile.labelDisplay = Geo::effectiveLabelDisplay(item, appearance);
        tile.reveal = track(Geo::itemReveal(item.order, s.metrics));
        const QString title = item.displayTitle();
        if (tile.labelDisplay == LabelDisplay::textOnly) {
            tile.label = fitText(title, TextSize::rowSubtitle, QFont::DemiBold, labelWidth, 2, Geo::tileLabelMinScale);
        } else if (tile.labelDisplay == LabelDisplay::iconAndText) {
            tile.label = fitText(title, TextSize::tag, QFont::DemiBold, labelWidth, 1, Geo::tileLabelMinScale);
            const IconStyle style{TextSize::tileSymbol, Typography::font(TextSize::tileSymbol), LurelColors::ringTextPrimary};
            tile.iconHeight = m_icons.naturalSize(item.icon, style, {18, 18}).height();
        } else {
            // Tooltip: one line per text, the natural width up to the cap, then margins.
            tile.tooltipTitle = elidedLine(title, s.tooltipTitleFont, tooltipMax);
            double width = titleMetrics.horizontalAdvance(tile.tooltipTitle);
            double height = titleMetrics.height();
            if (const auto* keystroke = item.action.as<Action::Keystroke>()) {
                tile.tooltipKey = elidedLine(keystroke->combo.displayString(), s.tooltipKeyFont, tooltipMax);
                // The box is as wide as the wider of the two lines, and the height grows by a 2 pt
                // gap plus the key line. paintEvent places the key line with the same gap.
                width = std::max(width, keyMetrics.horizontalAdvance(tile.tooltipKey));
                height += 2 + keyMetrics.height();
            }
            // The 20 and 12 are margins of 10 pt at each side and 6 pt above and below, which
            // paintEvent takes off again before it draws the text.
            tile.tooltipSize = {std::min(width, tooltipMax) + 20, height + 12};
        }
        tile.selectionKey = keys.value(item.id());
        // An item without a resolved key keeps an empty badgeText, which is how paintEvent knows
        // to draw no badge.
        if (!tile.selectionKey.isEmpty()) {
            tile.badgeText = Geo::badgeDisplay(tile.selectionKey);
            // The minimum of 11 keeps a narrow character such as "I" from giving a sliver: the box
            // is at least 14 wide and 11 high.
            tile.badgeSize = {std::max(11.0, badgeMetrics.horizontalAdvance(tile.badgeText)) + 3,
                              std::max(11.0, badgeMetrics.height())};
        }
        s.tiles.push_back(std::move(tile));
    }
    s.placeholders.clear();
    for (int slot : s.emptyOrders) {
        s.placeholders.push_back(track(Geo::placeholderReveal(slot, s.metrics)));
    }
    s.core = track(Geo::coreReveal());
    s.coreText = fitText(m_content.currentMode, Typography::pixelSize(LurelFonts::lurelModeName()), QFont::DemiBold,
                         Geo::coreTextWidth, 1, Geo::coreTextMinScale);
    // These hold indexes into the old tiles and would point at wrong or absent items from here on.
    s.hovered.reset();
    s.chosen.reset();
    // Forgetting the press means that a button still held down activates nothing in the new
    // content when it is released.
    s.pressTarget = {};
    s.corePressed = false;
    s.corePress.jump(0);
    s.coreDragging = false;
    s.emptyButtonHovered = false;
    m_longPressTimer.stop();
    m_tooltipTimer.stop();

    if (m_content.revealState) {
        // Connected before expand is called below, so that revealChanged hears the change and
        // starts the opening.
        m_revealConnection = connect(m_content.revealState.get(), &LurelRingRevealState::expandedChanged, this,
                                     &LurelRingView::revealChanged);
        // A widget already on screen gets no show event for new content, so the opening starts
        // here; a hidden one waits for showEvent.
        if (isVisible()) {
            m_content.revealState->expand();
        }
    }
    update();
    paintedElementsChanged();
}

void LurelRingView::setMotionSettings(const DesktopMotionSettings* settings) { m_motionSettings = settings; }

void LurelRingView::setIconSources(LurelIconRenderer::FileResolver files, DesktopAppIndex* apps) {
    m_icons.setFileResolver(std::move(files));
    m_icons.setAppIndex(apps);
}

// Paints offscreen ahead of the first showing, so that fonts, glyphs and icons are loaded by then.
// The host's content is put back through setContent, which also resets hover and press; call it
// while the pointer is not in use.
void LurelRingView::prewarm() {
    // A widget not yet laid out has no size, so the hint stands in; a null pixmap could not be
    // painted on.
    const QSize pixels = size().isEmpty() ? sizeHint() : size();
    QPixmap target(pixels);
    auto paintOnce = [&] {
        // A new QPixmap holds undefined pixels, and the ring leaves parts of its widget unpainted.
        target.fill(Qt::transparent);
        render(&target, {}, QRegion(), RenderFlags(DrawChildren));
    };
    // A sample ring with every kind of tile, a badge, a tooltip with its key line and placeholders,
    // so that the fonts and glyphs of any ring are warm; then the host's own content.
    const LurelRingContent own = m_content;
    LurelRingContent sample;
    sample.currentMode = QStringLiteral("Global");
    // Order 0 is both the icon-only tile and the one with a keystroke, so forcing it draws a
    // tooltip with a key line without any hover.
    sample.forcedSelectionOrder = 0;
    const LabelDisplay displays[] = {LabelDisplay::iconOnly, LabelDisplay::iconAndText, LabelDisplay::textOnly};
    // order % 3 gives each label display twice, and orders 0 to 5 leave slots 6 to 11 for
    // placeholders.
    for (int order = 0; order < 6; ++order) {
        const Action action = order == 0 ? Action::keystroke(KeyCombo::cmdShiftV) : Action::text(QString());
        sample.items.emplace_back(QUuid(), L("サンプル Item"), LurelIcon::sfSymbol(QStringLiteral("star")),
                                  action, order, std::nullopt, displays[order % 3]);
    }
    // The sample has no reveal state, so it stands fully open and no element is skipped as
    // transparent.
    setContent(std::move(sample));
    paintOnce();
    setContent(own);
    paintOnce();
    // The empty-ring state's texts and symbol.
    QPainter painter(&target);
    painter.setFont(LurelFonts::lurelLabel());
    painter.drawText(QPointF(0, 20), emptyRingTitle);
    painter.setFont(m_state->buttonFont);
    painter.drawText(QPointF(0, 40), emptyRingButton);
    m_icons.paint(painter, {0, 0, 32, 32}, LurelIcon::sfSymbol(QStringLiteral("square.grid.3x3.topleft.filled")),
                  {std::nullopt, Typography::font(TextSize::largeSymbol), LurelColors::ringTextSecondary});
}

const LurelMetrics& LurelRingView::metrics() const { return m_state->metrics; }
RingAppearance::LabelDisplay LurelRingView::menuLabelDisplay() const { return m_state->menuLabelDisplay; }
const std::vector<int>& LurelRingView::emptyOrders() const { return m_state->emptyOrders; }

// Widget-space area that the ring covers, built from generous shapes around the final positions.
// The reveal's progress plays no part, so the region need not follow each frame of the opening.
QRegion LurelRingView::drawnRegion() const {
    const State& s = *m_state;
    const LurelMetrics& m = s.metrics;
    QRegion region;
    // Corners in ring points; 0 is a plain rectangle and a negative one an ellipse.
    auto add = [&](const QRectF& ringRect, double corner) {
        const QRectF rect(fromRing(ringRect.topLeft()), fromRing(ringRect.bottomRight()));
        if (corner < 0) {
            region += QRegion(rect.toAlignedRect(), QRegion::Ellipse);
        } else if (corner == 0) {
            region += QRegion(rect.toAlignedRect());
        } else {
            QPainterPath path;
            // The corner is given in ring points, and the ratio of the two widths converts it to
            // widget pixels.
            const double radius = corner * rect.width() / ringRect.width();
            path.addRoundedRect(rect, radius, radius);
            region += QRegion(path.toFillPolygon().toPolygon());
        }
    };
    // An empty ring needs this area even with its plate switched off, because the symbol, title
    // and button are laid out from the plate's size.
    if (m.showPlate || m_content.items.empty()) {
        const double half = m.plateSize * 0.5 + 1;
        add(QRectF(-half, -half, 2 * half, 2 * half), m.plateCorner + 1);
    }
    const double inner = m.itemRadius;
    // The disc through the tile centres takes in the core and the gaps between core and tiles.
    add(QRectF(-inner, -inner, 2 * inner, 2 * inner), -1);
    if (m_content.items.empty()) {
        return region;
    }
    // A lifted tile with its badge and stroke.
    const double tileSide = m.itemDiameter * std::max(1.0, m_content.ringAppearance.hoverLift()) + 16;
    // With 52 pt tiles and no lift the side is 52 + 16 = 68, so 8 pt are added at each edge. A
    // lift below 1 does not shrink it.
    auto addTile = [&](int64_t order) {
        const QPointF centre = Geo::itemOffset(order, m);
        add(QRectF(centre.x() - tileSide / 2, centre.y() - tileSide / 2, tileSide, tileSide), m.itemCorner + 8);
    };
    for (size_t index = 0; index < s.tiles.size(); ++index) {
        const int64_t order = m_content.items[index].order;
        addTile(order);
        const State::Tile& tile = s.tiles[index];
        // Added as soon as the tile is hovered, not when the tooltip appears: itemHoverChanged
        // reports a new region at the hover, and nothing reports one when the delay ends.
        if (tile.labelDisplay == LabelDisplay::iconOnly
            && (tile.hovered || isItemSelected(static_cast<int>(index)))) {
            add(Geo::tooltipRect(Geo::itemOffset(order, m), m, tile.tooltipSize).adjusted(-1, -1, 1, 1), 10);
        }
    }
    for (int slot : s.emptyOrders) {
        addTile(slot);
    }
    return region;
}

// Unlike drawnRegion, this counts the tooltip of each icon-only tile, hovered or not, so it leaves
// room for whichever one appears next.
QRectF LurelRingView::reachRect() const {
    const State& s = *m_state;
    QRectF reach = QRectF(drawnRegion().boundingRect());
    for (size_t index = 0; index < s.tiles.size(); ++index) {
        const State::Tile& tile = s.tiles[index];
        if (tile.labelDisplay == LabelDisplay::iconOnly) {
            const QRectF tooltip =
                Geo::tooltipRect(Geo::itemOffset(m_content.items[index].order, s.metrics), s.metrics, tile.tooltipSize);
            reach |= QRectF(fromRing(tooltip.topLeft()), fromRing(tooltip.bottomRight())).adjusted(-1, -1, 1, 1);
        }
    }
    return reach;
}

// Inverse of fromRing. In a 624 pt widget at scale 1 the point (440, 312) becomes (128, 0), the
// centre of slot 3 at the default radius.
QPointF LurelRingView::toRing(const QPointF& widgetPoint) const {
    // A scale of zero or less is read as 1, which keeps the division below defined. fromRing and
    // paintEvent apply the same rule, so hits stay on what is drawn.
    const double scale = m_content.scale > 0 ? m_content.scale : 1.0;
    // The centre is taken from a QRectF because QRect::center works on whole pixels: a 624 wide
    // rectangle would give 311 and not 312.
    return (widgetPoint - QRectF(rect()).center()) / scale;
}

QPointF LurelRingView::fromRing(const QPointF& ringPoint) const {
    const double scale = m_content.scale > 0 ? m_content.scale : 1.0;
    return ringPoint * scale + QRectF(rect()).center();
}

namespace {

// The empty-ring state's layout around the ring's centre: symbol, title and button, 11 pt apart.
struct EmptyRingLayout {
    QRectF symbol;
    QRectF title;
    QRectF button;
};

// Painting, hit testing and the accessibility elements share this layout, so the button is
// clickable exactly where it is drawn. It must be given the fonts the texts are drawn with.
EmptyRingLayout emptyRingLayout(double plateSize, const QFont& titleFont, const QFont& buttonFont) {
    // Leaves 36 pt free at each side: a 354 pt plate gives a 282 pt title line.
    const double width = plateSize - 72;
    const double symbolSide = 26 * LurelIconRenderer::symbolScale;
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF buttonMetrics(buttonFont);
    const double titleHeight = titleMetrics.height();
    const QSizeF button(buttonMetrics.horizontalAdvance(emptyRingButton) + 28, buttonMetrics.height() + 14);
    const double height = symbolSide + 11 + titleHeight + 11 + button.height();
    // Starting at minus half the total height centres the whole column on the ring's centre.
    double y = -height * 0.5;
    EmptyRingLayout layout;
    layout.symbol = {-symbolSide * 0.5, y, symbolSide, symbolSide};
    y += symbolSide + 11;
    layout.title = {-width * 0.5, y, width, titleHeight};
    y += titleHeight + 11;
    layout.button = {-button.width() * 0.5, y, button.width(), button.height()};
    return layout;
}

bool insideRounded(const QPointF& point, const QPointF& centre, double side, double corner) {
    return roundedSquare(centre, side, corner).contains(point);
}

} // namespace

// Finds the topmost target under a widget point. Tiles are tested at their expanded places even
// while the ring is still opening, so targets do not move under the pointer.
LurelRingHit LurelRingView::hitTest(const QPointF& widgetPoint) const {
    const State& s = *m_state;
    const QPointF p = toRing(widgetPoint);
    if (m_content.items.empty()) {
        const EmptyRingLayout layout = emptyRingLayout(s.metrics.plateSize, LurelFonts::lurelLabel(), s.buttonFont);
        QPainterPath capsule;
        const double r = layout.button.height() * 0.5;
        capsule.addRoundedRect(layout.button, r, r);
        return capsule.contains(p) ? LurelRingHit{LurelRingHit::Kind::emptyButton, -1} : LurelRingHit{};
    }
    // Tested before the tiles, so the core wins wherever a large tile reaches over it.
    if (std::hypot(p.x(), p.y()) <= LurelDimensions::coreDiameter * 0.5) {
        return {LurelRingHit::Kind::core, -1};
    }
    const bool suppressed = reduceMotion() || !m_content.ringAppearance.animationsEnabled();
    const double lift = suppressed ? 1.0 : m_content.ringAppearance.hoverLift();
    // The hovered tile keeps the pointer while it is on its lifted outline, so that overlapping
    // neighbours do not take hover back and forth.
    if (s.hovered && *s.hovered < static_cast<int>(m_content.items.size())) {
        const int index = *s.hovered;
        const double side = s.metrics.itemDiameter * std::max(1.0, lift);
        // Side and corner grow by the same lift that paintEvent scales the tile with: 52 pt at a
        // lift of 1.1 is tested as 57.2 pt.
        if (insideRounded(p, Geo::itemOffset(m_content.items[index].order, s.metrics), side,
                          s.metrics.itemCorner * std::max(1.0, lift))) {
            return {LurelRingHit::Kind::item, index};
        }
    }
    // Backwards, because later tiles are painted over earlier ones and the upper one should take
    // the pointer.
    for (int index = static_cast<int>(m_content.items.size()) - 1; index >= 0; --index) {
        if (insideRounded(p, Geo::itemOffset(m_content.items[index].order, s.metrics), s.metrics.itemDiameter,
                          s.metrics.itemCorner)) {
            return {LurelRingHit::Kind::item, index};
        }
    }
    // After the tiles, since placeholders are painted beneath them. The index returned is the slot
    // number, not a position in emptyOrders.
    for (auto it = s.emptyOrders.rbegin(); it != s.emptyOrders.rend(); ++it) {
        if (insideRounded(p, Geo::itemOffset(*it, s.metrics), s.metrics.itemDiameter, s.metrics.itemCorner)) {
            return {LurelRingHit::Kind::placeholder, *it};
        }
    }
    return {};
}

// Brings hover, the empty ring's button and a running core press in line with a pointer position
// in widget coordinates; nullopt stands for a pointer that has left.
void LurelRingView::hoverAt(const std::optional<QPointF>& widgetPoint) {
    State& s = *m_state;
    const LurelRingHit hit = widgetPoint ? hitTest(*widgetPoint) : LurelRingHit{};
    const int target = hit.kind == LurelRingHit::Kind::item ? hit.index : -1; // -1: no tile
    // Crossing between overlapping tiles enters the new one before the old one is left; the leave
    // then finds another tile hovered and reports nothing.
    const int generation = s.generation;
    if (target >= 0 && !s.tiles[target].hovered) {
        itemHoverChanged(target, true);
        // The host set new content from its hover callback, so the hit and the target index
        // describe tiles that no longer exist.
        if (generation != s.generation) {
            return;
        }
    }
    for (int index = 0; index < static_cast<int>(s.tiles.size()); ++index) {
        if (s.tiles[index].hovered && target != index) {
            itemHoverChanged(index, false);
        }
    }
    const bool onButton = hit.kind == LurelRingHit::Kind::emptyButton;
    if (onButton != s.emptyButtonHovered) {
        s.emptyButtonHovered = onButton;
        update();
    }
    // A long press ends once the pointer moves too far; a drag follows every move.
    if (widgetPoint && s.pressTarget.kind == LurelRingHit::Kind::core) {
        // Measured from where the press began, not from the previous move, so small steps add up.
        const QPointF moved = toRing(*widgetPoint) - s.pressPoint;
        // With a drag handler installed the first move already drags; the slop and the long press
        // apply just to rings without one.
        if (onCoreDrag || onCoreDragEnded) {
            s.coreDragging = true;
            if (!s.corePressed) {
                s.corePressed = true;
                s.corePress.retarget(1, m_clock.nsecsElapsed() / 1e9, corePressSpring);
                scheduleFrame();
            }
            if (onCoreDrag) {
                // Runs for each move but passes no position, so the host has to find the pointer
                // itself.
                onCoreDrag();
            }
        } else if (!s.longPressFired && !s.longPressFailed && std::hypot(moved.x(), moved.y()) > Geo::longPressSlop) {
            // The slop is 12 pt in a straight line: a move of (8, 8) is about 11.3 and keeps the
            // press, (9, 9) is about 12.7 and ends it.
            s.longPressFailed = true;
            m_longPressTimer.stop();
            if (s.corePressed) {
                s.corePressed = false;
                s.corePress.retarget(0, m_clock.nsecsElapsed() / 1e9, corePressSpring);
                scheduleFrame();
            }
        }
    }
}

// Mended: a tile's leave clears the hover only when that tile is the hovered one, so an enter on
// an overlapping neighbour reported before the old tile's leave keeps the new hover.
void LurelRingView::itemHoverChanged(int index, bool hovering) {
    State& s = *m_state;
    if (index < 0 || index >= static_cast<int>(s.tiles.size())) {
        return;
    }
    State::Tile& tile = s.tiles[index];
    const double now = m_clock.nsecsElapsed() / 1e9;
    const bool suppressed = reduceMotion() || !m_content.ringAppearance.animationsEnabled();
    if (tile.hovered != hovering) {
        tile.hovered = hovering;
        // With motion suppressed the colours still change over a short ease; paintEvent leaves out
        // the lift, which is the part that moves.
        tile.hover.retarget(hovering ? 1 : 0, now, suppressed ? hoverEase : hoverSpring);
        paintedElementStateChanged(index);
        if (onDrawnRegionChanged) {
            onDrawnRegionChanged();
        }
    }
    if (hovering) {
        // The delay is the same for each entry, so pushing at the back keeps the queue sorted.
        // Leaving the tile does not remove the wake; the timer's handler checks the hover when it
        // comes due.
        tile.tooltipWakes.push_back(now + Geo::tooltipDelaySeconds);
        // A running timer is already set for an earlier wake and must not be pushed back; its
        // handler arms it again for the next one.
        if (!m_tooltipTimer.isActive()) {
            m_tooltipTimer.start(static_cast<int>(Geo::tooltipDelaySeconds * 1000));
        }
        s.hovered = index;
        if (onHoverItem) {
            // A copy: the host may set new content from inside the callback.
            const MenuItem item = m_content.items[index];
            onHoverItem(item);
        }
    } else {
        if (tile.tooltipShown) {
            tile.tooltipShown = false;
            tile.tooltip.retarget(0, now, suppressed ? std::nullopt : std::optional(tooltipFade));
        }
        // After a crossing s.hovered already names the new tile, so the old tile's leave must not
        // tell the host that nothing is hovered.
        if (s.hovered == index) {
            s.hovered.reset();
            if (onHoverItem) {
                onHoverItem(std::nullopt);
            }
        }
    }
    scheduleFrame();
}

std::optional<MenuItem> LurelRingView::hoveredItem() const {
    if (!m_state->hovered) {
        return std::nullopt;
    }
    // The index is valid because setContent clears it whenever the items change.
    return m_content.items[*m_state->hovered];
}

// Marks the item for accessibility without touching hover or painting. The mark stays until the
// next setContent; an id that is not among the items changes nothing.
void LurelRingView::announceChosen(const QUuid& itemID) {
    for (size_t index = 0; index < m_content.items.size(); ++index) {
        if (m_content.items[index].id() == itemID) {
            m_state->chosen = static_cast<int>(index);
            paintedElementStateChanged(static_cast<int>(index));
            return;
        }
    }
}

bool LurelRingView::isItemSelected(int index) const {
    if (index < 0 || index >= static_cast<int>(m_state->tiles.size())) {
        return false;
    }
    const int64_t order = m_content.items[index].order;
    // Compared by slot order and not by index, so two items that share an order are both forced.
    const bool forced = (m_content.forcedSelectionOrder && *m_content.forcedSelectionOrder == order) ||
                        (LurelRingDebug::forceHoverOrder && *LurelRingDebug::forceHoverOrder == order);
    return m_state->tiles[index].hovered || forced;
}

// A forced tile shows its tooltip at once, while a hovered one has to wait for the delay. Tiles
// with a label have none.
bool LurelRingView::isTooltipShown(int index) const {
    if (index < 0 || index >= static_cast<int>(m_state->tiles.size())) {
        return false;
    }
    const State::Tile& tile = m_state->tiles[index];
    if (tile.labelDisplay != LabelDisplay::iconOnly) {
        return false;
    }
    const int64_t order = m_content.items[index].order;
    const bool forced = (m_content.forcedSelectionOrder && *m_content.forcedSelectionOrder == order) ||
                        (LurelRingDebug::forceHoverOrder && *LurelRingDebug::forceHoverOrder == order);
    return tile.tooltipShown || forced;
}

bool LurelRingView::isCorePressed() const { return m_state->corePressed; }
bool LurelRingView::isEmptyButtonHovered() const { return m_state->emptyButtonHovered; }

QSize LurelRingView::sizeHint() const { return {624, 624}; }

// Turns each track toward the new target from wherever it stands now, so closing a ring that is
// half open does not first jump to fully open.
void LurelRingView::revealChanged(bool expanded) {
    const double now = m_clock.nsecsElapsed() / 1e9;
    State& s = *m_state;
    auto retarget = [&](RevealTrack& track) {
        // Must be read before target and changedAt are overwritten, because the progress is
        // computed from both.
        track.fromProgress = track.progress(now, s.motionSuppressed);
        track.target = expanded;
        track.changedAt = now;
    };
    for (State::Tile& tile : s.tiles) {
        retarget(tile.reveal);
    }
    for (RevealTrack& track : s.placeholders) {
        retarget(track);
    }
    retarget(s.core);
    scheduleFrame();
}

// Call this after any change to a tween or track. The update shows the new state without waiting
// for the first tick, and the timer keeps frames coming until tick stops it.
void LurelRingView::scheduleFrame() {
    update();
    if (!m_frameTimer.isActive()) {
        m_frameTimer.start();
    }
}

void LurelRingView::tick() {
    const double now = m_clock.nsecsElapsed() / 1e9;
    const State& s = *m_state;
    // Pending tooltip wakes are not counted: they have their own timer, which calls scheduleFrame
    // once a fade begins.
    bool running = s.core.running(now, s.motionSuppressed) || s.corePress.running(now);
    for (const State::Tile& tile : s.tiles) {
        running = running || tile.reveal.running(now, s.motionSuppressed) || tile.hover.running(now) ||
                  tile.tooltip.running(now);
    }
    for (const RevealTrack& track : s.placeholders) {
        running = running || track.running(now, s.motionSuppressed);
    }
    // Requested before the timer can stop, so the final resting frame is painted too.
    update();
    if (!running) {
        m_frameTimer.stop();
    }
}

// Governs hover lift and tooltip fades, together with the appearance's own switch. Opening and
// closing follow the reveal state's motionSuppressed instead. Without settings, motion is not
// reduced.
bool LurelRingView::reduceMotion() const { return m_motionSettings && m_motionSettings->reduceMotion(); }

// The opening starts when the widget is shown, so none of it passes unseen. A state that is
// already expanded emits nothing.
void LurelRingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_content.revealState) {
        m_content.revealState->expand();
    }
}

void LurelRingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden ring runs no timer; the next content starts afresh.
    m_frameTimer.stop();
    m_tooltipTimer.stop();
    m_longPressTimer.stop();
    // The release may not reach a hidden widget; a press kept here would make later moves look
    // like part of it.
    m_state->pressTarget = {};
}

void LurelRingView::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position()); }

void LurelRingView::leaveEvent(QEvent*) {
    // While a press is held the hover stays as it is; a release away from the pressed target
    // evaluates it again.
    if (m_state->pressTarget.kind == LurelRingHit::Kind::none) {
        hoverAt(std::nullopt);
    }
}

void LurelRingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    State& s = *m_state;
    s.pressTarget = hitTest(event->position());
    s.pressPoint = toRing(event->position());
    s.longPressFired = false;
    s.longPressFailed = false;
    s.coreDragging = false;
    // The core sinks at once and the timer runs only where a long press has a handler and no drag
    // handler competes for the press. With a drag handler, hoverAt shows the press on the first
    // move.
    if (s.pressTarget.kind == LurelRingHit::Kind::core && !onCoreDrag && !onCoreDragEnded && onCoreLongPress) {
        s.corePressed = true;
        s.corePress.retarget(1, m_clock.nsecsElapsed() / 1e9, corePressSpring);
        m_longPressTimer.start();
        scheduleFrame();
    }
}

void LurelRingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    State& s = *m_state;
    // Copied and cleared first: hoverAt below would otherwise treat the release position as one
    // more move of the press, and a callback may replace the content.
    const LurelRingHit pressed = s.pressTarget;
    s.pressTarget = {};
    m_longPressTimer.stop();
    if (s.corePressed) {
        s.corePressed = false;
        s.corePress.retarget(0, m_clock.nsecsElapsed() / 1e9, corePressSpring);
        scheduleFrame();
    }
    const bool wasDragging = s.coreDragging;
    s.coreDragging = false;
    if (wasDragging && onCoreDragEnded) {
        onCoreDragEnded();
    }
    const LurelRingHit released = hitTest(event->position());
    // Like a button, a target acts only when the press ends where it began. Sliding off cancels
    // the action, and the hover then catches up with the pointer.
    if (pressed.kind == LurelRingHit::Kind::none || !(released == pressed)) {
        hoverAt(event->position());
        return;
    }
    switch (pressed.kind) {
    case LurelRingHit::Kind::item:
        if (onActivate) {
            // A copy, because the host may replace the content while it handles the activation.
            const MenuItem item = m_content.items[pressed.index];
            onActivate(item);
        }
        break;
    case LurelRingHit::Kind::placeholder:
    case LurelRingHit::Kind::emptyButton:
        if (onRequestSettings) {
            onRequestSettings();
        }
        break;
    case LurelRingHit::Kind::core:
        // A long press that was reported, or one that failed because the pointer strayed, must not
        // switch the mode as well.
        if (!s.longPressFired && !s.longPressFailed && onModeSwitch) {
            onModeSwitch();
        }
        break;
    case LurelRingHit::Kind::none:
        break;
    }
}

// Elements are numbered items first, then empty slots, then the core; five items in distinct slots
// give 5 + 7 + 1 = 13. An empty ring has its title at 0 and its button at 1. paintedElement and
// pressPaintedElement depend on this numbering.
int LurelRingView::paintedElementCount() const {
    if (m_content.items.empty()) {
        return 2;
    }
    return static_cast<int>(m_content.items.size() + m_state->emptyOrders.size()) + 1;
}

// Expects an index below paintedElementCount: there is no range check, and an index past the slots
// is described as the core. Rectangles are in widget coordinates, rounded outward to whole pixels,
// and ignore the lift.
PaintedElement LurelRingView::paintedElement(int index) const {
    const State& s = *m_state;
    const double scale = m_content.scale > 0 ? m_content.scale : 1.0;
    auto widgetRect = [&](const QRectF& ringRect) {
        return QRectF(fromRing(ringRect.topLeft()), fromRing(ringRect.bottomRight())).toAlignedRect();
    };
    PaintedElement element;
    if (m_content.items.empty()) {
        const EmptyRingLayout layout = emptyRingLayout(s.metrics.plateSize, LurelFonts::lurelLabel(), s.buttonFont);
        if (index == 0) {
            element.name = emptyRingTitle;
            element.role = QAccessible::StaticText;
            element.rect = widgetRect(layout.title);
            element.pressable = false;
        } else {
            element.name = emptyRingButton;
            element.rect = widgetRect(layout.button);
        }
        return element;
    }
    const int items = static_cast<int>(m_content.items.size());
    const int emptySlots = static_cast<int>(s.emptyOrders.size());
    auto tileRect = [&](int64_t order) {
        const QPointF centre = fromRing(Geo::itemOffset(order, s.metrics));
        const double side = s.metrics.itemDiameter * scale;
        return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side).toAlignedRect();
    };
    if (index < items) {
        const MenuItem& item = m_content.items[static_cast<size_t>(index)];
        element.name = item.displayTitle();
        element.role = QAccessible::MenuItem;
        if (const auto* keystroke = item.action.as<Action::Keystroke>()) {
            element.value = keystroke->combo.displayString();
        }
        element.identifier = A11y::lurelRing::item(static_cast<int>(item.order));
        element.rect = tileRect(item.order);
        element.selectable = true;
        // A key choice counts like a hover here, so assistive technology learns of an item picked
        // without the pointer.
        element.selected = isItemSelected(index) || s.chosen == index;
        element.focused = s.tiles[static_cast<size_t>(index)].hovered || s.chosen == index;
        element.keyBinding = s.tiles[static_cast<size_t>(index)].badgeText;
    } else if (index < items + emptySlots) {
        element.name = loc("空きスロット");
        element.rect = tileRect(s.emptyOrders[static_cast<size_t>(index - items)]);
    } else {
        element.name = loc("%1 モード").arg(m_content.currentMode);
        element.identifier = A11y::lurelRing::core;
        // Where a tap on the core switches nothing (the look's preview), it is a label, not a button
        // that no key could reach.
        if (!onModeSwitch) {
            element.role = QAccessible::StaticText;
            element.pressable = false;
        }
        const double side = LurelDimensions::coreDiameter * scale;
        const QPointF centre = fromRing({0, 0});
        element.rect = QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side).toAlignedRect();
    }
    return element;
}

// Does for assistive technology what a click does, through the same callbacks. Unlike
// paintedElement it checks the index, so a stale one is ignored.
void LurelRingView::pressPaintedElement(int index) {
    if (index < 0 || index >= paintedElementCount()) {
        return;
    }
    const int items = static_cast<int>(m_content.items.size());
    const int emptySlots = static_cast<int>(m_state->emptyOrders.size());
    if (items == 0) {
        // Index 0 is the title, which is plain text and does nothing.
        if (index == 1 && onRequestSettings) {
            onRequestSettings();
        }
    } else if (index < items) {
        if (onActivate) {
            const MenuItem item = m_content.items[static_cast<size_t>(index)]; // the host may replace the content
            onActivate(item);
        }
    } else if (index < items + emptySlots) {
        if (onRequestSettings) {
            onRequestSettings();
        }
    } else if (onModeSwitch) {
        onModeSwitch();
    }
}

// Paints from back to front: plate, placeholders, tiles, core, badges, tooltips. hitTest follows
// the same order for tiles over placeholders, so a change here may need one there. The time is
// read once, which puts all elements of a frame at the same moment.
void LurelRingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const State& s = *m_state;
    const LurelMetrics& m = s.metrics;
    const double now = m_clock.nsecsElapsed() / 1e9;
    const bool suppressed = reduceMotion() || !m_content.ringAppearance.animationsEnabled();
    // Translate before scale: the origin becomes the widget's centre and one unit one ring point,
    // matching fromRing.
    painter.translate(QRectF(rect()).center());
    const double scale = m_content.scale > 0 ? m_content.scale : 1.0;
    painter.scale(scale, scale);

    // The plate, its rim and a hairline just inside the rim.
    if (m.showPlate) {
        const QRectF plate(-m.plateSize * 0.5, -m.plateSize * 0.5, m.plateSize, m.plateSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LurelColors::ringPlate);
        painter.drawRoundedRect(plate, m.plateCorner, m.plateCorner);
        strokeInside(painter, plate, m.plateCorner, LurelColors::ringPlateRim, 1);
        // One point further in, with the corner reduced by one, so both curves share a centre.
        strokeInside(painter, plate.adjusted(1, 1, -1, -1), m.plateCorner - 1, LurelColors::ringHairline, 1);
    }

    if (m_content.items.empty()) {
        const EmptyRingLayout layout = emptyRingLayout(m.plateSize, LurelFonts::lurelLabel(), s.buttonFont);
        m_icons.paint(painter, layout.symbol, LurelIcon::sfSymbol(QStringLiteral("square.grid.3x3.topleft.filled")),
                      {std::nullopt, Typography::font(TextSize::largeSymbol), LurelColors::ringTextSecondary});
        painter.setFont(LurelFonts::lurelLabel());
        painter.setPen(LurelColors::ringTextPrimary);
        painter.drawText(layout.title, Qt::AlignCenter,
                         elidedLine(emptyRingTitle, LurelFonts::lurelLabel(), layout.title.width()));
        const double r = layout.button.height() * 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.emptyButtonHovered ? LurelColors::ringTileRaised : LurelColors::ringCoreText);
        painter.drawRoundedRect(layout.button, r, r);
        painter.setFont(s.buttonFont);
        painter.setPen(LurelColors::ringCore);
        painter.drawText(layout.button, Qt::AlignCenter, emptyRingButton);
        // An empty ring has neither core nor slots, which is also why hitTest offers nothing but
        // the button there.
        return;
    }

    // Dashed placeholders in the empty slots.
    const QRectF tileRect(-m.itemDiameter * 0.5, -m.itemDiameter * 0.5, m.itemDiameter, m.itemDiameter);
    for (const RevealTrack& track : s.placeholders) {
        const LurelRevealForm form = lurelRevealForm(track.spec, track.progress(now, s.motionSuppressed));
        // A fully collapsed placeholder is transparent, so the drawing is skipped.
        if (form.opacity <= 0) {
            continue;
        }
        painter.save();
        applyForm(painter, form);
        strokeInside(painter, tileRect, m.itemCorner, LurelColors::ringHairline, 1, {3, 3});
        m_icons.paint(painter, tileRect, LurelIcon::sfSymbol(QStringLiteral("plus")),
                      {std::nullopt, Typography::font(TextSize::smallSymbol, QFont::Medium), LurelColors::ringTextMuted});
        painter.restore();
    }

    // Tiles, in the order of the items.
    std::vector<LurelRevealForm> forms(s.tiles.size());
    for (size_t index = 0; index < s.tiles.size(); ++index) {
        const State::Tile& tile = s.tiles[index];
        const MenuItem& item = m_content.items[index];
        // Kept for the tooltip pass below, which has to move with the tile.
        forms[index] = lurelRevealForm(tile.reveal.spec, tile.reveal.progress(now, s.motionSuppressed));
        if (forms[index].opacity <= 0) {
            continue;
        }
        // A tile forced from outside has no hover tween running, so it is drawn fully selected at
        // once.
        const bool forced = isItemSelected(static_cast<int>(index)) && !tile.hovered;
        // Up to 1.2 is let through so that the spring's overshoot shows in the lift: with a
        // hoverLift of 1.1, h = 0.5 scales by 1.05 and h = 1.2 by 1.12.
        const double h = forced ? 1.0 : std::clamp(tile.hover.value(now), 0.0, 1.2);
        const double lift = suppressed ? 1.0 : 1.0 + (m_content.ringAppearance.hoverLift() - 1.0) * h;
        painter.save();
        applyForm(painter, forms[index]);
        // Multiplies with the reveal's own scale, so a tile hovered during the opening keeps both
        // motions.
        painter.scale(lift, lift);
        // Colours and rim width use the value capped at 1, so an overshoot does not thicken the
        // rim beyond 1.5 pt.
        const double t = std::clamp(h, 0.0, 1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mixColor(LurelColors::ringTile, LurelColors::ringTileRaised, t));
        painter.drawRoundedRect(tileRect, std::min(m.itemCorner, m.itemDiameter * 0.5),
                                std::min(m.itemCorner, m.itemDiameter * 0.5));
        strokeInside(painter, tileRect, m.itemCorner, mixColor(LurelColors::ringHairline, LurelColors::ringLime, t),
                     1 + 0.5 * t);
        painter.setPen(LurelColors::ringTextPrimary);
        const double labelWidth = m.itemDiameter - Geo::tileTextInset;
        auto drawLabel = [&](double top) {
            painter.setFont(tile.label.font);
            painter.setPen(LurelColors::ringTextPrimary);
            for (const QString& line : tile.label.lines) {
                painter.drawText(QRectF(-labelWidth * 0.5, top, labelWidth, tile.label.lineHeight), Qt::AlignCenter,
                                 line);
                top += tile.label.lineHeight;
            }
        };
        switch (tile.labelDisplay) {
        case LabelDisplay::iconOnly:
            m_icons.paint(painter, tileRect, item.icon, {TextSize::iconOnlyTileSymbol, Typography::font(TextSize::iconOnlyTileSymbol), LurelColors::ringTextPrimary});
            break;
        case LabelDisplay::iconAndText: {
            // Icon, a 2 pt gap and the label are centred as one block: an 18 pt icon over a 12 pt
            // label is 32 high, so it starts at -16 and the label at 4.
            const double height = tile.iconHeight + 2 + tile.label.height();
            const double top = -height * 0.5;
            m_icons.paint(painter, QRectF(-m.itemDiameter * 0.5, top, m.itemDiameter, tile.iconHeight), item.icon,
                          {TextSize::tileSymbol, Typography::font(TextSize::tileSymbol), LurelColors::ringTextPrimary});
            drawLabel(top + tile.iconHeight + 2);
            break;
        }
        case LabelDisplay::textOnly:
            drawLabel(-tile.label.height() * 0.5);
            break;
        }
        painter.restore();
    }

    // The core.
    {
        const LurelRevealForm form = lurelRevealForm(s.core.spec, s.core.progress(now, s.motionSuppressed));
        painter.save();
        applyForm(painter, form);
        // At rest the factor is 1, halfway through the press 0.97, and fully pressed 0.94.
        const double pressScale = 1.0 + (Geo::pressedCoreScale - 1.0) * s.corePress.value(now);
        painter.scale(pressScale, pressScale);
        const double d = LurelDimensions::coreDiameter;
        const QRectF core(-d * 0.5, -d * 0.5, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LurelColors::ringCore);
        painter.drawEllipse(core);
        const bool appActive = Geo::coreIsAppActive(m_content.currentMode, m_content.coreIconBundleID);
        const double rim = appActive ? 1.5 : 1.0;
        painter.setPen(QPen(appActive ? LurelColors::ringCoreText : LurelColors::ringHairline, rim));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the rim, since the pen is centred on the ellipse; the thicker rim then
        // grows inward and the core keeps its diameter.
        painter.drawEllipse(core.adjusted(rim * 0.5, rim * 0.5, -rim * 0.5, -rim * 0.5));
        // An icon takes the place of the mode's name, so the two are not drawn together.
        if (m_content.coreIconBundleID) {
            m_icons.paint(painter, QRectF(-19, -19, 38, 38), LurelIcon::appIcon(*m_content.coreIconBundleID),
                          {std::nullopt, Typography::font(TextSize::smallSymbol), LurelColors::ringCoreText});
        } else if (!s.coreText.lines.isEmpty()) {
            painter.setFont(s.coreText.font);
            painter.setPen(Geo::coreIsPending(m_content.currentMode) ? LurelColors::ringTextMuted
                                                                     : LurelColors::ringCoreText);
            painter.drawText(QRectF(-Geo::coreTextWidth * 0.5, -s.coreText.lineHeight * 0.5, Geo::coreTextWidth,
                                    s.coreText.lineHeight),
                             Qt::AlignCenter, s.coreText.lines.front());
        }
        painter.restore();
    }

    // Selection-key badges, over everything but the tooltips.
    for (size_t index = 0; index < s.tiles.size(); ++index) {
        const State::Tile& tile = s.tiles[index];
        if (tile.badgeText.isEmpty()) {
            continue;
        }
        const LurelRevealSpec spec = Geo::badgeReveal(m_content.items[index].order, m, s.menuLabelDisplay);
        // The badge has its own positions but uses the tile's progress. Both have the same order
        // and so the same delay, which keeps the badge attached to its tile through the reveal.
        const LurelRevealForm form = lurelRevealForm(spec, tile.reveal.progress(now, s.motionSuppressed));
        if (form.opacity <= 0) {
            continue;
        }
        painter.save();
        applyForm(painter, form);
        const QRectF box(-tile.badgeSize.width() * 0.5, -tile.badgeSize.height() * 0.5, tile.badgeSize.width(),
                         tile.badgeSize.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(LurelColors::ringCore, 0.88));
        painter.drawRoundedRect(box, 3.5, 3.5);
        painter.setFont(s.badgeFont);
        painter.setPen(withOpacity(LurelColors::ringCoreText, 0.92));
        painter.drawText(box, Qt::AlignCenter, tile.badgeText);
        painter.restore();
    }

    // Tooltips above icon-only tiles; they follow the tile's reveal but not its lift.
    for (size_t index = 0; index < s.tiles.size(); ++index) {
        const State::Tile& tile = s.tiles[index];
        if (tile.labelDisplay != LabelDisplay::iconOnly || forms[index].opacity <= 0) {
            continue;
        }
        const bool forced = isItemSelected(static_cast<int>(index)) && !tile.hovered;
        // The spring-free fade is still clamped, and a forced tile skips it altogether.
        const double opacity = forced ? 1.0 : std::clamp(tile.tooltip.value(now), 0.0, 1.0);
        if (opacity <= 0) {
            continue;
        }
        painter.save();
        LurelRevealForm form = forms[index];
        applyForm(painter, form);
        // Multiplied with the reveal's opacity: a tooltip half faded in on a half-revealed tile is
        // drawn at 0.25.
        painter.setOpacity(painter.opacity() * opacity);
        // The tile's centre is (0, 0) here because applyForm has already moved the origin there;
        // passing the real offset would count it twice.
        const QRectF box = Geo::tooltipRect({0, 0}, m, tile.tooltipSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LurelColors::ringCore);
        painter.drawRoundedRect(box, 9, 9);
        strokeInside(painter, box, 9, LurelColors::ringHairline, 1);
        // Takes off the margins that setContent added to tooltipSize, leaving the measured text
        // area.
        const QRectF text = box.adjusted(10, 6, -10, -6);
        const double titleHeight = QFontMetricsF(s.tooltipTitleFont).height();
        painter.setFont(s.tooltipTitleFont);
        painter.setPen(LurelColors::ringCoreText);
        painter.drawText(QRectF(text.left(), text.top(), text.width(), titleHeight), Qt::AlignCenter,
                         tile.tooltipTitle);
        if (!tile.tooltipKey.isEmpty()) {
            painter.setFont(s.tooltipKeyFont);
            painter.setPen(withOpacity(LurelColors::ringCoreText, 0.7));
            painter.drawText(QRectF(text.left(), text.top() + titleHeight + 2, text.width(),
                                    QFontMetricsF(s.tooltipKeyFont).height()),
                             Qt::AlignCenter, tile.tooltipKey);
        }
        painter.restore();
    }
}

} // namespace tessarune
