/*
 * Tests how NotificationService asks the notification server for its capabilities and then posts
 * to it, with NotificationServerDouble as the server. The service talks over the shared session
 * bus connection and the double over its own, so calls travel through the real bus. Tests set up
 * the double's answers, await the service's tasks, and then read what the double recorded and what
 * was logged. A double must be gone before the next one starts, since they claim the same service
 * name.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Core/Notifications/NotificationService.hpp"
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "NotificationServerDouble.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ActionFailures.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "Utilities/TestAppClock.hpp"

#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace tessarune {
namespace {

using test::NotificationServerDouble;

const QString failurePrefix = QStringLiteral("Notification authorization failed: ");

// Counts failure lines whatever description follows the prefix, so cases whose error text is not
// fixed can still be checked.
int authorizationFailureLines(const LogCapture& log) {
    int lines = 0;
    for (const LogEntry& entry : log.entries()) {
        if (entry.category.endsWith(QStringLiteral(".notification")) && entry.message.startsWith(failurePrefix)) {
            ++lines;
        }
    }
    return lines;
}

TEST(NotificationService, AsksTheServerOnceHoweverOftenEitherOperationRuns) {
    NotificationServerDouble server;
    ASSERT_TRUE(server.start());
    NotificationService service(QDBusConnection::sessionBus());

    // Five operations run here, three requests and two posts, yet the capabilities are asked for
    // once: after a successful answer the service relies on what it already knows.
    EXPECT_TRUE(test::awaitTask(service.requestPermissionIfNeeded()));
    EXPECT_TRUE(test::awaitTask(service.requestPermissionIfNeeded()));
    test::awaitTask(service.notify(QStringLiteral("t1"), QStringLiteral("b1"), QStringLiteral("lurel.one")));
    test::awaitTask(service.notify(QStringLiteral("t2"), QStringLiteral("b2"), QStringLiteral("lurel.two")));
    EXPECT_TRUE(test::awaitTask(service.requestPermissionIfNeeded()));

    EXPECT_EQ(server.capabilitiesCalls(), 1);
    EXPECT_EQ(server.posted().size(), 2u);
}

TEST(NotificationService, CallsWhileTheFirstRequestWaitsGetFalseAndPostNothing) {
    NotificationServerDouble server;
    // The delay keeps the first request open long enough for the calls below to overlap with it.
    server.setCapabilitiesDelayMs(200);
    ASSERT_TRUE(server.start());
    NotificationService service(QDBusConnection::sessionBus());

    // The call sends the request without being awaited, so the task is pending while the next two
    // calls are made.
    auto first = service.requestPermissionIfNeeded();
    EXPECT_FALSE(first.isReady());
    auto second = service.requestPermissionIfNeeded();
    auto post = service.notify(QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("lurel.secureInput"));
    // Both answer at once, without waiting for the server.
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(post.isReady());
    EXPECT_FALSE(test::awaitTask(std::move(second)));
    test::awaitTask(std::move(post));

    EXPECT_TRUE(test::awaitTask(std::move(first)));
    // Events are run once more so that a post wrongly sent late would show up before the list is
    // checked.
    test::drainEvents();
    EXPECT_EQ(server.capabilitiesCalls(), 1);
    EXPECT_TRUE(server.posted().empty());
}

// A notify that starts the request waits for it and then posts.
TEST(NotificationService, FirstNotifyAsksThenPostsWhatItWasGiven) {
    NotificationServerDouble server;
    ASSERT_TRUE(server.start());
    NotificationService service(QDBusConnection::sessionBus());

    test::awaitTask(service.notify(QStringLiteral("Secure input"), QStringLiteral("Typing is blocked"),
                                   QStringLiteral("lurel.secureInput")));

    EXPECT_EQ(server.capabilitiesCalls(), 1);
    ASSERT_EQ(server.posted().size(), 1u);
    const auto& posted = server.posted().front();
    EXPECT_EQ(posted.appName, QStringLiteral("Tessarune"));
    // Zero means that no earlier notification is replaced.
    EXPECT_EQ(posted.replacesId, 0u);
    EXPECT_EQ(posted.appIcon, QString());
    EXPECT_EQ(posted.summary, QStringLiteral("Secure input"));
    EXPECT_EQ(posted.body, QStringLiteral("Typing is blocked"));
    EXPECT_TRUE(posted.actions.isEmpty());
    EXPECT_TRUE(posted.hints.isEmpty());
    // In the notification protocol, -1 leaves the display time to the server.
    EXPECT_EQ(posted.expireTimeout, -1);
}

// One way for the capabilities request to fail. An empty arrange function means no double is
// started, and an empty description means the logged text is not compared, only counted.
struct AuthorizationFailureCase {
    const char* name;
    std::function<void(NotificationServerDouble&)> arrange; // empty: no server on the bus
    std::chrono::milliseconds timeout;
    QString expectedDescription; // empty: any description
};

class NotificationAuthorizationFailure : public ::testing::TestWithParam<AuthorizationFailureCase> {};

// Follows one service through two failures and a recovery. It has to ask again after a failure but
// log the failure once, and a working server that turns up later must be used without restarting
// the service.
TEST_P(NotificationAuthorizationFailure, LogsOneLineAndAsksAgainUntilAServerAnswers) {
    const auto& param = GetParam();
    // The case without a server needs the name to stay unowned. If the bus can activate a real
    // server, the first call would start it and the request would succeed, so the case is skipped.
    if (!param.arrange &&
        QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(
            QStringLiteral("org.freedesktop.Notifications"))) {
        GTEST_SKIP() << "a notification server would be started on demand on this bus";
    }
    // An optional lets the failing server leave the bus in the middle of the test, while the
    // service under test lives on.
    std::optional<NotificationServerDouble> failing;
    if (param.arrange) {
        failing.emplace();
        param.arrange(*failing);
        ASSERT_TRUE(failing->start());
    }
    NotificationService service(QDBusConnection::sessionBus(), param.timeout);
    // Capture begins before the first request, so the one expected line is sure to be seen.
    LogCapture log;

    EXPECT_FALSE(test::awaitTask(service.requestPermissionIfNeeded()));
    EXPECT_EQ(authorizationFailureLines(log), 1);
    if (!param.expectedDescription.isEmpty()) {
        // The description is the message of the error reply, here matched in full behind the
        // prefix.
        EXPECT_EQ(log.count(failurePrefix + param.expectedDescription, QStringLiteral("notification")), 1);
    }

    // Failing again asks again, without a second line.
    EXPECT_FALSE(test::awaitTask(service.requestPermissionIfNeeded()));
    EXPECT_EQ(authorizationFailureLines(log), 1);

    // A server that comes to the bus later is asked, once, and gets the post.
    failing.reset();
    NotificationServerDouble working;
    ASSERT_TRUE(working.start());
    // This notify starts the new request itself, waits for the answer and posts. The permission
    // request after it gets true from the same answer, which is why the count below stays at one.
    test::awaitTask(service.notify(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("lurel.unconfigured")));
    EXPECT_TRUE(test::awaitTask(service.requestPermissionIfNeeded()));
    test::drainEvents();
    EXPECT_EQ(working.capabilitiesCalls(), 1);
    EXPECT_EQ(working.posted().size(), 1u);
    EXPECT_EQ(authorizationFailureLines(log), 1);
}

// The start-up request found no server (the desktop started one after this program): an item left
// without a key still reaches the server that is there when it is chosen.
TEST(NotificationService, AnUnconfiguredItemIsNotifiedByAServerThatCameAfterStartUp) {
    // As above, an activatable server would answer the start-up request that has to fail here.
    if (QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(
            QStringLiteral("org.freedesktop.Notifications"))) {
        GTEST_SKIP() << "a notification server would be started on demand on this bus";
    }
    NotificationService service(QDBusConnection::sessionBus());
    // The failed request must not be remembered as a final no, or the later notification would be
    // lost.
    EXPECT_FALSE(test::awaitTask(service.requestPermissionIfNeeded()));

    NotificationServerDouble server;
    ASSERT_TRUE(server.start());
    test::RecordingAlerts alerts;
    test::RecordingAccessibility accessibility;
    TestAppClock clock{QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)};
    // The failure handler posts through the same service that has just failed to find a server, so
    // the two are tested together.
    ActionFailures failures{{alerts, service, accessibility, clock}};
    failures.handleActionError(
        std::make_exception_ptr(ActionExecutorError(ActionExecutorError::Kind::unconfigured)));

    // The handler gives the test no task to await, so the test runs events until the post arrives.
    ASSERT_TRUE(test::spinUntil([&] { return !server.posted().empty(); }));
    EXPECT_EQ(server.posted().front().summary, QStringLiteral("未設定の Lurel"));
    EXPECT_EQ(server.posted().front().body,
              QStringLiteral("この Lurel にはまだキーが割り当てられていません。設定で割り当ててください。"));
    // The notification is the whole report: no alert is shown beside it.
    EXPECT_TRUE(alerts.shown.empty());
    // A later post goes out once the first one has its answer: nothing is left waiting on the bus.
    test::awaitTask(service.notify(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("lurel.secureInput")));
    EXPECT_EQ(server.posted().size(), 2u);
}

// The three cases are no server at all, a server that answers with an error, and one that stays
// silent. The silent case uses 150ms because the test waits out the timeout twice, about 300ms in
// total, before the working server appears. The case names become part of the test names, so they
// must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationAuthorizationFailure,
    ::testing::Values(
        AuthorizationFailureCase{"NoServer", {}, NotificationService::defaultReplyTimeout, {}},
        AuthorizationFailureCase{"ErrorReply",
                                 [](NotificationServerDouble& server) {
                                     server.setCapabilitiesFailure(NotificationServerDouble::Failure{
                                         QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("notifications are switched off")});
                                 },
                                 NotificationService::defaultReplyTimeout,
                                 QStringLiteral("notifications are switched off")},
        AuthorizationFailureCase{"NoAnswerInTime",
                                 [](NotificationServerDouble& server) { server.setCapabilitiesNeverAnswer(true); },
                                 150ms,
                                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The service keeps the server's id for each identifier. Against the double, "a" gets id 1, "b" is
// sent with replacesId 1 and keeps that id, and "c", under another identifier, is sent with 0 and
// gets id 2.
TEST(NotificationService, SameIdentifierReplacesTheEarlierNotification) {
    NotificationServerDouble server;
    ASSERT_TRUE(server.start());
    NotificationService service(QDBusConnection::sessionBus());

    test::awaitTask(service.notify(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("lurel.secureInput")));
    test::awaitTask(service.notify(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("lurel.secureInput")));
    test::awaitTask(service.notify(QStringLiteral("c"), QStringLiteral("3"), QStringLiteral("lurel.unconfigured")));

    const auto& posted = server.posted();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_NE(posted[0].serverId, 0u);
    EXPECT_EQ(posted[1].replacesId, posted[0].serverId);
    EXPECT_EQ(posted[2].replacesId, 0u);
}

// Posts issued back to back still replace: the second waits for the first one's server id.
TEST(NotificationService, BackToBackPostsOfOneIdentifierStillReplace) {
    NotificationServerDouble server;
    ASSERT_TRUE(server.start());
    NotificationService service(QDBusConnection::sessionBus());
    // Permission is settled first on purpose. Without it, the first notify would start the
    // capabilities request and the second, arriving while that is pending, would be dropped
    // instead of queued.
    ASSERT_TRUE(test::awaitTask(service.requestPermissionIfNeeded()));

    // Neither task is awaited until both posts are issued, so the second begins before the first
    // one's id is known.
    auto first = service.notify(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("lurel.unconfigured"));
    auto second = service.notify(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("lurel.unconfigured"));
    test::awaitTask(std::move(first));
    test::awaitTask(std::move(second));

    const auto& posted = server.posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].summary, QStringLiteral("a"));
    EXPECT_EQ(posted[1].summary, QStringLiteral("b"));
    // That id exists only once the server has handled the first post, so a match shows that the
    // second post waited for it.
    EXPECT_EQ(posted[1].replacesId, posted[0].serverId);
}

// Escaping depends on the body-markup capability. Without it the server would show entities
// literally, so the body goes out unchanged; with it, the characters <, > and & become entities.
// The summary is sent as given in both runs, even though the title holds the same characters.
TEST(NotificationService, BodyMarkupIsEscapedOnlyWhenTheServerReadsMarkup) {
    const QString body = QStringLiteral("<b>x</b> & a > b");
    const QString title = QStringLiteral("<i>t</i> &");
    for (const bool markup : {false, true}) {
        SCOPED_TRACE(markup);
        QStringList capabilities{QStringLiteral("body")};
        if (markup) {
            capabilities << QStringLiteral("body-markup");
        }
        NotificationServerDouble server(capabilities);
        ASSERT_TRUE(server.start());
        // Each turn needs a new service, because one that has had its answer would not ask the
        // second server for its capabilities.
        NotificationService service(QDBusConnection::sessionBus());

        test::awaitTask(service.notify(title, body, QStringLiteral("lurel.secureInput")));

        ASSERT_EQ(server.posted().size(), 1u);
        EXPECT_EQ(server.posted()[0].summary, title);
        EXPECT_EQ(server.posted()[0].body,
                  markup ? QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; a &gt; b") : body);
    }
}

// A refused post still completes its task, without an exception or a log line, and does not stop
// later posts.
TEST(NotificationService, PostingErrorsAreDroppedSilently) {
    NotificationServerDouble server;
    server.setNotifyFailure(NotificationServerDouble::Failure{QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                              QStringLiteral("cannot show")});
    ASSERT_TRUE(server.start());
    NotificationService service(QDBusConnection::sessionBus());
    LogCapture log;

    test::awaitTask(service.notify(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("lurel.secureInput")));
    // Clearing the failure lets the second post through, under the same identifier as the refused
    // one.
    server.setNotifyFailure(std::nullopt);
    test::awaitTask(service.notify(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("lurel.secureInput")));

    EXPECT_TRUE(log.entries().empty());
    ASSERT_EQ(server.posted().size(), 1u);
    // The refused post never received an id, so there is nothing to replace and the next one is
    // sent as new.
    EXPECT_EQ(server.posted()[0].replacesId, 0u);
}

} // namespace
} // namespace tessarune
