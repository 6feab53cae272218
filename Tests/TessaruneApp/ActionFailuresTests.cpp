/*
 * Checks how ActionFailures turns a failed action or a denied permission into an alert, a
 * notification or a log line. A fixture wires it to recording fakes and a clock that the tests
 * move by hand; tests feed it errors, let the event loop run, then read the recorders and the
 * captured log. Throttling and the once-per-combination rule are state inside ActionFailures, so a
 * test that needs a clean start makes a new fixture.
 */
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ActionFailures.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/TestAppClock.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using K = ActionExecutorError::Kind;

namespace {

// These two lines are matched against the captured log, so a change of wording in the program has
// to be made here too.
const QString postEventLine = QStringLiteral("PostEvent denied — prompted user (relaunch required to take effect)");
const QString inputMonitoringLine = QStringLiteral("Input Monitoring denied — prompted user (relaunch required to take effect)");

// `failures` is built from the four members above it and has to stay declared after them, because
// members are initialised in order of declaration.
struct Failures {
    test::RecordingAlerts alerts;
    test::RecordingNotifications notifications;
    test::RecordingAccessibility accessibility;
    TestAppClock clock{QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)};
    ActionFailures failures{{alerts, notifications, accessibility, clock}};

    void fail(const ActionExecutorError& error) {
        failures.handleActionError(std::make_exception_ptr(error));
        // Runs pending events, so that effects which need the event loop have happened before a
        // test reads the recorders.
        test::drainEvents();
    }
};

// Sets `done` only after the prompt's task has finished, which lets a test see whether it is still
// suspended. Both arguments are references and must outlive the coroutine.
QCoro::Task<> promptThenMark(ActionFailures& failures, bool& done) {
    auto prompting = failures.handleInputMonitoringDenied();
    co_await prompting;
    done = true;
}

} // namespace

TEST(ActionFailures, EachErrorHasItsEffect) {
    // An empty `log` means that the row makes no check of the log, not that nothing was written.
    // The other two expectations are compared in full, so a zero or an empty list does assert
    // silence.
    struct Case {
        ActionExecutorError error;
        int alerts;
        QStringList notifications;
        QString log;
    };
    const std::vector<Case> cases{
        {ActionExecutorError(K::accessibilityDenied), 1, {}, postEventLine},
        {ActionExecutorError(K::secureInputActive), 0, {QStringLiteral("lurel.secureInput 送れませんでした")}, {}},
        {ActionExecutorError(K::unconfigured), 0, {QStringLiteral("lurel.unconfigured 未設定の Lurel")}, {}},
        {ActionExecutorError(K::targetNotFrontmost), 0, {},
         QStringLiteral("Keystroke aborted — captured target was not frontmost at send time")},
        {ActionExecutorError(K::cgEventFailed), 0, {}, {}},
        {ActionExecutorError::launchFailed(QStringLiteral("org.example.App")), 0, {}, {}},
        {ActionExecutorError::openFailed(QStringLiteral("https://example.com/?token=secret")), 0, {}, {}},
        {ActionExecutorError::notImplemented(QStringLiteral("x")), 0, {}, {}},
        {ActionExecutorError::windowOpFailed(QStringLiteral("maximize")), 0, {}, {}},
        {ActionExecutorError::systemOpFailed(QStringLiteral("sleep")), 0, {}, {}},
        {ActionExecutorError::deviceOpFailed(QStringLiteral("Headset")), 0, {}, {}},
        {ActionExecutorError::shortcutRunFailed(QStringLiteral("Backup")), 0, {}, {}},
        {ActionExecutorError::wifiOpFailed(QStringLiteral("Home")), 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.what());
        // A new fixture for each row keeps one row's alerts, notifications and throttling from
        // reaching the next.
        Failures f;
        LogCapture log;
        f.fail(c.error);
        EXPECT_EQ(int(f.alerts.shown.size()), c.alerts);
        EXPECT_EQ(f.notifications.posted, c.notifications);
        if (!c.log.isEmpty()) {
            EXPECT_EQ(log.count(c.log, QStringLiteral("app")), 1);
        }
    }

    // Other errors have no effect of their own.
    Failures f;
    // Calls the handler directly because fail() takes only an ActionExecutorError.
    f.failures.handleActionError(std::make_exception_ptr(std::runtime_error("other")));
    test::drainEvents();
    EXPECT_TRUE(f.alerts.shown.empty());
    EXPECT_TRUE(f.notifications.posted.empty());
}

TEST(ActionFailures, NotificationsAreNeverThrottled) {
    Failures f;
    // The clock does not move between the three failures, so a time limit like the one on alerts
    // would let just one through.
    for (int i = 0; i < 3; ++i) {
        f.fail(ActionExecutorError(K::secureInputActive));
    }
    EXPECT_EQ(f.notifications.posted.size(), 3);
}

// The two permission alerts say what the user does on this desktop (an X11 session), and send
// nobody to a settings pane that does not exist here.
TEST(ActionFailures, PermissionAlertsPointToAnX11SessionAndNameNoSettingsPane) {
    Failures f;
    f.fail(ActionExecutorError(K::accessibilityDenied));
    // Raised second, which is why the check on shown[1] at the end of the test concerns the input
    // monitoring alert.
    test::awaitTask(f.failures.handleInputMonitoringDenied());
    ASSERT_EQ(f.alerts.shown.size(), 2u);
    for (const auto& alert : f.alerts.shown) {
        SCOPED_TRACE(alert.message.toStdString());
        EXPECT_TRUE(alert.informative.contains(QStringLiteral("ログイン画面で X11（Xorg）のセッションを選んでください。")));
        // Neither the title nor the explanation may contain these phrases, which would send the
        // user to grant a permission in system settings.
        for (const QString& elsewhere : {QStringLiteral("アクセシビリティ"), QStringLiteral("入力監視"),
                                         QStringLiteral("システム設定"), QStringLiteral("許可して")}) {
            EXPECT_FALSE(alert.message.contains(elsewhere) || alert.informative.contains(elsewhere)) << elsewhere.toStdString();
        }
    }
    EXPECT_EQ(f.alerts.shown[1].message, QStringLiteral("他アプリのショートカットより先に奪うには「キー監視」が必要です"));
}

