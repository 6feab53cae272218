#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/CapturedTarget.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/RingAppearance.hpp"
#include "TessaruneApp/RingRuntime.hpp"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessarune {

class ActionFailures;
class AppRuntimeBridge;
class AppWindowBridge;
class BoardsController;
class MenusController;
class RingRuntime;

// What answers the ring runtime's notifications, and the feeds from the stores and the settings
// bridge. Every installed function holds this object weakly
// and does nothing once it is gone; the connections end with it. Main thread only (the settings observers accept any thread and hop to it).
class RuntimeWiring : public QObject {
    Q_OBJECT
public:
    struct Environment {
        RingRuntime& runtime;
        MenusController& menus;
        BoardsController& boards;
        AppRuntimeBridge& settingsBridge;
        AppWindowBridge& windowBridge;
        ActionFailures& failures;
        std::function<QCoro::Task<>(Action action, std::optional<CapturedTarget> target)> execute;
        // Brings the program to the front.
        std::function<void()> activate;
        // Asks the Settings window for the profile of an application key (absent: the global one).
        std::function<void(std::optional<QString> bundleID)> requestEdit;
    };

    explicit RuntimeWiring(Environment environment, QObject* parent = nullptr);

    // Rebinding on every change of the menus.
    void installMenuRebinding();
    // The global board's items to the coordinator.
    void installBoardFeed();
    // The Input Monitoring prompt when the registry cannot take the keyboard.
    void installTapDenied();
    // Long-press duration, excluded applications and ring appearance from the settings bridge. The
    // trigger mode has no observer.
    void installSettingsObservers();
    // Item activation, the centre tap, the Settings requests and the default ring.
    void installPanelCallbacks();

    // What the installed callbacks do; public so that tests can call them directly.
    void applyLongPressDuration(int64_t ms);
    void applyExcludedApps(const std::vector<QString>& apps);
    void applyRingAppearance(const RingAppearance& appearance);
    void activateItem(const MenuItem& item);
    void requestSettings();
    void requestEditProfile(std::optional<QUuid> profileID);

signals:
    // Each new list of excluded applications, for whoever keeps a copy in memory.
    void excludedAppsChanged(const QStringList& appKeys);

private:
    QCoro::Task<> runItem(Action action, std::optional<CapturedTarget> target);

    Environment m_environment;
};

} // namespace tessarune
