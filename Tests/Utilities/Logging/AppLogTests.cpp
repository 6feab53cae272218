/*
 * Checks that loggers carry one subsystem and their own category, and that a capture records what
 * they log. The capture has to exist before the lines are logged.
 */
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

TEST(AppLog, LoggersShareTheSubsystemAndCaptureSeesTheirLines) {
    EXPECT_EQ(AppLog::subsystem(), QStringLiteral("com.varnock.tessarune"));
    EXPECT_EQ(QString::fromUtf8(AppLog::dist().category().categoryName()),
              QStringLiteral("com.varnock.tessarune.distribution"));
    const Logger post = AppLog::make(QStringLiteral("cgeventpost"));
    EXPECT_EQ(post.subsystem(), AppLog::subsystem());
    EXPECT_EQ(post.categoryName(), QStringLiteral("cgeventpost"));

    LogCapture capture;
    AppLog::app().error(QStringLiteral("boom — fallback"));
    post.info(QStringLiteral("posted"));
    EXPECT_TRUE(capture.contains(QStringLiteral("boom — fallback"), QStringLiteral("app")));
    EXPECT_FALSE(capture.contains(QStringLiteral("boom — fallback"), QStringLiteral("ui")));
    EXPECT_EQ(capture.count(QStringLiteral("posted")), 1);
    // Exactly the two lines logged since the capture began; asserted, so that entry 0 is not read
    // from an empty list.
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_EQ(capture.entries()[0].type, QtCriticalMsg);
}