TEST(ActionFailures, AlertsAreThrottledTwentySecondsEachOnTheMonotonicClock) {
    Failures f;
    LogCapture log;
    f.fail(ActionExecutorError(K::accessibilityDenied));
    f.clock.advance(19.9);
    f.fail(ActionExecutorError(K::accessibilityDenied));
    EXPECT_EQ(f.alerts.shown.size(), 1u) << "within 20 s: dropped";
    // The dropped attempt is silent throughout: two failures leave one permission request and one
    // log line, not just one alert.
    EXPECT_EQ(f.accessibility.postEventRequests, 1);
    EXPECT_EQ(log.count(postEventLine), 1);

    // The other alert has its own date.
    test::awaitTask(f.failures.handleInputMonitoringDenied());
    EXPECT_EQ(f.alerts.shown.size(), 2u);
    EXPECT_EQ(f.alerts.shown.back().buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(log.count(inputMonitoringLine), 1);

    // Setting the wall clock back neither silences nor repeats an alert.
    f.clock.advance(-3600);
    // The monotonic time still stands at 19.9 s here, so the alert is dropped again although the
    // wall clock went back an hour.
    f.fail(ActionExecutorError(K::accessibilityDenied));
    EXPECT_EQ(f.alerts.shown.size(), 2u);
    f.clock.advance(0.1); // 20 s after the first alert was decided on
    // The limit is inclusive: 19.9 + 0.1 makes exactly 20 s, and the alert returns as the third.
    // The attempts dropped at 19.9 s did not restart the interval, or this one would be dropped
    // too.
    f.fail(ActionExecutorError(K::accessibilityDenied));
    EXPECT_EQ(f.alerts.shown.size(), 3u);
    EXPECT_EQ(f.alerts.shown.back().message, QStringLiteral("ショートカット送出の権限が必要です"));
    EXPECT_EQ(f.alerts.shown.back().buttons,
              QStringList{QStringLiteral("OK")});
}

// Nothing here can be granted and leaving Wayland means logging in again, so both alerts only
// explain: one button, and whatever the answer the line is written once.
TEST(ActionFailures, ThePermissionAlertsOnlyExplain) {
    for (const int answer : {1000, 1001, 1002}) {
        SCOPED_TRACE(answer);
        // Made anew for each answer, since the clock stands still and a shared fixture would
        // throttle the alerts of the second and third rounds. Within a round both appear, as their
        // limits are separate.
        Failures f;
        f.alerts.answer = answer;
        LogCapture log;
        test::awaitTask(f.failures.handleInputMonitoringDenied());
        f.fail(ActionExecutorError(K::accessibilityDenied));
        ASSERT_EQ(f.alerts.shown.size(), 2u);
        for (const AlertText& alert : f.alerts.shown) {
            EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("OK")}) << qPrintable(alert.message);
        }
        EXPECT_EQ(log.count(inputMonitoringLine), 1);
        EXPECT_EQ(log.count(postEventLine), 1);
    }
}

TEST(ActionFailures, TheInputMonitoringAlertResumesOnlyOnceAnswered) {
    Failures f;
    // Set before the prompt starts, so that its alert stays unanswered until release().
    f.alerts.hold = true;
    bool done = false;
    auto waiting = promptThenMark(f.failures, done);
    // Gives a handler that failed to wait the chance to finish; without this the next check could
    // pass merely because nothing had run yet.
    test::drainEvents();
    EXPECT_FALSE(done);
    f.alerts.release(0, AlertPresenter::thirdButton);
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
}

// A trigger another application holds: one alert per combination for the life of the program,
// naming the combination and that another application holds it, with nothing to open.
TEST(ActionFailures, ATriggerHeldElsewhereIsToldOncePerCombination) {
    Failures f;
    LogCapture log;
    test::awaitTask(f.failures.handleTriggerHeldElsewhere(QStringLiteral("Ctrl+Shift+Space"), false));
    // The repeat still has to finish its task, only without an alert: three calls leave two
    // alerts, one for each combination.
    test::awaitTask(f.failures.handleTriggerHeldElsewhere(QStringLiteral("Ctrl+Shift+Space"), false));
    // The flag picks the wording: true speaks of a button, false of a key.
    test::awaitTask(f.failures.handleTriggerHeldElsewhere(QStringLiteral("Alt+ミドル"), true));
    ASSERT_EQ(f.alerts.shown.size(), 2u);
    const AlertText& key = f.alerts.shown[0];
    EXPECT_EQ(key.message, QStringLiteral("Ctrl+Shift+Space は他のアプリが使っています"));
    EXPECT_TRUE(key.informative.contains(QStringLiteral("他のアプリが同じキー (Ctrl+Shift+Space) を先に使っている")));
    EXPECT_EQ(key.buttons, QStringList{QStringLiteral("OK")}) << "no button that would open nothing";
    EXPECT_TRUE(f.alerts.shown[1].informative.contains(QStringLiteral("同じボタン (Alt+ミドル)")));
    EXPECT_EQ(log.count(QStringLiteral("Trigger Ctrl+Shift+Space is held by another application — told the user"),
                        QStringLiteral("app")),
              1);
}
