/*
 * Covers what the program says about itself and passes outside: feedback mail, version texts,
 * distribution channels, update checks, and the analytics and crash clients. Mail text goes into a
 * mailto URL, which is decoded again and compared with what went in. Update and mail requests end
 * in a recording URL opener, whose list shows what was opened and in which order. A log capture
 * shows that the unavailable update channel leaves a line and that the service clients leave none.
 */
#include "Distribution/AppVersion.hpp"
#include "Distribution/DistributionEnvironment.hpp"
#include "Distribution/FeedbackSender.hpp"
#include "Distribution/UpdateChannel.hpp"
#include "Features/Feedback/FeedbackButton.hpp"
#include "Core/Services/NoOps/RecordingDoubles.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/AboutWindow.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QUrlQuery>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// The system version and locale are fixed so that the expected texts can spell them out; only the
// app version and build vary.
SystemInfo info(const char* version, const char* build) {
    return SystemInfo{QString::fromLatin1(version), QString::fromLatin1(build), QStringLiteral("6.1.0"), QStringLiteral("ja_JP")};
}

// The decoded value of a query item, as a mail program reads it.
QString queryValue(const QUrl& url, const QString& name) {
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

TEST(MailtoFeedbackSender, BuildsPercentEncodedMessages) {
    struct Case {
        QString email;
        QString subject;
        QString body;
        bool valid;
    };
    // The second row holds characters with a meaning of their own in a URL: left unencoded, &
    // would start another item and # a fragment, and + can be read as a space. In the fourth, the
    // ? would let the address bring its own cc, so it must give an invalid URL, as the empty
    // address does.
    const std::vector<Case> cases{
        {QStringLiteral("me@example.com"), QStringLiteral("Hello"), QStringLiteral("plain"), true},
        {QStringLiteral("me@example.com"), QStringLiteral("a&b=c+d"), QStringLiteral("x&subject=evil\n#frag 100%"), true},
        {QStringLiteral("me@example.com"), QStringLiteral("[Tessarune] フィードバック"), QStringLiteral("\n\n---\n日本語"), true},
        {QStringLiteral("me@example.com?cc=other@example.com"), QStringLiteral("s"), QStringLiteral("b"), false},
        {QString(), QStringLiteral("s"), QStringLiteral("b"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.subject));
        const QUrl url = MailtoFeedbackSender::mailtoURL(c.email, c.subject, c.body);
        ASSERT_EQ(url.isValid(), c.valid);
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(), c.email);
        const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        // An assertion rather than an expectation, since items[0] and items[1] are read next. The
        // body x&subject=evil, left unencoded, would add an item to the two.
        ASSERT_EQ(items.size(), 2) << "nothing in the values starts an item of its own";
        EXPECT_EQ(items[0].first, QStringLiteral("subject"));
        EXPECT_EQ(items[1].first, QStringLiteral("body"));
        EXPECT_EQ(queryValue(url, QStringLiteral("subject")), c.subject);
        EXPECT_EQ(queryValue(url, QStringLiteral("body")), c.body);
        EXPECT_FALSE(url.hasFragment());
    }
}

TEST(MailtoFeedbackSender, MailTextAndSystemLines) {
    EXPECT_EQ(MailtoFeedbackSender::mailText(QStringLiteral("Hi"), false, info("1.2", "3")), QStringLiteral("Hi"));
    // The block follows even an empty body, set off by a blank line. It has no locale line
    // although info() supplies one; the button's own text further down does.
    EXPECT_EQ(MailtoFeedbackSender::mailText(QString(), true, info("1.2", "3")),
              QStringLiteral("\n\n---\n- App: Tessarune 1.2 (3)\n- Linux: 6.1.0"));
    // An empty version and an empty build each become a question mark, so the line keeps its
    // shape.
    EXPECT_EQ(info("", "").appAndSystemLines(), QStringLiteral("- App: Tessarune ? (?)\n- Linux: 6.1.0"));

    EXPECT_EQ(FeedbackButton::mailText(info("2.3", "57")),
              QStringLiteral("\n\n---\n以下、システム情報（自動添付）:\n- App: Tessarune 2.3 (57)\n- Linux: 6.1.0\n- Locale: ja_JP"));
    const QUrl url = FeedbackButton::mailURL(QStringLiteral("me@example.com"), info("2.3", "57"));
    EXPECT_EQ(queryValue(url, QStringLiteral("subject")), QStringLiteral("[Tessarune] フィードバック"));

    // The callback takes the place of opening the URL, so click() leaves its result in this
    // variable. Only the start of the body is compared, because the button is given no system info
    // here that would fix the rest.
    QUrl opened;
    FeedbackButton button(QStringLiteral("me@example.com"), [&](const QUrl& u) { opened = u; });
    EXPECT_EQ(button.objectName(), QStringLiteral("feedback.button"));
    button.click();
    EXPECT_TRUE(queryValue(opened, QStringLiteral("body")).startsWith(QStringLiteral("\n\n---\n")));
}

