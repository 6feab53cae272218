#pragma once

#include "Data/Models/MacroStep.hpp"
#include "Core/Services/Implementations/ActionExecutor.hpp"
#include "Core/Services/Implementations/FrontmostCapture.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeSecureInputCheck.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Utilities/TestAppClock.hpp"

#include <QStringList>

#include <exception>
#include <memory>

namespace tessarune::test {

// One log of every service call, in the order they happen; a service fails when `failures` names it.
struct CallLog {
    // Entries read "name:argument", or only the name when the argument is empty, so typing an
    // empty text is logged as plain "input".
    QStringList calls;
    // Keyed by the bare name, such as "post", without an argument. An entry is not used up: it
    // fails each later call of that name until it is removed.
    QHash<QString, std::exception_ptr> failures;

    // The call is logged before it can throw, so a failed call still appears in the order of
    // events.
    void call(const QString& name, const QString& argument = {}) {
        calls.append(argument.isEmpty() ? name : name + QLatin1Char(':') + argument);
        // A name without an entry yields a null exception pointer, which tests as false.
        if (auto failure = failures.value(name)) {
            std::rethrow_exception(failure);
        }
    }
};

// Logs the key code in decimal and the flags in hexadecimal: key 9 with flags 0x100000 to the
// front window gives "post:9/100000/frontmost". The bundle id is dereferenced only for a target
// that is not the front window.
struct RecordingKeys final : CGEventPostServiceProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> post(KeyCombo combo, PostTarget target) override {
        log->call(QStringLiteral("post"), QStringLiteral("%1/%2/%3")
                                              .arg(combo.keyCode())
                                              .arg(combo.modifiersRaw(), 0, 16)
                                              .arg(target.isFrontmost() ? QStringLiteral("frontmost")
                                                                        : *target.bundleID()));
        co_return;
    }
};
struct RecordingText final : TextInputServiceProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> input(QString text) override {
        log->call(QStringLiteral("input"), text);
        // Makes the function a coroutine even though it awaits nothing, so a scripted failure is
        // kept in the task and thrown where the caller awaits it. The other recorders rely on the
        // same rule.
        co_return;
    }
};
// One flag answers all three questions, but only the check for posting events is logged. Refusing
// through the flag is a normal answer of false, unlike a scripted failure, which throws.
struct RecordingAccessibility final : AccessibilityServiceProtocol {
    std::shared_ptr<CallLog> log;
    bool canPost = true;
    QCoro::Task<bool> isTrusted() override { co_return canPost; }
    QCoro::Task<bool> requestTrust(bool) override { co_return canPost; }
    QCoro::Task<bool> canPostEvents() override {
        log->call(QStringLiteral("canPostEvents"));
        co_return canPost;
    }
};
struct RecordingLauncher final : AppLauncherProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> launch(QString bundleID) override {
        log->call(QStringLiteral("launch"), bundleID);
        co_return;
    }
};
struct RecordingURLOpener final : URLOpenerProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> open(QString url) override {
        log->call(QStringLiteral("open"), url);
        co_return;
    }
};
// The exclusion question is logged without its keys, and asking for the current key is not logged
// at all. With no key set, nothing is excluded, whatever the list holds.
struct RecordingFrontmost final : FrontmostAppProviderProtocol {
    std::shared_ptr<CallLog> log;
    std::optional<QString> key;
    QCoro::Task<std::optional<QString>> currentBundleID() override { co_return key; }
    QCoro::Task<bool> excluded(QStringList keys) override {
        log->call(QStringLiteral("frontmostExcluded"));
        co_return key && keys.contains(*key);
    }
};
struct RecordingWindows final : WindowManagementServiceProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> apply(WindowOp op) override {
        log->call(QStringLiteral("window"), toText(op));
        co_return;
    }
};
struct RecordingSystem final : SystemActionServiceProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> perform(SystemOp op) override {
        log->call(QStringLiteral("system"), toText(op));
        co_return;
    }
};
struct RecordingDevices final : DeviceControlServiceProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> perform(DeviceControlSpec spec) override {
        // Only the name goes into the log, so two specs that differ in other fields look the same
        // there.
        log->call(QStringLiteral("device"), spec.name);
        co_return;
    }
    QCoro::Task<std::vector<SelectableDevice>> selectableDevices() override { co_return {}; }
};
struct RecordingShortcuts final : ShortcutRunnerProtocol {
    std::shared_ptr<CallLog> log;
    using ShortcutRunnerProtocol::run;
    // Overriding this overload hides the base class's others of the same name, which the using
    // declaration above brings back. Passing the clipboard shows as a suffix:
    // "shortcut:Resize+clipboard".
    QCoro::Task<> run(QString name, bool passClipboard) override {
        log->call(QStringLiteral("shortcut"), name + (passClipboard ? QStringLiteral("+clipboard") : QString()));
        co_return;
    }
    // The listing calls give empty results and leave no trace in the log.
    QCoro::Task<QStringList> list() override { co_return {}; }
    QCoro::Task<QStringList> folders() override { co_return {}; }
    QCoro::Task<QStringList> list(QString) override { co_return {}; }
};
struct RecordingWifi final : WifiServiceProtocol {
    std::shared_ptr<CallLog> log;
    QCoro::Task<> connect(QString ssid) override {
        log->call(QStringLiteral("wifi"), ssid);
        co_return;
    }
    QCoro::Task<QStringList> knownNetworks() override { co_return {}; }
};

