/*
 * Checks how the default web browser and file manager are found, first with plain functions over
 * list files and then through the index and the launcher. The first two tests need no event loop:
 * one sets variables and compares paths, the other passes its own sources. The index tests write
 * desktop entries into the user's data folder, wait for a reading to be published and only then
 * look names up. After a change of files they call reload() and wait for the next generation.
 * Environment variables belong to the whole process, so a test that changes them holds a
 * SetVariables object until it ends.
 */
#include "Core/Services/Implementations/AppLauncher.hpp"
#include "Core/Services/Implementations/AppLauncherError.hpp"
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Platform/Linux/XdgDefaultApplications.hpp"
#include "Platform/Linux/XdgDefaultBrowser.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/FakeTool.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// Restores the variables a test sets.
class SetVariables {
public:
    // Each variable is saved before it is overwritten. A name may be listed only once: a second
    // save would record the test's own value, and that would be put back last.
    explicit SetVariables(std::initializer_list<std::pair<const char*, QString>> values) {
        for (const auto& [name, value] : values) {
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            qputenv(name, QFile::encodeName(value));
        }
    }
    // Runs on every way out of the test, a failed ASSERT included, so later tests see the earlier
    // environment.
    ~SetVariables() {
        for (const auto& [name, value, wasSet] : m_saved) {
            if (wasSet) {
                qputenv(name, value);
            } else {
                // Putting an empty value back would leave the variable set, which is not the state
                // it was in.
                qunsetenv(name);
            }
        }
    }

private:
    // Name, earlier value and whether it was set. The flag is needed because qgetenv gives an
    // empty array both for an unset and for an empty variable. Names are kept as pointers, so they
    // have to outlive the object, as string literals do.
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

// Creates the folder below the temporary root if it is not there yet and returns its absolute
// path.
QString folder(const QString& name) {
    const QString path = test::TemporaryXdgFolders::root() + u'/' + name;
    QDir().mkpath(path);
    return path;
}

} // namespace

// The files, in the order the desktops' own tools read them: config folders before
// data folders, the desktop's own lists (lower-cased, in the order the desktops are named) before the
// plain one, and the cache only in the applications folders.
TEST(XdgDefaultApplications, TheFilesComeInTheOrderOfPrecedence) {
    // The values hold the awkward spellings: "relative" is no absolute path and must drop out,
    // "/c/two/" must lose its slash, and "/d/one" and "/d/one/" are one folder that may appear
    // only once.
    const SetVariables set{{"XDG_CONFIG_HOME", u"/c/home"_s},
                           {"XDG_CONFIG_DIRS", u"/c/one:relative:/c/two/"_s},
                           {"XDG_DATA_HOME", u"/d/home"_s},
                           {"XDG_DATA_DIRS", u"/d/one:/d/one/"_s},
                           {"XDG_CURRENT_DESKTOP", u"ubuntu:GNOME"_s}};
    // The list files of one folder. "ubuntu:GNOME" gives ubuntu- before gnome-, and the plain name
    // comes last.
    const auto lists = [](const QString& base) {
        return QStringList{base + u"/ubuntu-mimeapps.list"_s, base + u"/gnome-mimeapps.list"_s, base + u"/mimeapps.list"_s};
    };
    // A source pairs the list files of one folder with its cache. The config folders have no
    // cache, hence the empty path.
    const XdgDefaultApplications::Sources expected{
        {lists(u"/c/home"_s), {}},
        {lists(u"/c/one"_s), {}},
        {lists(u"/c/two"_s), {}},
        {lists(u"/d/home/applications"_s), u"/d/home/applications/mimeinfo.cache"_s},
        {lists(u"/d/one/applications"_s), u"/d/one/applications/mimeinfo.cache"_s},
    };
    // Comparing the whole list catches a wrong order and a surplus folder as well as a missing
    // one.
    EXPECT_EQ(XdgDefaultApplications::sourcesFromEnvironment(), expected);
}

