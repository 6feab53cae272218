/*
 * Joins the ring runtime, the menu and board stores and the settings bridge, so that a change in
 * one reaches the others. The install methods make the connections; the apply, activate and
 * request methods hold the longer reactions. Store changes flow into the runtime, while panel
 * events flow out of it to the action executor, the alerts and the Settings window. Settings
 * values are posted to the main thread before they touch the runtime, and an item's action is
 * posted too, then run as a detached coroutine.
 */
#include "TessaruneApp/RuntimeWiring.hpp"

#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Data/Models/Board.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Triggers/FrontmostMenuRules.hpp"
#include "TessaruneApp/ActionFailures.hpp"
#include "TessaruneApp/AppRuntimeBridge.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "TessaruneApp/RingRuntime.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QSet>

namespace tessarune {

RuntimeWiring::RuntimeWiring(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment)) {}

void RuntimeWiring::installMenuRebinding() {
    connect(&m_environment.menus, &MenusController::menusPublished, this,
            [this](const std::vector<Menu>& menus) { m_environment.runtime.rebind(menus); });
}

void RuntimeWiring::installBoardFeed() {
    connect(&m_environment.boards, &BoardsController::globalBoardAnnounced, this, [this](const Board& board) {
        m_environment.runtime.setCoordinatorItems(board.items);
        AppLog::app().info(QStringLiteral("Coordinator board items updated → %1 items").arg(board.items.size()));
    });
}

void RuntimeWiring::installTapDenied() {
    connect(&m_environment.runtime, &RingRuntime::hotkeyTapDenied, this, [this] {
        // The alert never blocks the event loop: the rebinding goes on while it is shown.
        startDetached(this, m_environment.failures.handleInputMonitoringDenied(),
                      QStringLiteral("The Input Monitoring prompt"));
    });
    connect(&m_environment.runtime, &RingRuntime::triggerHeldElsewhere, this,
            [this](const QString& combination, bool isMouse) {
                startDetached(this, m_environment.failures.handleTriggerHeldElsewhere(combination, isMouse),
                              QStringLiteral("The alert about a trigger another application holds"));
            });
}

void RuntimeWiring::installSettingsObservers() {
    // Captured weakly because the bridge keeps the observers and may call them after this object
    // is destroyed. The pointer is tested inside the posted lambda, on the main thread, not on the
    // caller's.
    QPointer<RuntimeWiring> self(this);
    AppRuntimeBridge& bridge = m_environment.settingsBridge;
    // Each observer may run on any thread: it hands the value to the main thread and returns.
    bridge.setLongPressDurationObserver([self](int64_t ms) {
        // Posted to qApp rather than to this object, so the calling thread need not touch an
        // object that may be going away. The log line is written even when the wiring is gone.
        QMetaObject::invokeMethod(qApp, [self, ms] {
            if (self) {
                self->applyLongPressDuration(ms);
            }
            AppLog::app().info(QStringLiteral("Long press duration updated → %1ms").arg(ms));
        }, Qt::QueuedConnection);
    });
    bridge.setExcludedAppsObserver([self](const std::vector<QString>& apps) {
        // The list is captured by copy: the observer returns before the posted lambda runs, and
        // the reference may not outlast that return.
        QMetaObject::invokeMethod(qApp, [self, apps] {
            if (self) {
                self->applyExcludedApps(apps);
            }
            AppLog::app().info(QStringLiteral("Excluded apps updated → %1").arg(apps.size()));
        }, Qt::QueuedConnection);
    });
    bridge.setRingAppearanceObserver([self](const RingAppearance& appearance) {
        QMetaObject::invokeMethod(qApp, [self, appearance] {
            if (self) {
                self->applyRingAppearance(appearance);
            }
            AppLog::app().info(QStringLiteral("Ring appearance updated"));
        }, Qt::QueuedConnection);
    });
}