TEST(Distribution, VersionsAndChannels) {
    EXPECT_EQ(AboutWindow::versionString(QStringLiteral("2.3"), QStringLiteral("57")), QStringLiteral("Version 2.3 (57)"));
    // Empty values fall back to 1.0.0 and 1 here, not to the question marks of the mail text.
    EXPECT_EQ(AboutWindow::versionString(QString(), QString()), QStringLiteral("Version 1.0.0 (1)"));
    EXPECT_FALSE(AppVersion::shortVersion().isEmpty());
    AboutWindow about;
    EXPECT_EQ(about.size(), QSize(360, 280));
    EXPECT_EQ(about.objectName(), QStringLiteral("about.root"));

    EXPECT_EQ(enumFromText<DistributionChannel>(QStringLiteral("mas")), DistributionChannel::mas);
    // The text must match in case as well: Mas names no channel.
    EXPECT_EQ(enumFromText<DistributionChannel>(QStringLiteral("Mas")), std::nullopt);
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_FALSE(DirectDistribution().isSandboxed());
    // Set but empty already counts as sandboxed, so the variable's presence decides, not its
    // content. It is removed before, as the environment the test starts in may hold it, and again
    // after, so that MASDistribution is seen to answer true without it.
    qputenv("APP_SANDBOX_CONTAINER_ID", "");
    EXPECT_TRUE(DirectDistribution().isSandboxed());
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_TRUE(MASDistribution().isSandboxed());

    LogCapture log;
    UnavailableUpdateChannel updates;
    test::awaitTask(updates.setAutoCheck(true));
    test::awaitTask(updates.checkForUpdates());
    // The setting reads true after being set, even though checks() stays false for this channel.
    EXPECT_TRUE(updates.automaticallyChecks());
    EXPECT_FALSE(updates.checks()) << "About offers no check this build cannot make";
    // Only checks() is asked and nothing is opened, so a null opener is enough.
    EXPECT_TRUE(ManualUpdateChannel(QStringLiteral("https://example.com/releases"), nullptr).checks());
    EXPECT_TRUE(log.contains(QStringLiteral("Update checks are not available in this build")));

    // The release page and the feedback mail go through the URL opener; one it refuses is no error.
    auto urls = std::make_shared<RecordingURLOpener>();
    // The channel is a temporary that lives to the end of this statement, so the task has to be
    // awaited within it. Awaiting each task before the next starts also fixes the order of the
    // recorded URLs.
    test::awaitTask(ManualUpdateChannel(QStringLiteral("https://example.com/releases"), urls).checkForUpdates());
    test::awaitTask(ManualUpdateChannel(QStringLiteral("not a url"), urls).checkForUpdates());
    test::awaitTask(MailtoFeedbackSender(QStringLiteral("me@example.com"), urls).send(QStringLiteral("s"), QStringLiteral("b"), false));
    // Three requests leave two entries: the text that is not a URL adds none, so the mail comes
    // second, at index 1.
    ASSERT_EQ(urls->opened().size(), 2);
    EXPECT_EQ(urls->opened().at(0), QStringLiteral("https://example.com/releases"));
    EXPECT_TRUE(urls->opened().at(1).startsWith(QStringLiteral("mailto:me@example.com?subject=s")));
}

TEST(Distribution, OutsideServiceClientsKeepTheirIdAndDoNothing) {
    const ServiceAnalytics analytics(QStringLiteral("com.example.tessarune"));
    EXPECT_EQ(analytics.appID(), QStringLiteral("com.example.tessarune"));

    // Capturing starts before the reporter is made and before either client is started, so a line
    // from any of the calls below would be caught.
    LogCapture log;
    std::unique_ptr<AnalyticsClient> client = std::make_unique<ServiceAnalytics>(analytics);
    client->start();
    client->screen(QStringLiteral("settings"));
    client->track(QStringLiteral("opened"), {{QStringLiteral("from"), QStringLiteral("menu")}});
    std::unique_ptr<CrashReporter> reporter = std::make_unique<ServiceCrashReporter>();
    reporter->start();
    reporter->record(std::runtime_error("boom"), {{QStringLiteral("where"), QStringLiteral("test")}});
    EXPECT_TRUE(log.entries().empty()) << "neither reports nor sends anything";
}