// Which entry is the default, for files laid out in a config folder, a user's and a system's
// applications folder.
TEST(XdgDefaultApplications, TheDefaultIsTheFirstInstalledOneOfTheMostPreferredFile) {
    const QByteArray http = "x-scheme-handler/http";
    // Files a case does not list do not exist, so absent files are covered too. In "a default not
    // installed gives way", missing.desktop is skipped and chromium, next on the same line, wins
    // before the user's file counts. In the removal case the cache offers chromium, which config
    // removed, then missing, which is not installed, then firefox-esr. The damaged file starts
    // with a NUL byte, so its QByteArray needs an explicit length.
    const struct {
        const char* name;
        std::map<QString, QByteArray> files; // relative to the test's folder
        // The id without its ".desktop" suffix, or nullopt when no file yields an installed entry.
        std::optional<QString> expected;
    } cases[] = {
        {"nothing set", {}, std::nullopt},
        {"config over data",
         {{u"config/mimeapps.list"_s, "[Default Applications]\n" + http + "=firefox-esr.desktop\n"},
          {u"user/mimeapps.list"_s, "[Default Applications]\n" + http + "=chromium.desktop\n"}},
         u"firefox-esr"_s},
        {"the desktop's own list first",
         {{u"config/mimeapps.list"_s, "[Default Applications]\n" + http + "=firefox-esr.desktop\n"},
          {u"config/lxde-mimeapps.list"_s, "# comment\n[Default Applications]\n" + http + " = chromium.desktop;\n"}},
         u"chromium"_s},
        {"a default not installed gives way",
         {{u"config/mimeapps.list"_s, "[Default Applications]\n" + http + "=missing.desktop;chromium.desktop\n"},
          {u"user/mimeapps.list"_s, "[Default Applications]\n" + http + "=firefox-esr.desktop\n"}},
         u"chromium"_s},
        {"other types and groups are not read",
         {{u"config/mimeapps.list"_s,
           "[Default Applications]\nx-scheme-handler/https=chromium.desktop\n[Other]\n" + http + "=chromium.desktop\n"},
          {u"system/mimeinfo.cache"_s, "[MIME Cache]\n" + http + "=firefox-esr.desktop;\n"}},
         u"firefox-esr"_s},
        {"no default: an added association before the cache",
         {{u"system/mimeinfo.cache"_s, "[MIME Cache]\n" + http + "=chromium.desktop;\n"},
          {u"system/mimeapps.list"_s, "[Added Associations]\n" + http + "=firefox-esr.desktop;\n"}},
         u"firefox-esr"_s},
        {"a preferred folder removes an association further on",
         {{u"config/mimeapps.list"_s, "[Removed Associations]\n" + http + "=chromium.desktop;\n"},
          {u"system/mimeinfo.cache"_s, "[MIME Cache]\n" + http + "=chromium.desktop;missing.desktop;firefox-esr.desktop;\n"}},
         u"firefox-esr"_s},
        {"a preferred cache first",
         {{u"user/mimeinfo.cache"_s, "[MIME Cache]\n" + http + "=chromium.desktop;\n"},
          {u"system/mimeinfo.cache"_s, "[MIME Cache]\n" + http + "=firefox-esr.desktop;\n"}},
         u"chromium"_s},
        {"damaged lines and ids that are no desktop entry's are passed over",
         {{u"config/mimeapps.list"_s, QByteArray("\0\xff\n", 3) + "[Default Applications]\n=x\n" + http +
                                          "=/bin/sh;.desktop;../firefox-esr.desktop;chromium.desktop\n"},
          {u"system/mimeinfo.cache"_s, "[MIME Cache]\n" + http + "=firefox-esr.desktop;\n"}},
         u"chromium"_s},
    };
    // A path taken as an id would be found too: only the parser keeps "../firefox-esr" out.
    const auto installed = [](const QString& id) {
        // Stands in for the index, so no desktop entries have to be written here. Every other id,
        // "missing" among them, counts as not installed.
        return id == u"firefox-esr"_s || id == u"chromium"_s || id == u"../firefox-esr"_s;
    };
    int made = 0;
    for (const auto& c : cases) {
        // A folder of its own for each case, from case1 on, keeps the files of one case out of the
        // next.
        const QString base = folder(QStringLiteral("case%1").arg(++made));
        for (const QString& sub : {u"config"_s, u"user"_s, u"system"_s}) {
            QDir().mkpath(base + u'/' + sub);
        }
        for (const auto& [path, content] : c.files) {
            test::writeFile(base + u'/' + path, content);
        }
        // Most preferred first: config, user, system. As in the sources built from the
        // environment, the desktop's own list precedes the plain one and config has no cache.
        const XdgDefaultApplications::Sources sources{
            {{base + u"/config/lxde-mimeapps.list"_s, base + u"/config/mimeapps.list"_s}, {}},
            {{base + u"/user/mimeapps.list"_s}, base + u"/user/mimeinfo.cache"_s},
            {{base + u"/system/mimeapps.list"_s}, base + u"/system/mimeinfo.cache"_s},
        };
        // The single look-up and the full reading must agree. The case with an https line also
        // shows that webBrowser follows the http handler: going by https would give chromium.
        EXPECT_EQ(XdgDefaultApplications::defaultFor(sources, QString::fromLatin1(http), installed), c.expected) << c.name;
        EXPECT_EQ(XdgDefaultApplications::read(sources, installed).webBrowser, c.expected) << c.name;
    }
}

