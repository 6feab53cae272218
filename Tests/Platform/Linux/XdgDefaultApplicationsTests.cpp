#include "Platform/Linux/XdgDefaultApplications.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/FakeTool.hpp"
#include "Support/HangingTool.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;

namespace {

// Stand-ins for the two tools: each prints its answer and exits with its status, and only for the
// question the program must ask.
XdgDefaultApplications::Tools tools(const QByteArray& browserAnswer, const QByteArray& folderAnswer,
                                    int browserStatus = 0, const QByteArray& folderDelay = "0") {
    static int made = 0; // a folder for each pair: several pairs live side by side
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/tools%1").arg(++made);
    QDir().mkpath(folder);
    return {test::writeScript(folder + QStringLiteral("/xdg-settings"),
                              "[ \"$*\" = \"get default-web-browser\" ] || exit 9\nprintf '%s' '" + browserAnswer +
                                  "'\nexit " + QByteArray::number(browserStatus) + "\n"),
            test::writeScript(folder + QStringLiteral("/xdg-mime"),
                              "[ \"$*\" = \"query default inode/directory\" ] || exit 9\nsleep " + folderDelay +
                                  "\nprintf '%s' '" + folderAnswer + "'\n")};
}

} // namespace

TEST(XdgDefaultApplications, ReadsBothDefaultsAndFallsBackWithALineWhenAToolFails) {
    const struct {
        const char* name;
        XdgDefaultApplications::Tools tools;
        DesktopDefaults expected;
        const char* logged;
        // A tool that answers may take long to start on a loaded machine: only a hanging one meets a
        // short limit.
        int limitMs = 60000;
    } cases[] = {
        {"both answer", tools("firefox-esr.desktop\n", "org.gnome.Nautilus.desktop\n"),
         {QStringLiteral("firefox-esr"), QStringLiteral("org.gnome.Nautilus")}, nullptr},
        {"several entries: the first", tools("firefox.desktop", "org.kde.dolphin.desktop;code.desktop\n"),
         {QStringLiteral("firefox"), QStringLiteral("org.kde.dolphin")}, nullptr},
        {"a failing tool", tools("firefox.desktop", "thunar.desktop", 2),
         {std::nullopt, QStringLiteral("thunar")}, "The default web browser cannot be told (xdg-settings get default-web-browser: it failed with status 2)"},
        {"no entry named", tools("", "inode/directory"), {},
         "The default file manager cannot be told (xdg-mime query default inode/directory: it named no application)"},
        {"past the time limit", tools("firefox.desktop", "thunar.desktop", 0, "60"), {QStringLiteral("firefox"), std::nullopt},
         "no answer within 1000 ms", 1000},
        {"not installed", {QString(), QString()}, {}, nullptr}, // said once per process
    };
    QtProcessRunner runner;
    for (const auto& c : cases) {
        LogCapture capture;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(test::awaitTask(XdgDefaultApplications::read(runner, c.tools, std::chrono::milliseconds(c.limitMs))),
                  c.expected)
            << c.name;
        EXPECT_LT(clock.elapsed(), 30000) << c.name << ": a tool that hangs is given up";
        if (c.logged) {
            EXPECT_EQ(capture.countContaining(QString::fromUtf8(c.logged)), 1) << c.name;
        }
    }
}

