#pragma once

#include "Data/Models/GlobalSettings.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/RingAppearance.hpp"
#include "Platform/GlobalMouseMonitor.hpp"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class LurelPanelControlling;
class MenuNavigator;

// The older single-ring path: the middle button toggles a ring of the global board's items (or the
// frontmost application's root menu), and the core switches between the global board and the
// application's board, creating that board on a second request. The application feeds it but never
// starts it; the trigger registry opens the ring. Main thread only.
class LurelTriggerCoordinator final : public QObject {
    Q_OBJECT
public:
    struct Board {
        std::vector<MenuItem> items;
        QString name;
    };
    using BoardResolver = std::function<QCoro::Task<std::optional<Board>>()>;
    using TextResolver = std::function<QCoro::Task<std::optional<QString>>()>;

    // `mouseMonitor` may be null (then no middle-button monitor is ever installed).
    LurelTriggerCoordinator(LurelPanelControlling& panelController, GlobalMouseMonitor* mouseMonitor,
                            QObject* parent = nullptr);
    ~LurelTriggerCoordinator() override;

    std::vector<MenuItem> items;
    QString currentMode = QStringLiteral("Global");
    BoardResolver resolveAppBoard;
    TextResolver resolveFrontmostName;
    BoardResolver createBoardForFrontmost;
    std::shared_ptr<const MenuNavigator> menuNavigator;
    TextResolver resolveFrontmostBundleID;
    // How long a "no board yet" offer stays before the ring shows the global items again.
    std::chrono::milliseconds pendingCreateExpiry{2600};

    bool isAppBoardActive() const { return m_isAppBoardActive; }
    const std::optional<QString>& pendingCreateName() const { return m_pendingCreateName; }
    bool hasInputMonitoringPermission() const { return m_hasInputMonitoringPermission; }
    GlobalSettings::TriggerMode triggerMode() const { return m_triggerMode; }
    int longPressDurationMS() const { return m_longPressDurationMS; }
    const RingAppearance& ringAppearance() const { return m_ringAppearance; }
    bool hasMouseMonitor() const { return m_middleMouseMonitor != 0; }

    void start();
    void stop();
    void updateTriggerMode(GlobalSettings::TriggerMode mode);
    // Kept within 100...500 ms.
    void updateLongPressDurationMS(int ms);
    void updateRingAppearance(const RingAppearance& appearance);

    void toggle();
    QCoro::Task<> toggleBoard();

private:
    void rebindMonitors();
    void removeMonitors();
    void showLegacyRing();
    QCoro::Task<> showRootMenu(std::shared_ptr<const MenuNavigator> navigator);
    void startExpiry(const QString& name);

    LurelPanelControlling& m_panel;
    GlobalMouseMonitor* m_mouseMonitor;
    GlobalMouseMonitor::Token m_middleMouseMonitor = 0;
    bool m_isAppBoardActive = false;
    std::optional<QString> m_pendingCreateName;
    std::vector<MenuItem> m_appBoardItems;
    QString m_appBoardName;
    bool m_hasInputMonitoringPermission = false;
    GlobalSettings::TriggerMode m_triggerMode = GlobalSettings::TriggerMode::both;
    int m_longPressDurationMS = 200;
    RingAppearance m_ringAppearance;
};

} // namespace tessarune
