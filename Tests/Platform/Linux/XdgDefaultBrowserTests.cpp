/*
 * Runs the browser query against a script in place of xdg-settings, then checks the parsing of
 * answers on its own.
 */
#include "Platform/Linux/XdgDefaultBrowser.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/FakeTool.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

// A stand-in for xdg-settings: a script that prints `answer` and exits with `status`.
QString tool(const QByteArray& answer, int status = 0) {
    // Wrong arguments end in status 9, so they show up as no answer. The text sits in single
    // quotes and must not contain one. Each call rewrites the same file, so one query has to
    // finish before the next script is made.
    return test::writeScript(test::TemporaryXdgFolders::root() + QStringLiteral("/xdg-settings"),
                             "[ \"$1 $2\" = \"get default-web-browser\" ] || exit 9\nprintf '%s' '" + answer + "'\nexit "
                                 + QByteArray::number(status) + "\n");
}

} // namespace

TEST(XdgDefaultBrowser, ReadsTheDesktopIdOfTheAnswer) {
    EXPECT_EQ(awaitTask(XdgDefaultBrowser(tool("google-chrome.desktop\n")).defaultBrowserID()), QStringLiteral("google-chrome"));
    // A usable answer does not count when the tool reports failure.
    EXPECT_EQ(awaitTask(XdgDefaultBrowser(tool("google-chrome.desktop\n", 1)).defaultBrowserID()), std::nullopt);
    EXPECT_EQ(awaitTask(XdgDefaultBrowser(tool("")).defaultBrowserID()), std::nullopt);
    EXPECT_EQ(awaitTask(XdgDefaultBrowser(QStringLiteral("/nonexistent/xdg-settings")).defaultBrowserID()), std::nullopt);
}

TEST(DefaultBrowser, AnswersThatNameNoDesktopEntryAreRefused) {
    EXPECT_EQ(DefaultBrowser::desktopIDFromAnswer("firefox.desktop"), QStringLiteral("firefox"));
    EXPECT_EQ(DefaultBrowser::desktopIDFromAnswer("  org.mozilla.firefox.desktop\n"), QStringLiteral("org.mozilla.firefox"));
    // No text, an empty id, no suffix, a path, and two lines. Only outer white space is trimmed.
    for (const char* answer : {"", ".desktop", "firefox", "../x.desktop", "a.desktop\nb.desktop"}) {
        EXPECT_EQ(DefaultBrowser::desktopIDFromAnswer(answer), std::nullopt) << answer;
    }
}