// An executor over recording services, a scripted desktop and a clock that moves only when slept on.
struct ExecutorRig {
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    // Kept under its own type, like the frontmost recorder below, so a test can change its answers
    // after the executor is built.
    std::shared_ptr<RecordingAccessibility> accessibility = std::make_shared<RecordingAccessibility>();
    std::shared_ptr<RecordingFrontmost> frontmost = std::make_shared<RecordingFrontmost>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeDesktopAppIndex> index = std::make_shared<FakeDesktopAppIndex>();
    std::shared_ptr<FakeSecureInputCheck> secureInput = std::make_shared<FakeSecureInputCheck>();
    std::shared_ptr<TestAppClock> clock =
        std::make_shared<TestAppClock>(QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    // Read again on each request for the exclusion list, so a test may change it between two runs.
    QStringList excluded;
    ActionExecutor::Services services; // what `executor` was made with
    std::unique_ptr<ActionExecutor> executor;

    ExecutorRig() {
        // These two are created by their initialisers instead of through make, so they must be
        // given the log here; their logged calls would otherwise go through a null pointer.
        accessibility->log = log;
        frontmost->log = log;
        services.cgEvent = make<RecordingKeys>();
        services.textInput = make<RecordingText>();
        services.accessibility = accessibility;
        services.appLauncher = make<RecordingLauncher>();
        services.urlOpener = make<RecordingURLOpener>();
        services.frontmost = frontmost;
        services.windowManager = make<RecordingWindows>();
        services.systemAction = make<RecordingSystem>();
        services.deviceControl = make<RecordingDevices>();
        services.shortcutRunner = make<RecordingShortcuts>();
        services.wifi = make<RecordingWifi>();
        // Captures the rig's address, so a rig has to stay where it was built. Moving it would
        // leave this function reading the old object.
        services.excludedProvider = [this]() -> QCoro::Task<QStringList> {
            log->call(QStringLiteral("excludedProvider"));
            co_return excluded;
        };
        // The real capture, not a recorder: its steps show in the fake window system and not in
        // the log. It shares the executor's clock, so its polling adds to the same elapsed time.
        services.frontmostCapture = std::make_shared<FrontmostCapture>(windows, index, clock);
        services.secureInput = secureInput;
        services.clock = clock;
        // Must come last, once all services are filled in.
        executor = std::make_unique<ActionExecutor>(services);
    }

    template <class T>
    std::shared_ptr<T> make() {
        // Recorders start with a null log, so it is set before the service is handed out.
        auto service = std::make_shared<T>();
        service->log = log;
        return service;
    }

    // Milliseconds the clock has moved since the rig was made.
    qint64 elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock->monotonicNow()).count();
    }
};

} // namespace tessarune::test
