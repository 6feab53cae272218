/*
 * Implements the recording doubles, whose request methods check for failure first and append to
 * their list last. Nothing here awaits, and QCoro starts a task at once, so a request is recorded
 * by the call itself, while an error surfaces when the task is awaited. Queries answer with copies
 * of the stored lists.
 */
#include "Core/Services/NoOps/RecordingDoubles.hpp"

#include "Data/Models/MacroStep.hpp"
#include "Data/Models/WindowManagementError.hpp"
#include "Core/Services/Implementations/AppLauncherError.hpp"
#include "Data/Models/DeviceControlError.hpp"
#include "Core/Services/Implementations/ShortcutRunnerError.hpp"
#include "Data/Models/SystemActionError.hpp"
#include "Core/Services/Implementations/URLOpener.hpp"
#include "Core/Services/Implementations/URLOpenerError.hpp"
#include "Core/Services/Implementations/WifiServiceError.hpp"

#include <algorithm>

namespace tessarune {

QCoro::Task<> RecordingActionExecutor::execute(Action action) {
    m_executed.push_back(std::move(action));
    // Makes the body a coroutine; without it the function would have to return a Task itself.
    co_return;
}

QCoro::Task<> RecordingAppLauncher::launch(QString bundleID) {
    // The input alone decides here; this double has no switch for failing.
    if (bundleID.isEmpty()) {
        throw AppLauncherError::appNotFound(bundleID);
    }
    m_launched.append(bundleID);
    co_return;
}

QCoro::Task<> RecordingCGEventPostService::post(KeyCombo combo, PostTarget target) {
    if (m_shouldThrow) {
        throw KeyComboError(KeyComboError::Kind::cgEventCreationFailed);
    }
    m_posted.push_back(Posted{combo, std::move(target)});
    co_return;
}

QCoro::Task<> RecordingDeviceControlService::perform(DeviceControlSpec spec) {
    if (m_shouldThrow) {
        throw DeviceControlError::deviceNotFound(spec.name);
    }
    // Moved only now, since the failing branch still reads the name.
    m_performed.push_back(std::move(spec));
    co_return;
}

QCoro::Task<std::vector<SelectableDevice>> RecordingDeviceControlService::selectableDevices() {
    // The caller gets its own vector, so changing it leaves the stored devices alone.
    std::vector<SelectableDevice> devices = m_devices;
    co_return devices;
}

QCoro::Task<> RecordingShortcutRunner::run(QString name, bool passClipboard) {
    if (m_shouldThrow) {
        throw ShortcutRunnerError::runFailed(name, QStringLiteral("test"));
    }
    m_ran.push_back(Ran{std::move(name), passClipboard});
    co_return;
}

QCoro::Task<QStringList> RecordingShortcutRunner::list() {
    QStringList recipes = m_recipes;
    co_return recipes;
}

QCoro::Task<QStringList> RecordingShortcutRunner::folders() {
    // QMap gives the keys in UTF-16 order. The stable sort keeps that order for names that differ
    // as stored but share one canonical form.
    QStringList names = m_folderContents.keys();
    // By Unicode scalar value of the canonical form, not by UTF-16 unit or locale.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // U+FF5E sorts before U+1F600 here; by UTF-16 unit it would come after, because the latter
        // starts with the surrogate D83D.
        return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
    });
    co_return names;
}

QCoro::Task<QStringList> RecordingShortcutRunner::list(QString folder) {
    // An unknown folder gives an empty list, just like a folder without entries.
    QStringList names = m_folderContents.value(folder);
    co_return names;
}

// Names in the order they were run, repeats included; a new list is built on each call, whereas
// ran() returns a reference to the records.
QStringList RecordingShortcutRunner::ranNames() const {
    QStringList names;
    for (const Ran& ran : m_ran) {
        names.append(ran.name);
    }
    return names;
}

QCoro::Task<> RecordingWifiService::connect(QString ssid) {
    if (m_shouldThrow) {
        throw WifiServiceError::connectFailed(ssid, QStringLiteral("test"));
    }
    m_connected.append(ssid);
    co_return;
}

QCoro::Task<QStringList> RecordingWifiService::knownNetworks() {
    QStringList networks = m_networks;
    co_return networks;
}

QCoro::Task<> RecordingSystemActionService::perform(SystemOp op) {
    if (m_shouldThrow) {
        throw SystemActionError::unsupported(toText(op));
    }
    m_performed.push_back(op);
    co_return;
}

QCoro::Task<> RecordingURLOpener::open(QString url) {
    // Asks the live opener's own check, so both accept the same texts and a change to that rule
    // applies here too.
    if (!URLOpener::isOpenable(url)) {
        throw URLOpenerError::openFailed(url);
    }
    m_opened.append(url);
    co_return;
}

QCoro::Task<> RecordingWindowManagementService::apply(WindowOp op) {
    if (m_shouldThrow) {
        throw WindowManagementError(WindowManagementError::Kind::accessibilityDenied);
    }
    m_applied.push_back(op);
    co_return;
}

} // namespace tessarune