// The other platform's browser and file manager, named by starter items, are looked up as what the
// desktop names as default, read with the entries; where the default is not installed the first
// installed of the usual ones stands in. The default browser is the index's, once it has read.
TEST(XdgDesktopAppIndexDefaults, TheDesktopsDefaultsStandInForTheOtherPlatformsApplications) {
    // The machine's own entries and defaults stay out: they differ from one machine to the next.
    const SetVariables set{{"XDG_CONFIG_DIRS", folder(u"no-config"_s)},
                           {"XDG_DATA_DIRS", folder(u"no-system-entries"_s)},
                           {"XDG_CURRENT_DESKTOP", u"LXDE"_s}};
    // The user's applications folder, the only place in this test where entries are installed.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    // The id doubles as name, command and icon, so any of these fields tells which entry a look-up
    // returned.
    for (const char* id : {"firefox-esr", "chromium", "org.kde.dolphin", "org.gnome.Nautilus", "org.gnome.Settings"}) {
        test::writeFile(applications + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".desktop"),
                        QByteArray("[Desktop Entry]\nType=Application\nName=") + id + "\nExec=" + id + "\nIcon=" + id + "\n");
    }
    // The file name is the lower-cased XDG_CURRENT_DESKTOP. It has to exist before the index is
    // made, because the index starts its first reading by itself.
    test::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/lxde-mimeapps.list"_s,
                    "[Default Applications]\nx-scheme-handler/http=chromium.desktop\ninode/directory=org.kde.dolphin.desktop\n");
    auto index = std::make_shared<XdgDesktopAppIndex>();
    XdgDefaultBrowser browser(index);
    EXPECT_EQ(test::awaitTask(browser.defaultBrowserID()), u"chromium"_s) << "waits for the first reading";
    // Still the first reading, so the answer above was neither given too early nor held back until
    // a second one.
    ASSERT_EQ(index->generation(), 1);
    EXPECT_EQ(index->desktopDefaults(), (DesktopDefaults{u"chromium"_s, u"org.kde.dolphin"_s}));
    // A miss becomes the text "(none)", so a failed look-up gives a readable mismatch instead of
    // reading an empty optional.
    const auto idOf = [&](const char* named) {
        const std::optional<DesktopEntry> entry = index->entry(QString::fromLatin1(named));
        return entry ? entry->id : QStringLiteral("(none)");
    };
    EXPECT_EQ(idOf("com.apple.Safari"), QStringLiteral("chromium"));
    EXPECT_EQ(index->entry(QStringLiteral("com.apple.Safari"))->icon, QStringLiteral("chromium")) << "the icon follows";
    EXPECT_EQ(idOf("com.apple.finder"), QStringLiteral("org.kde.dolphin"));
    // The list file names no settings application. This one is found because it is installed.
    EXPECT_EQ(idOf("com.apple.systempreferences"), QStringLiteral("org.gnome.Settings"));
    EXPECT_EQ(idOf("org.gnome.Nautilus"), QStringLiteral("org.gnome.Nautilus")) << "an installed id is itself";
    EXPECT_EQ(idOf("thunar"), QStringLiteral("org.kde.dolphin")) << "a missing file manager: the desktop's";
    EXPECT_EQ(idOf("com.apple.Music"), QStringLiteral("(none)")) << "only the desktop's own parts stand in";
    EXPECT_EQ(idOf("google-chrome"), QStringLiteral("(none)")) << "a named browser is that browser";

    // A default that is no longer installed: the usual browser stands in, read again with the entries.
    QFile::remove(applications + u"/chromium.desktop"_s);
    // The list file still names chromium, only its entry is gone. reload() merely starts a
    // reading, and the generation tells when it is published.
    index->reload();
    ASSERT_TRUE(test::spinUntil([&] { return index->generation() == 2; }));
    // A default counts only while it is installed. The firefox-esr below is therefore chosen by
    // the look-up itself and is not reported as the desktop's default.
    EXPECT_EQ(index->desktopDefaults().webBrowser, std::nullopt);
    EXPECT_EQ(idOf("com.apple.Safari"), QStringLiteral("firefox-esr"));

    // The index gone before its first reading: no answer.
    auto gone = std::make_shared<XdgDesktopAppIndex>();
    XdgDefaultBrowser orphan(gone);
    // The event loop has not run since the index was made, so the question is already waiting when
    // the index goes away.
    QCoro::Task<std::optional<QString>> asking = orphan.defaultBrowserID();
    gone.reset();
    // The waiting task has to finish with no answer rather than hang. It is moved because a QCoro
    // task cannot be copied.
    EXPECT_EQ(test::awaitTask(std::move(asking)), std::nullopt);
}

