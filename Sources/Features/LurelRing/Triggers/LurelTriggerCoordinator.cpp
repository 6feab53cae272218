/*
 * Opens and closes the ring from the middle mouse button and moves an open ring between the global
 * items and the application's board. The monitor's callback queues toggle, which hides a visible
 * ring or shows the plain items or, with a navigator set, a root menu. toggleBoard needs a visible
 * ring and steps through states kept in m_isAppBoardActive and m_pendingCreateName. The coroutines
 * can outlive this object, so they hold a QPointer to it and test that after each wait before
 * touching a member.
 */
#include "Features/LurelRing/Triggers/LurelTriggerCoordinator.hpp"

#include "Features/LurelRing/LurelPanelControlling.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Features/LurelRing/Triggers/TriggerLog.hpp"
#include "Utilities/Localization.hpp"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tessarune {

namespace {

constexpr std::int64_t middleButton = 2;

} // namespace

LurelTriggerCoordinator::LurelTriggerCoordinator(LurelPanelControlling& panelController,
                                                 GlobalMouseMonitor* mouseMonitor, QObject* parent)
    : QObject(parent), m_panel(panelController), m_mouseMonitor(mouseMonitor) {}

LurelTriggerCoordinator::~LurelTriggerCoordinator() {
    removeMonitors();
}

void LurelTriggerCoordinator::start() {
    m_hasInputMonitoringPermission = true;
    rebindMonitors();
    triggerLog().info(QStringLiteral("[Tessarune] TriggerCoordinator started — mouse=%1 (keyboard triggers go "
                                         "through the trigger registry)")
                              .arg(hasMouseMonitor() ? QStringLiteral("OK") : QStringLiteral("skip")));
}

void LurelTriggerCoordinator::stop() {
    removeMonitors();
}

void LurelTriggerCoordinator::updateTriggerMode(GlobalSettings::TriggerMode mode) {
    if (mode != m_triggerMode) {
        m_triggerMode = mode;
        rebindMonitors();
    }
}

void LurelTriggerCoordinator::updateLongPressDurationMS(int ms) {
    // The value is handed to the panel at the next opening; 50 becomes 100 and 900 becomes 500.
    m_longPressDurationMS = std::clamp(ms, 100, 500);
}

void LurelTriggerCoordinator::updateRingAppearance(const RingAppearance& appearance) {
    if (!(appearance == m_ringAppearance)) {
        m_ringAppearance = appearance;
    }
}

void LurelTriggerCoordinator::removeMonitors() {
    // Token 0 stands for no monitor, so a second removal, such as stop followed by the destructor,
    // does nothing.
    if (m_middleMouseMonitor != 0 && m_mouseMonitor != nullptr) {
        m_mouseMonitor->remove(m_middleMouseMonitor);
    }
    m_middleMouseMonitor = 0;
}

void LurelTriggerCoordinator::rebindMonitors() {
    // Removing first keeps at most one monitor. Otherwise a second start would overwrite the token
    // and the earlier monitor could no longer be removed.
    removeMonitors();
    if (m_triggerMode == GlobalSettings::TriggerMode::globalHotkey || m_mouseMonitor == nullptr) {
        return;
    }
    m_middleMouseMonitor = m_mouseMonitor->add(
        GlobalMouseMonitor::otherDown, [self = QPointer<LurelTriggerCoordinator>(this)](const GlobalMouseEvent& event) {
            if (!self || event.button != middleButton) {
                return;
            }
            // Queued so that toggle runs from the event loop after the monitor's callback has
            // returned, not inside it.
            QMetaObject::invokeMethod(
                self.data(), [self] {
                    if (self) {
                        self->toggle();
                    }
                },
                Qt::QueuedConnection);
        });
}

void LurelTriggerCoordinator::showLegacyRing() {
    m_panel.show(items, currentMode, m_longPressDurationMS, m_ringAppearance);
}

void LurelTriggerCoordinator::toggle() {
    if (m_panel.isVisible()) {
        m_panel.hide();
        return;
    }
    // Hiding the ring does not clear this state. A board or an offer left from the last opening
    // would send the next toggleBoard down the wrong branch, so each opening starts from the
    // global state.
    m_isAppBoardActive = false;
    m_pendingCreateName.reset();
    m_appBoardItems.clear();
    m_appBoardName.clear();
    if (!menuNavigator) {
        showLegacyRing();
        return;
    }
    // The navigator is passed as a shared pointer by value, which keeps it alive through the wait
    // even if the member is replaced.
    startDetached(this, showRootMenu(menuNavigator), QStringLiteral("Opening the ring"));
}