// The other platform's browser and file manager, named by starter items, are looked up as what the
// desktop names as default; until the tools have answered, and where the default is not installed,
// the first installed of the usual ones stands in.
TEST(XdgDesktopAppIndexDefaults, TheDesktopsDefaultsStandInForTheOtherPlatformsApplications) {
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    for (const char* id : {"firefox-esr", "chromium", "org.kde.dolphin", "org.gnome.Nautilus", "org.gnome.Settings"}) {
        test::writeFile(applications + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".desktop"),
                        QByteArray("[Desktop Entry]\nType=Application\nName=") + id + "\nExec=" + id + "\nIcon=" + id + "\n");
    }
    XdgDesktopAppIndex index(tools("chromium.desktop", "org.kde.dolphin.desktop"));
    QElapsedTimer clock;
    clock.start();
    while (index.generation() == 0 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(index.generation(), 1);
    const auto idOf = [&](const char* named) {
        const std::optional<DesktopEntry> entry = index.entry(QString::fromLatin1(named));
        return entry ? entry->id : QStringLiteral("(none)");
    };
    if (index.desktopDefaults() == DesktopDefaults{}) {
        EXPECT_EQ(idOf("com.apple.Safari"), QStringLiteral("firefox-esr")) << "before the answer: the usual browser";
    }
    while (index.desktopDefaults() == DesktopDefaults{} && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(index.desktopDefaults(), (DesktopDefaults{QStringLiteral("chromium"), QStringLiteral("org.kde.dolphin")}));

    EXPECT_EQ(idOf("com.apple.Safari"), QStringLiteral("chromium"));
    EXPECT_EQ(index.entry(QStringLiteral("com.apple.Safari"))->icon, QStringLiteral("chromium")) << "the icon follows";
    EXPECT_EQ(idOf("com.apple.finder"), QStringLiteral("org.kde.dolphin"));
    EXPECT_EQ(idOf("com.apple.systempreferences"), QStringLiteral("org.gnome.Settings"));
    EXPECT_EQ(idOf("org.gnome.Nautilus"), QStringLiteral("org.gnome.Nautilus")) << "an installed id is itself";
    EXPECT_EQ(idOf("thunar"), QStringLiteral("org.kde.dolphin")) << "a missing file manager: the desktop's";
    EXPECT_EQ(idOf("com.apple.Music"), QStringLiteral("(none)")) << "only the desktop's own parts stand in";
    EXPECT_EQ(idOf("google-chrome"), QStringLiteral("(none)")) << "a named browser is that browser";
}

// A tool that hangs (with a child blocked on a FIFO) is ended, with everything it started, on the
// time limit and when the index that asked it goes.
TEST(XdgDesktopAppIndexDefaults, AToolThatHangsEndsWithWhatItStartedOnTheDeadlineAndWithTheIndex) {
    {
        SCOPED_TRACE("the deadline");
        test::HangingTool hanging(test::TemporaryXdgFolders::root() + QStringLiteral("/deadline/xdg-mime"));
        QtProcessRunner runner;
        const DesktopDefaults defaults =
            test::awaitTask(XdgDefaultApplications::read(runner, {tools("firefox.desktop", "").xdgSettings, hanging.path()}, 3s));
        EXPECT_EQ(defaults, (DesktopDefaults{QStringLiteral("firefox"), std::nullopt}));
        ASSERT_TRUE(hanging.started());
        EXPECT_TRUE(test::spinUntil([&] { return hanging.allGone(); }));
    }
    {
        SCOPED_TRACE("the index goes");
        test::HangingTool hanging(test::TemporaryXdgFolders::root() + QStringLiteral("/index/xdg-mime"));
        auto index = std::make_unique<XdgDesktopAppIndex>(
            XdgDefaultApplications::Tools{tools("firefox.desktop", "").xdgSettings, hanging.path()});
        ASSERT_TRUE(test::spinUntil([&] { return hanging.started(); }, 20000));
        index.reset();
        EXPECT_TRUE(test::spinUntil([&] { return hanging.allGone(); }));
    }
}

// Where none of the known settings applications is installed, the desktop's own settings tool (an
// entry in the Settings and DesktopSettings categories) stands in for the system settings.
TEST(XdgDesktopAppIndexDefaults, TheDesktopsSettingsToolStandsInForTheSystemSettings) {
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", (test::TemporaryXdgFolders::root() + QStringLiteral("/no-system-entries")).toUtf8());
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    const std::pair<const char*, const char*> entries[] = {
        {"a-hidden-tool", "Categories=Settings;DesktopSettings;\nNoDisplay=true\n"},
        {"lxterminal", "Categories=System;TerminalEmulator;\n"},
        {"appearance", "Categories=GTK;Settings;\n"},
        {"obconf", "Categories=Settings;DesktopSettings;GTK;\n"},
    };
    for (const auto& [id, extra] : entries) {
        test::writeFile(applications + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".desktop"),
                        QByteArray("[Desktop Entry]\nType=Application\nName=") + id + "\nExec=" + id + "\n" + extra);
    }
    XdgDesktopAppIndex index(tools("", ""));
    QElapsedTimer clock;
    clock.start();
    while (index.generation() == 0 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    qputenv("XDG_DATA_DIRS", dataDirs);
    ASSERT_EQ(index.generation(), 1);
    const auto idOf = [&](const char* named) {
        const std::optional<DesktopEntry> entry = index.entry(QString::fromLatin1(named));
        return entry ? entry->id : QStringLiteral("(none)");
    };
    EXPECT_EQ(idOf("com.apple.systempreferences"), QStringLiteral("obconf"));
    EXPECT_EQ(idOf("org.gnome.Settings"), QStringLiteral("obconf")) << "a Linux id of the settings, not installed";
    EXPECT_EQ(idOf("com.apple.TextEdit"), QStringLiteral("(none)")) << "only the settings look by category";
    EXPECT_TRUE(index.entry(QStringLiteral("obconf"))->isDesktopSettings());
    EXPECT_FALSE(index.entry(QStringLiteral("appearance"))->isDesktopSettings());
}