// The system settings are one of the known settings applications. An application's own preferences
// dialog (a settings entry of the desktop's categories) is not one: where none is installed, the
// settings item fails as a missing application does.
TEST(XdgDesktopAppIndexDefaults, OnlyAKnownSettingsApplicationStandsInForTheSystemSettings) {
    // Keeps the machine's own entries out: a settings application installed there would satisfy
    // the look-up.
    const SetVariables noSystemEntries{{"XDG_DATA_DIRS", test::TemporaryXdgFolders::root() + u"/no-system-entries"_s}};
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    // The extra lines land in the [Desktop Entry] group, right after Exec.
    const auto install = [&](const char* id, const char* extra) {
        test::writeFile(applications + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".desktop"),
                        QByteArray("[Desktop Entry]\nType=Application\nName=") + id + "\nExec=" + id + "\n" + extra);
    };
    // The first two carry the Settings category and would be picked by a search through
    // categories. The terminal is an ordinary application beside them.
    install("org.xfce.mousepad-settings", "Categories=GTK;Settings;DesktopSettings;\n");
    install("obconf", "Categories=Settings;DesktopSettings;GTK;\n");
    install("lxterminal", "Categories=System;TerminalEmulator;\n");
    auto index = std::make_shared<XdgDesktopAppIndex>();
    ASSERT_TRUE(test::spinUntil([&] { return index->generation() > 0; }));
    const auto idOf = [&](const char* named) {
        const std::optional<DesktopEntry> entry = index->entry(QString::fromLatin1(named));
        return entry ? entry->id : QStringLiteral("(none)");
    };
    // Both the other platform's name and a known settings application that is not installed must
    // come up empty.
    for (const char* settings : {"com.apple.systempreferences", "org.gnome.Settings"}) {
        EXPECT_EQ(idOf(settings), QStringLiteral("(none)")) << settings;
    }
    // The fakes take the place of the real window system and process runner, so a launch that
    // wrongly succeeds starts no program.
    AppLauncher launcher(index, std::make_shared<FakeWindowSystem>(), std::make_shared<FakeProcessRunner>());
    try {
        // The exception thrown inside the task comes out of awaitTask. If launch returns normally,
        // the next line records the failure.
        test::awaitTask(launcher.launch(QStringLiteral("com.apple.systempreferences")));
        ADD_FAILURE() << "the settings item started something";
    } catch (const AppLauncherError& error) {
        EXPECT_EQ(error, AppLauncherError::appNotFound(QStringLiteral("com.apple.systempreferences")));
    }

    install("lxqt-config", "Categories=Settings;DesktopSettings;Qt;LXQt;\n");
    index->reload();
    ASSERT_TRUE(test::spinUntil([&] { return index->generation() == 2; }));
    EXPECT_EQ(idOf("com.apple.systempreferences"), QStringLiteral("lxqt-config"));
}