QCoro::Task<> LurelTriggerCoordinator::showRootMenu(std::shared_ptr<const MenuNavigator> navigator) {
    QPointer<LurelTriggerCoordinator> self(this);
    std::optional<QString> bundleID;
    if (resolveFrontmostBundleID) {
        // The local copy keeps the callable and its captures alive while its coroutine is
        // suspended, even if the member is reassigned meanwhile. toggleBoard copies its resolvers
        // for the same reason.
        const TextResolver resolver = resolveFrontmostBundleID;
        auto lookup = resolver();
        bundleID = co_await lookup;
    }
    if (!self) {
        co_return;
    }
    // Without a resolver, or when it finds nothing, the navigator is asked with an empty key. If
    // it has no root either, the plain items are shown.
    SharedMenu root = navigator->rootMenu(bundleID);
    if (!root) {
        showLegacyRing();
        co_return;
    }
    ShowMenuRequest request{
        .root = std::move(root),
        .resolveSubmenu = [weak = std::weak_ptr<const MenuNavigator>(navigator)](const QUuid& id) -> SharedMenu {
            const auto alive = weak.lock();
            return alive ? alive->submenu(id) : nullptr;
        },
        .operationMode = OperationMode::releaseOrClick,
        .longPressDurationMS = m_longPressDurationMS,
        .ringAppearance = m_ringAppearance,
        .currentMode = QStringLiteral("Global"),
        .coreText = std::nullopt,
        .coreIconBundleID = std::nullopt,
        .releaseUsesMouseUp = true,
        .pointerAtPress = std::nullopt,
    };
    m_panel.showMenu(std::move(request));
}

// The branches are tried in order: leave the board, take up a pending offer, show an existing
// board, make an offer. For an application without a board, the first call offers one, the second
// creates it if the offer still stands, and the third returns to the global items.
QCoro::Task<> LurelTriggerCoordinator::toggleBoard() {
    QPointer<LurelTriggerCoordinator> self(this);
    if (!m_panel.isVisible()) {
        co_return;
    }
    if (m_isAppBoardActive) {
        m_isAppBoardActive = false;
        m_pendingCreateName.reset();
        m_panel.update(items, currentMode);
        triggerLog().info(QStringLiteral("[Tessarune] Core toggle → Global board"));
        co_return;
    }
    if (m_pendingCreateName) {
        // Cleared before the wait, so an expiry timer that fires during the creation finds no
        // offer to withdraw.
        m_pendingCreateName.reset();
        std::optional<Board> created;
        if (createBoardForFrontmost) {
            const BoardResolver creator = createBoardForFrontmost;
            auto creation = creator();
            created = co_await creation;
            if (!self) {
                co_return;
            }
        }
        // A missing callback and a failed creation end alike: the global items and mode text
        // replace the offer.
        if (!created) {
            m_panel.update(items, currentMode);
            triggerLog().info(QStringLiteral("[Tessarune] Core toggle → board creation failed (staying Global)"));
            co_return;
        }
        m_isAppBoardActive = true;
        m_appBoardItems = created->items;
        m_appBoardName = created->name;
        m_panel.update(m_appBoardItems, m_appBoardName);
        triggerLog().info(QStringLiteral("[Tessarune] Core toggle → created app board '%1'").arg(m_appBoardName));
        co_return;
    }
    if (resolveAppBoard) {
        const BoardResolver resolver = resolveAppBoard;
        auto lookup = resolver();
        const std::optional<Board> board = co_await lookup;
        if (!self) {
            co_return;
        }
        if (board) {
            m_isAppBoardActive = true;
            m_appBoardItems = board->items;
            m_appBoardName = board->name;
            m_panel.update(m_appBoardItems, m_appBoardName);
            triggerLog().info(QStringLiteral("[Tessarune] Core toggle → app board '%1' (%2 items)")
                                      .arg(m_appBoardName)
                                      .arg(m_appBoardItems.size()));
            co_return;
        }
    }
    std::optional<QString> name;
    if (resolveFrontmostName) {
        const TextResolver resolver = resolveFrontmostName;
        auto lookup = resolver();
        name = co_await lookup;
        if (!self) {
            co_return;
        }
    }
    if (!name) {
        triggerLog().info(QStringLiteral("[Tessarune] Core toggle → no frontmost app (staying Global)"));
        co_return;
    }
    // The ring keeps the global items and only its label changes to the offer. The name is stored
    // before startExpiry, whose timer compares against it.
    m_pendingCreateName = *name;
    m_panel.update(items, L("＋") + *name);
    triggerLog().info(
        QStringLiteral("[Tessarune] Core toggle → '%1' has no board (press core again to create)").arg(*name));
    startExpiry(*name);
}

void LurelTriggerCoordinator::startExpiry(const QString& name) {
    QTimer::singleShot(pendingCreateExpiry, this, [this, name] {
        // The name tells offers apart: a timer started for one application leaves an offer for
        // another alone. An offer already taken up, or a hidden ring, is left as it is too.
        if (m_pendingCreateName == name && !m_isAppBoardActive && m_panel.isVisible()) {
            m_pendingCreateName.reset();
            m_panel.update(items, currentMode);
        }
    });
}

} // namespace tessarune
