/*
 * Shows a sample ring in a floating panel that is built on the first show and dropped on hide.
 * show() fills the ring, places the panel and raises it; update() only refills it, so the panel
 * stays where it is. Placement asks the keep-clear callback and the screens anew each time, until
 * a drag marks the panel as moved by the user. The ring's drag callbacks lead back to dragMoved()
 * and dragEnded(), which share the grab offset.
 */
#include "Features/Settings/Panes/AppearancePreviewController.hpp"

#include "DesignSystem/A11y.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/Settings/Panes/AppearancePreviewPlacement.hpp"
#include "Platform/ScreenLayout.hpp"
#include "Utilities/Localization.hpp"

#include <QUuid>

namespace tessarune {

AppearancePreviewController::AppearancePreviewController(ScreenLayout& screens, FloatingWindowSupport* windows,
                                                         const DesktopMotionSettings* motion, QObject* parent)
    : QObject(parent), m_screens(screens), m_windows(windows), m_motion(motion) {}

AppearancePreviewController::~AppearancePreviewController() {
    // Deleted at once, as no later hide() will do it. A panel already handed to deleteLater() is
    // no longer in m_panel and is not deleted twice.
    delete m_panel.data();
}

FloatingLurelPanel* AppearancePreviewController::panel() const {
    return m_panel.data();
}

const std::vector<MenuItem>& AppearancePreviewController::previewItems() {
    // A function-local static is initialised once, so the random identifiers stay the same through
    // every refill of the ring. `order` numbers the samples from 0 to 11.
    static const std::vector<MenuItem> items = [] {
        const std::pair<const char*, const char*> samples[] = {
            {QT_TRID_NOOP("スクショ"), "camera.viewfinder"},      {QT_TRID_NOOP("クリップボード履歴"), "doc.on.clipboard"},
            {"Writer", "square.and.pencil"},         {QT_TRID_NOOP("コピー"), "doc.on.doc"},
            {QT_TRID_NOOP("集中モード"), "moon.fill"},             {QT_TRID_NOOP("ターミナル"), "terminal"},
            {QT_TRID_NOOP("署名"), "signature"},                   {QT_TRID_NOOP("アプリ別"), "arrow.right.circle"},
            {QT_TRID_NOOP("再読み込み"), "arrow.clockwise"},       {QT_TRID_NOOP("スリープ"), "powersleep"},
            {QT_TRID_NOOP("ミュート"), "speaker.slash.fill"},      {QT_TRID_NOOP("検索"), "magnifyingglass"},
        };
        std::vector<MenuItem> made;
        int64_t order = 0;
        for (const auto& [title, symbol] : samples) {
            made.emplace_back(QUuid::createUuid(), L(title), LurelIcon::sfSymbol(QString::fromLatin1(symbol)),
                              Action::text(QStringLiteral("preview")), order++);
        }
        return made;
    }();
    return items;
}

QString AppearancePreviewController::modeName() {
    return loc("プレビュー");
}

void AppearancePreviewController::show(const RingAppearance& appearance) {
    // A second show without a hide reuses the panel and its callbacks, but still refills, places
    // and raises it.
    if (!m_panel) {
        m_panel = new FloatingLurelPanel(m_windows);
        m_panel->setObjectName(A11y::settings::appearancePreview);
        m_panel->setAccessibleName(modeName()); // the window a reader meets beside Settings
        LurelRingView& ring = m_panel->ringView();
        ring.setMotionSettings(m_motion);
        ring.onActivate = [](const MenuItem&) {}; // a sample item runs nothing
        // The callbacks hold a guarded pointer because a hidden panel waits for its deferred
        // deletion and may outlive this controller.
        QPointer<AppearancePreviewController> self(this);
        ring.onCoreDrag = [self] {
            if (self) {
                self->dragMoved();
            }
        };
        ring.onCoreDragEnded = [self] {
            if (self) {
                self->dragEnded();
            }
        };
    }
    // The ring is filled before place(), which measures the panel's reach. Clearing m_dragged lets
    // placeAgain() move the panel again after this showing.
    setRing(appearance);
    m_dragged = false;
    place();
    m_panel->show();
    m_panel->raise();
}

void AppearancePreviewController::placeAgain() {
    if (m_panel && !m_dragged) {
        place();
    }
}

// Needs a panel; both callers make sure of one. toAlignedRect() rounds outwards, so a partly
// covered pixel counts as covered. Without a screen there is no origin and the panel is not moved.
void AppearancePreviewController::place() {
    const std::optional<AppearancePreviewPlacement::KeepClear> keepClear =
        m_keepClear ? m_keepClear() : std::nullopt;
    if (const std::optional<QPoint> origin = AppearancePreviewPlacement::clearOrigin(
            m_screens.pointerPosition(), m_screens.screens(), m_panel->reachRect().toAlignedRect(), keepClear)) {
        m_panel->move(*origin);
    }
}

void AppearancePreviewController::update(const RingAppearance& appearance) {
    if (m_panel) {
        setRing(appearance);
    }
}

void AppearancePreviewController::hide() {
    // A hide in the middle of a drag may see no end of it, and a stale offset would make the next
    // panel jump.
    m_grabOffset.reset();
    if (FloatingLurelPanel* panel = m_panel.data()) {
        // Forgotten before it is hidden, so that calls arriving during the hide find no panel, and
        // a show before the deferred deletion builds a new one.
        m_panel.clear();
        panel->hide();
        // Later: a hide may come from inside one of the panel's own events.
        panel->deleteLater();
    }
}

void AppearancePreviewController::setRing(const RingAppearance& appearance) {
    LurelRingContent content;
    content.items = previewItems();
    content.currentMode = modeName();
    content.longPressDurationMS = longPressDurationMS;
    content.ringAppearance = appearance;
    content.scale = appearance.ringScale();
    m_panel->ringView().setContent(std::move(content));
    // The shape follows what the ring now draws, scale included.
    m_panel->setContent(FloatingLurelPanel::Content::ring);
}

void AppearancePreviewController::dragMoved() {
    if (!m_panel) {
        return;
    }
    const std::optional<QPoint> pointer = m_screens.pointerPosition();
    if (!pointer) {
        return;
    }
    // The first movement fixes the offset, so the panel does not jump. With the pointer at (500,
    // 400) and the panel at (200, 100) it is (300, 300); moving the pointer to (510, 400) puts the
    // panel at (210, 100).
    if (!m_grabOffset) {
        m_grabOffset = *pointer - m_panel->pos();
    }
    m_dragged = true;
    m_panel->move(AppearancePreviewPlacement::draggedOrigin(*pointer, *m_grabOffset));
}

void AppearancePreviewController::dragEnded() {
    // m_dragged stays set, so placeAgain() leaves the panel where the user dropped it until the
    // next show.
    m_grabOffset.reset();
}

} // namespace tessarune
