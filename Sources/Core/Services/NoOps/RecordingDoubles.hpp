#pragma once

#include "Data/Models/Action.hpp"
#include "Core/Services/Boundaries/ActionExecutorProtocol.hpp"
#include "Core/Services/Boundaries/AppLauncherProtocol.hpp"
#include "Core/Services/Boundaries/CGEventPostServiceProtocol.hpp"
#include "Core/Services/Boundaries/DeviceControlServiceProtocol.hpp"
#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"
#include "Core/Services/Boundaries/SystemActionServiceProtocol.hpp"
#include "Core/Services/Boundaries/URLOpenerProtocol.hpp"
#include "Core/Services/Boundaries/WifiServiceProtocol.hpp"
#include "Core/Services/Boundaries/WindowManagementServiceProtocol.hpp"

#include <QMap>

#include <vector>

namespace tessarune {

// Stand-ins that act on nothing: each keeps the requests it accepted, in order, answers queries from
// what it was made with, and when told at creation fails every request with the live service's own
// error (a failed request is not kept). reset() forgets the requests and keeps the rest.

class RecordingActionExecutor final : public ActionExecutorProtocol {
public:
    const std::vector<Action>& executed() const { return m_executed; }
    QCoro::Task<> execute(Action action) override;
    void reset() { m_executed.clear(); }

private:
    std::vector<Action> m_executed;
};

class RecordingAppLauncher final : public AppLauncherProtocol {
public:
    const QStringList& launched() const { return m_launched; }
    // An empty identifier fails with AppLauncherError::appNotFound.
    QCoro::Task<> launch(QString bundleID) override;
    void reset() { m_launched.clear(); }

private:
    QStringList m_launched;
};

class RecordingCGEventPostService final : public CGEventPostServiceProtocol {
public:
    struct Posted {
        KeyCombo combo;
        PostTarget target;
        friend bool operator==(const Posted&, const Posted&) = default;
    };

    explicit RecordingCGEventPostService(bool shouldThrow)
        : m_shouldThrow(shouldThrow) {}
    const std::vector<Posted>& posted() const { return m_posted; }
    // Fails with KeyComboError when told to.
    QCoro::Task<> post(KeyCombo combo, PostTarget target) override;
    void reset() { m_posted.clear(); }

private:
    std::vector<Posted> m_posted;
    bool m_shouldThrow;
};

class RecordingDeviceControlService final : public DeviceControlServiceProtocol {
public:
    RecordingDeviceControlService(bool shouldThrow, std::vector<SelectableDevice> devices)
        : m_shouldThrow(shouldThrow)
        , m_devices(std::move(devices)) {}
    const std::vector<DeviceControlSpec>& performed() const { return m_performed; }
    // Fails with DeviceControlError::deviceNotFound (the device's name) when told to.
    QCoro::Task<> perform(DeviceControlSpec spec) override;
    // Always the devices it was made with.
    QCoro::Task<std::vector<SelectableDevice>> selectableDevices() override;
    void reset() { m_performed.clear(); }

private:
    std::vector<DeviceControlSpec> m_performed;
    bool m_shouldThrow;
    std::vector<SelectableDevice> m_devices;
};

class RecordingShortcutRunner final : public ShortcutRunnerProtocol {
public:
    struct Ran {
        QString name;
        bool passClipboard = false;
        friend bool operator==(const Ran&, const Ran&) = default;
    };

    RecordingShortcutRunner(bool shouldThrow, QStringList recipes, QMap<QString, QStringList> folderContents)
        : m_shouldThrow(shouldThrow)
        , m_recipes(std::move(recipes))
        , m_folderContents(std::move(folderContents)) {}
    const std::vector<Ran>& ran() const { return m_ran; }
    using ShortcutRunnerProtocol::run;
    // Fails with ShortcutRunnerError::runFailed (the name, "test") when told to.
    QCoro::Task<> run(QString name, bool passClipboard) override;
    QCoro::Task<QStringList> list() override;
    // The folder names in code-point order of their canonical forms.
    QCoro::Task<QStringList> folders() override;
    QCoro::Task<QStringList> list(QString folder) override;
    QStringList ranNames() const;
    void reset() { m_ran.clear(); }

private:
    std::vector<Ran> m_ran;
    bool m_shouldThrow;
    QStringList m_recipes;
    QMap<QString, QStringList> m_folderContents;
};

class RecordingWifiService final : public WifiServiceProtocol {
public:
    RecordingWifiService(bool shouldThrow, QStringList networks)
        : m_shouldThrow(shouldThrow)
        , m_networks(std::move(networks)) {}
    const QStringList& connected() const { return m_connected; }
    // Fails with WifiServiceError::connectFailed (the SSID, "test") when told to.
    QCoro::Task<> connect(QString ssid) override;
    QCoro::Task<QStringList> knownNetworks() override;
    void reset() { m_connected.clear(); }

private:
    QStringList m_connected;
    bool m_shouldThrow;
    QStringList m_networks;
};

class RecordingSystemActionService final : public SystemActionServiceProtocol {
public:
    explicit RecordingSystemActionService(bool shouldThrow)
        : m_shouldThrow(shouldThrow) {}
    const std::vector<SystemOp>& performed() const { return m_performed; }
    // Fails with SystemActionError::unsupported (the action's name) when told to.
    QCoro::Task<> perform(SystemOp op) override;
    void reset() { m_performed.clear(); }

private:
    std::vector<SystemOp> m_performed;
    bool m_shouldThrow;
};

class RecordingURLOpener final : public URLOpenerProtocol {
public:
    const QStringList& opened() const { return m_opened; }
    // A text without a scheme fails with URLOpenerError::openFailed, as with the live opener.
    QCoro::Task<> open(QString url) override;
    void reset() { m_opened.clear(); }

private:
    QStringList m_opened;
};

class RecordingWindowManagementService final : public WindowManagementServiceProtocol {
public:
    explicit RecordingWindowManagementService(bool shouldThrow)
        : m_shouldThrow(shouldThrow) {}
    const std::vector<WindowOp>& applied() const { return m_applied; }
    // Fails with WindowManagementError::accessibilityDenied when told to.
    QCoro::Task<> apply(WindowOp op) override;
    void reset() { m_applied.clear(); }

private:
    std::vector<WindowOp> m_applied;
    bool m_shouldThrow;
};

} // namespace tessarune