void RuntimeWiring::installPanelCallbacks() {
    RingRuntime& runtime = m_environment.runtime;
    connect(&runtime, &RingRuntime::activated, this, &RuntimeWiring::activateItem);
    connect(&runtime, &RingRuntime::modeSwitchRequested, this, [this] { m_environment.runtime.handleCoreSwitch(); });
    // The Settings window opens after the panel's own handling has returned.
    connect(&runtime, &RingRuntime::settingsRequested, this, &RuntimeWiring::requestSettings, Qt::QueuedConnection);
    // The profile id is copied into a posted lambda, so it outlives the signal, and the Settings
    // window opens after the panel's handling has returned.
    connect(&runtime, &RingRuntime::editProfileRequested, this, [this](std::optional<QUuid> profileID) {
        QMetaObject::invokeMethod(this, [this, profileID] { requestEditProfile(profileID); }, Qt::QueuedConnection);
    });
    connect(&runtime, &RingRuntime::openDefaultRingRequested, this, [this] { m_environment.runtime.openDefaultRing(); });
}

void RuntimeWiring::applyLongPressDuration(int64_t ms) {
    RingRuntime& runtime = m_environment.runtime;
    // The coordinator and the runtime are each told the duration. Rebinding comes last, so the
    // current menus are bound again after both have the new value.
    runtime.updateCoordinatorLongPressDurationMS(ms);
    runtime.setLongPressDurationMS(ms);
    runtime.rebind(m_environment.menus.menus());
}

void RuntimeWiring::applyExcludedApps(const std::vector<QString>& apps) {
    // The set drops duplicates for the runtime's lookup, while the signal passes on the list as it
    // came: A, B, A gives the runtime two keys and the listeners three entries.
    QSet<QString> keys;
    for (const QString& app : apps) {
        keys.insert(app);
    }
    m_environment.runtime.setExcludedAppKeys(std::move(keys));
    emit excludedAppsChanged(QStringList(apps.begin(), apps.end()));
}

void RuntimeWiring::applyRingAppearance(const RingAppearance& appearance) {
    m_environment.runtime.updateCoordinatorRingAppearance(appearance);
    m_environment.runtime.setRingAppearance(appearance);
}

void RuntimeWiring::activateItem(const MenuItem& item) {
    AppLog::app().info(QStringLiteral("onActivate fired — item=%1 action=%2")
                           .arg(item.title, FrontmostMenuRules::logShape(item.action)));
    // Read now and not in the posted call: by then the runtime may hold another target than the
    // one this item was chosen for.
    const std::optional<CapturedTarget> target = m_environment.runtime.capturedTarget();
    // Runs after the panel's own handling has returned; dropped if this object is gone by then.
    QMetaObject::invokeMethod(this, [this, action = item.action, target] {
        startDetached(this, runItem(action, target), QStringLiteral("An item's action"));
    }, Qt::QueuedConnection);
}

// Action and target are taken by value, since the coroutine's frame must own them across the
// suspension.
QCoro::Task<> RuntimeWiring::runItem(Action action, std::optional<CapturedTarget> target) {
    QPointer<RuntimeWiring> self(this);
    // Kept beyond the handler because it is used twice: rethrown below to find its text, then
    // handed whole to the failure handling.
    std::exception_ptr failure;
    try {
        auto executing = m_environment.execute(std::move(action), target);
        co_await executing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    QString what = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(failure);
    } catch (const ActionExecutorError& error) {
        // The case only: its payload may be the user's URL or device name.
        what = toText(error.kind());
    } catch (const std::exception& error) {
        what = QString::fromUtf8(error.what());
    } catch (...) {
    }
    AppLog::app().error(QStringLiteral("Action execute failed: %1").arg(what));
    // This object may have been destroyed during the await, so the members are reached through the
    // weak pointer. The log line above needs no member and is written either way.
    if (self) {
        self->m_environment.failures.handleActionError(failure);
    }
}

void RuntimeWiring::requestSettings() {
    if (m_environment.activate) {
        m_environment.activate();
    }
    m_environment.windowBridge.requestSettings();
}

void RuntimeWiring::requestEditProfile(std::optional<QUuid> profileID) {
    // The profile is passed on before the window is requested. Without a requestEdit function the
    // Settings window is still requested, with no profile chosen.
    if (m_environment.requestEdit) {
        m_environment.requestEdit(FrontmostMenuRules::editBundleID(profileID, m_environment.menus.profiles()));
    }
    requestSettings();
}

} // namespace tessarune
