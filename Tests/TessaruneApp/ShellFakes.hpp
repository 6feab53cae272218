/*
 * Supplies the doubles for the shell and start-up tests: a platform made of fakes, and recorders
 * for the ring runtime, onboarding, alerts, notifications and accessibility. A recorder notes
 * calls in public fields and answers from other public fields or with a fixed value, so a test
 * sets the answers first and reads the records afterwards. The ring runtime writes its calls to
 * one list, which keeps the order between different methods.
 */
#pragma once

#include "Core/Notifications/NotificationServicing.hpp"
#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"
#include "Platform/DesktopEntry.hpp"
#include "Platform/Fake/FakeAudioDevices.hpp"
#include "Platform/Fake/FakeBluetoothDevices.hpp"
#include "Platform/Fake/FakeClipboard.hpp"
#include "Platform/Fake/FakeDefaultBrowser.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/Fake/FakeKeyEventPoster.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Platform/Fake/FakeSecureInputCheck.hpp"
#include "Platform/Fake/FakeWindowPlacement.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "TessaruneApp/AlertPresenter.hpp"
#include "TessaruneApp/PlatformServices.hpp"
#include "TessaruneApp/RingRuntime.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QFuture>
#include <QMetaMethod>
#include <QPromise>
#include <QStringList>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace tessarune::test {

// An installed application as the desktop lists it.
inline DesktopEntry desktopEntry(const char* id, const char* name) {
    // Only the id and the name are filled in. The id is read as Latin-1 and the name as UTF-8, so
    // only the name may hold characters beyond Latin-1.
    DesktopEntry entry;
    entry.id = QString::fromLatin1(id);
    entry.name = QString::fromUtf8(name);
    return entry;
}

// The platform for an application root, all fakes but the clock.
struct FakePlatform {
    // These two are members so that a test can script or inspect the same objects the application
    // root works with.
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<FakeDesktopAppIndex> applications = std::make_shared<FakeDesktopAppIndex>();

    // Every call makes new fakes for all services but the two members above, so the results of two
    // calls share nothing else.
    PlatformServices services() const {
        PlatformServices platform;
        platform.processes = processes;
        platform.windows = std::make_shared<FakeWindowSystem>();
        platform.applications = applications;
        platform.keyPoster = std::make_shared<FakeKeyEventPoster>();
        platform.clipboard = std::make_shared<FakeClipboard>();
        platform.inputPermissions = std::make_shared<FakeInputPermissions>();
        platform.secureInput = std::make_shared<FakeSecureInputCheck>();
        platform.keyGrabs = std::make_shared<FakeKeyGrabs>();
        platform.bluetooth = std::make_shared<FakeBluetoothDevices>();
        platform.audio = std::make_shared<FakeAudioDevices>();
        platform.defaultBrowser = std::make_shared<FakeDefaultBrowser>();
        platform.clock = std::make_shared<LiveAppClock>(); // waits really suspend
        platform.placement = std::make_shared<FakeWindowPlacement>();
        return platform;
    }
};

// Records what the shell asks of the ring runtime, one line per call.
class RecordingRingRuntime final : public RingRuntime {
public:
    // Each entry starts with a fixed word, followed by its values if it has any. count() matches
    // from the start of the entry, so "longPress" does not count "coordinatorLongPress 900".
    QStringList calls;
    QSet<QString> knownBrowsers;
    std::optional<CapturedTarget> target;
    int64_t longPress = 200;
    QSet<QString> excluded;
    std::vector<MenuItem> shownItems;
    std::vector<MenuItem> coordinatorItems;

    void show(std::vector<MenuItem> items, QString currentMode, int64_t longPressDurationMS,
              RingAppearance) override {
        // The size is written down before the items are moved away on the next line.
        calls << QStringLiteral("show %1 %2 %3").arg(items.size()).arg(currentMode).arg(longPressDurationMS);
        shownItems = std::move(items);
    }
    std::optional<CapturedTarget> capturedTarget() const override { return target; }
    void setMenuNavigator(MenusController&) override { calls << QStringLiteral("navigator"); }
    int64_t longPressDurationMS() const override { return longPress; }
    void setLongPressDurationMS(int64_t ms) override {
        longPress = ms;
        calls << QStringLiteral("longPress %1").arg(ms);
    }
    void setRingAppearance(RingAppearance) override { calls << QStringLiteral("appearance"); }
    void setExcludedAppKeys(QSet<QString> keys) override {
        excluded = keys;
        // The keys come as a set, so the ids a, b, a are recorded as "excluded 2".
        calls << QStringLiteral("excluded %1").arg(keys.size());
    }
    void rebind(const std::vector<Menu>& menus) override {
        // Recorded before the hook runs, so the call is in the list even when the hook throws, and
        // the hook itself can already see it. The hook runs inside rebind(), so its exception
        // passes on to the caller.
        calls << QStringLiteral("rebind %1").arg(menus.size());
        if (onRebind) {
            onRebind();
        }
    }
    std::function<void()> onRebind; // a test's own step, e.g. one that throws
    void handleCoreSwitch() override { calls << QStringLiteral("coreSwitch"); }
    void openDefaultRing() override { calls << QStringLiteral("openDefaultRing"); }
    void stop() override { calls << QStringLiteral("stop"); }
    bool isKnownBrowser(const std::optional<QString>& key) const override { return key && knownBrowsers.contains(*key); }
    void setCoordinatorItems(std::vector<MenuItem> items) override {
        calls << QStringLiteral("coordinatorItems %1").arg(items.size());
        coordinatorItems = std::move(items);
    }
    void updateCoordinatorLongPressDurationMS(int64_t ms) override { calls << QStringLiteral("coordinatorLongPress %1").arg(ms); }
    void updateCoordinatorRingAppearance(RingAppearance) override { calls << QStringLiteral("coordinatorAppearance"); }

    int count(const QString& prefix) const {
        return int(std::count_if(calls.begin(), calls.end(), [&](const QString& c) { return c.startsWith(prefix); }));
    }
    // Whether the shell listens to one of the runtime's notifications.
    template <class Signal>
    bool isHeard(Signal signal) const {
        // isSignalConnected is a protected member of QObject, so the question has to be asked from
        // inside a subclass.
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    }
};

class RecordingOnboarding final : public Onboarding {
public:
    // Set by the test alone: show() counts the showing but does not complete the onboarding.
    bool completed = false;
    int shown = 0;
    void show() override { ++shown; }
    bool hasCompleted() const override { return completed; }
};

// Alerts answered by the test: at once with `answer`, or held until release() when `hold` is set.
class RecordingAlerts final : public AlertPresenter {
public:
    std::vector<AlertText> shown;
    int answer = AlertPresenter::thirdButton;
    bool hold = false;

    QCoro::Task<int> present(AlertText alert) override {
        // Noted before any waiting, so a test can read the text of an alert that is still held.
        shown.push_back(std::move(alert));
        if (hold) {
            // Each held alert has a promise of its own, so the test can answer several in whatever
            // order it likes. It must be started before its future is awaited. The promise is
            // shared between this coroutine and m_held.
            auto gate = std::make_shared<QPromise<int>>();
            gate->start();
            m_held.push_back(gate);
            QFuture<int> answered = gate->future();
            const int code = co_await answered;
            co_return code;
        }
        const int code = answer;
        co_return code;
    }
    // The index counts the held alerts only, not the entries of shown: if the first alert was
    // answered at once and the second held, the second has index 0. An index out of range throws
    // from at().
    void release(size_t index, int code) {
        // The result has to be added before finish(), because finishing wakes the waiting
        // coroutine, which then reads it. Each alert can be released only once.
        m_held.at(index)->addResult(code);
        m_held.at(index)->finish();
    }

private:
    std::vector<std::shared_ptr<QPromise<int>>> m_held;
};

class RecordingNotifications final : public NotificationServicing {
public:
    int permissionRequests = 0;
    QStringList posted; // identifier + " " + title
    QCoro::Task<bool> requestPermissionIfNeeded() override {
        // Counts every request, the repeated ones too, and always grants it.
        ++permissionRequests;
        co_return true;
    }
    QCoro::Task<> notify(QString title, QString, QString identifier) override {
        // The body text is not recorded, so a test can check only which notification was posted
        // and under what title.
        posted << identifier + QLatin1Char(' ') + title;
        co_return;
    }
};

class RecordingAccessibility final : public AccessibilityServiceProtocol {
public:
    int postEventRequests = 0;
    // Trust is refused here and on request without being counted. Only requests to post events
    // leave a trace, and those are refused too.
    QCoro::Task<bool> isTrusted() override { co_return false; }
    QCoro::Task<bool> requestTrust(bool) override { co_return false; }
    QCoro::Task<bool> requestPostEvents() override {
        ++postEventRequests;
        co_return false;
    }
};

} // namespace tessarune::test
