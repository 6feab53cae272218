/*
 * Tests the lists behind the application choosers: installed applications from desktop entries,
 * running ones from the window list, and the sections that join both with excluded or profile
 * keys. AppCatalog scans asynchronously, so its tests run the event loop until loading ends, and
 * one holds the promises itself to decide which scan finishes first. RunningAppCatalog follows a
 * fake window system whose list is changed and then announced by hand. AppChooserModel is called
 * as plain functions on values. One test reads real files and points XDG_DATA_DIRS elsewhere while
 * it runs.
 */
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserModel.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {


// Reduces a result to its names, so that one comparison catches a wrong order, a repeat and a
// missing application alike.
QStringList namesOf(const std::vector<InstalledApp>& apps) {
    QStringList out;
    for (const auto& app : apps) {
        out.append(app.name);
    }
    return out;
}

// Takes any row type with a key member, which lets running applications and chooser rows share it.
template <class Row>
QStringList keysOf(const std::vector<Row>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        out.append(row.key);
    }
    return out;
}

} // namespace

TEST(AppCatalog, ListsShownEntriesInNameOrderKeepingEqualNamesInReadingOrder) {
    // Nine entries give seven applications: the one flagged true is hidden, and the second "b"
    // loses to the first, so "Beta again" is absent. Sorting ignores case, which puts "alpha"
    // before "App 2", and reads digits as numbers, which puts "App 2" before "App 10". An entry
    // without a name is listed under its id.
    const std::vector<DesktopEntry> entries = {
        test::appEntry(u"a10"_s, u"App 10"_s),
        test::appEntry(u"a2"_s, u"App 2"_s),
        test::appEntry(u"zeta"_s, u"alpha"_s),
        test::appEntry(u"b"_s, u"Beta"_s),
        test::appEntry(u"hidden"_s, u"Aaa"_s, true),
        test::appEntry(u"noname"_s, QString()),
        test::appEntry(u"twin1"_s, u"Twin"_s),
        test::appEntry(u"twin2"_s, u"Twin"_s),
        test::appEntry(u"b"_s, u"Beta again"_s),
    };
    const auto apps = AppCatalog::appsFrom(entries);
    EXPECT_EQ(namesOf(apps), (QStringList{u"alpha"_s, u"App 2"_s, u"App 10"_s, u"Beta"_s, u"noname"_s, u"Twin"_s,
                                          u"Twin"_s}));
    // twin1 was read before twin2. Their names compare equal, so the sort has to be stable to keep
    // them in this order.
    EXPECT_EQ(apps[5].bundleID, u"twin1"_s);
    EXPECT_EQ(apps[1].url, u"/apps/a2.desktop"_s);
}

TEST(AppCatalog, ScansOnceOnDemandAndAgainOnRefresh) {
    FakeDesktopAppIndex index;
    index.scriptedEntries = {test::appEntry(u"one"_s, u"One"_s)};
    AppCatalog catalog(index);
    int loading = 0;
    QObject::connect(&catalog, &AppCatalog::loadingChanged, [&loading] { ++loading; });
    catalog.loadIfNeeded();
    // Arrives while the first scan is still running and must not start a second; the reading count
    // below stays at 1.
    catalog.loadIfNeeded();
    EXPECT_TRUE(catalog.isLoading());
    ASSERT_TRUE(test::spinUntil([&] { return !catalog.isLoading(); }));
    EXPECT_EQ(index.freshReadings, 1);
    EXPECT_EQ(namesOf(catalog.apps()), QStringList{u"One"_s});
    catalog.loadIfNeeded();
    EXPECT_EQ(index.freshReadings, 1);
    // One notice when the scan started and one when it ended. The other two loadIfNeeded calls add
    // none.
    EXPECT_EQ(loading, 2);

    index.scriptedEntries.push_back(test::appEntry(u"two"_s, u"Two"_s));
    // Unlike loadIfNeeded, refresh scans again although a list is already loaded.
    catalog.refresh();
    EXPECT_TRUE(catalog.isLoading());
    EXPECT_EQ(namesOf(catalog.apps()), QStringList{u"One"_s}); // the old list stays until the new one is in
    ASSERT_TRUE(test::spinUntil([&] { return !catalog.isLoading(); }));
    EXPECT_EQ(namesOf(catalog.apps()), (QStringList{u"One"_s, u"Two"_s}));
}

TEST(AppCatalog, OnlyTheNewestOfOverlappingScansPublishes) {
    FakeDesktopAppIndex index;
    // Holds one promise per scan so that the test decides when each finishes: index 0 is the first
    // load, 1 the refresh that overtakes it, 2 and 3 the later pair. The promises are shared
    // because QPromise can be moved but not copied.
    std::vector<std::shared_ptr<QPromise<std::vector<DesktopEntry>>>> readings;
    index.freshReading = [&readings] {
        auto promise = std::make_shared<QPromise<std::vector<DesktopEntry>>>();
        promise->start();
        readings.push_back(promise);
        return promise->future();
    };
    AppCatalog catalog(index);
    int published = 0;
    QObject::connect(&catalog, &AppCatalog::appsChanged, [&published] { ++published; });
    catalog.loadIfNeeded();
    catalog.refresh();
    // The refresh did not wait for the open scan or join it, so two readings are pending. Fatal,
    // since both are indexed below.
    ASSERT_EQ(readings.size(), 2u);

    // The older scan finishing first changes nothing and leaves the catalog loading.
    readings[0]->addResult(std::vector<DesktopEntry>{test::appEntry(u"old"_s, u"Old"_s)});
    readings[0]->finish();
    // Nothing should change, so there is no condition to wait for; events are drained a little to
    // give the outdated result the chance to arrive.
    test::drainEvents(10);
    EXPECT_TRUE(catalog.isLoading());
    EXPECT_TRUE(catalog.apps().empty());

    readings[1]->addResult(std::vector<DesktopEntry>{test::appEntry(u"new"_s, u"New"_s)});
    readings[1]->finish();
    ASSERT_TRUE(test::spinUntil([&] { return !catalog.isLoading(); }));
    EXPECT_EQ(namesOf(catalog.apps()), QStringList{u"New"_s});

    // And the other way round: a stale scan finishing after the newest one never replaces its list.
    catalog.refresh();
    catalog.refresh();
    ASSERT_EQ(readings.size(), 4u);
    readings[3]->addResult(std::vector<DesktopEntry>{test::appEntry(u"newest"_s, u"Newest"_s)});
    readings[3]->finish();
    ASSERT_TRUE(test::spinUntil([&] { return !catalog.isLoading(); }));
    readings[2]->addResult(std::vector<DesktopEntry>{test::appEntry(u"stale"_s, u"Stale"_s)});
    readings[2]->finish();
    test::drainEvents(10);
    EXPECT_EQ(namesOf(catalog.apps()), QStringList{u"Newest"_s});
    // Four scans, two publications: the newest of each pair, indexes 1 and 3.
    EXPECT_EQ(published, 2);
}

TEST(AppCatalog, FiltersByNameThenIdIgnoringBlanksAndCase) {
    FakeDesktopAppIndex index;
    index.scriptedEntries = {test::appEntry(u"org.example.editor"_s, u"Text Editor"_s),
                             test::appEntry(u"calc"_s, u"Calculator"_s),
                             test::appEntry(u"cafe"_s, u"Caf\u00e9 \u2615"_s),
                             test::appEntry(u"writer"_s, u"Writer"_s)};
    AppCatalog catalog(index);
    catalog.loadIfNeeded();
    ASSERT_TRUE(test::spinUntil([&] { return catalog.didLoad(); }));
    struct Row {
        QString query;
        QStringList expected;
    };
    // Spaces and tabs around the query are dropped, and the rest is looked for in name and id
    // without regard to case, so " ca " finds both Café and Calculator. A query with nothing left
    // returns the whole list. The last query is 1 << 20 = 1,048,576 letters long and must simply
    // match nothing.
    const std::vector<Row> rows = {
        {u"  \t"_s, {u"Café ☕"_s, u"Calculator"_s, u"Text Editor"_s, u"Writer"_s}},
        {u"EDIT"_s, {u"Text Editor"_s}},
        {u"example"_s, {u"Text Editor"_s}},               // the id alone matches
        {u" ca "_s, {u"Café ☕"_s, u"Calculator"_s}},
        {u"cafe\u0301"_s, {u"Café ☕"_s}},                // decomposed accent meets the precomposed one
        {u"\u2615"_s, {u"Café ☕"_s}},
        {u"\nwriter"_s, {}},                              // a line break is not a blank
        {QString(1 << 20, u'w'), {}},
    };
    for (const Row& row : rows) {
        // Only the first 20 characters go into the failure message, which keeps the million-letter
        // query out of the log.
        EXPECT_EQ(namesOf(catalog.filtered(row.query)), row.expected) << row.query.left(20).toStdString();
    }
}

TEST(AppCatalog, ReadsTheDesktopEntriesOfTheDataFolders) {
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end.
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    const QString system = test::TemporaryXdgFolders::root() + u"/system"_s;
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
    const QString home = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    // The parent folder is made first because QFile does not create folders. The file is closed
    // when the lambda ends, so its content is on disk before the scan.
    auto write = [](const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // editor.desktop exists in both data folders. The one in the home folder wins, so "Home
    // Editor" is listed once and "Sys Editor" not at all.
    write(home + u"/editor.desktop"_s, "[Desktop Entry]\nType=Application\nName=Home Editor\nExec=ed\n");
    write(system + u"/applications/editor.desktop"_s, "[Desktop Entry]\nType=Application\nName=Sys Editor\nExec=ed\n");
    write(system + u"/applications/helper.desktop"_s,
          "[Desktop Entry]\nType=Application\nName=Helper\nExec=h\nNoDisplay=true\n");
    // Content that is no desktop entry must be passed over without stopping the scan of its
    // neighbours.
    write(system + u"/applications/broken.desktop"_s, "\xff\xfe\x00garbage");
    write(system + u"/applications/long.desktop"_s,
          "[Desktop Entry]\nType=Application\nName=" + QByteArray(300, 'L') + "\nExec=l\n");
    {
        // Index and catalog live in this block only, so they are gone before XDG_DATA_DIRS changes
        // back.
        XdgDesktopAppIndex index;
        AppCatalog catalog(index);
        catalog.loadIfNeeded();
        ASSERT_TRUE(test::spinUntil([&] { return catalog.didLoad(); }, 30000));
        QStringList ids;
        for (const auto& app : catalog.apps()) {
            ids.append(app.bundleID);
        }
        // helper is left out for its NoDisplay=true and broken for its content. The 300-letter
        // name is kept at full length.
        EXPECT_EQ(ids, (QStringList{u"editor"_s, u"long"_s}));
        EXPECT_EQ(catalog.apps()[0].name, u"Home Editor"_s);
        EXPECT_EQ(catalog.apps()[1].name.size(), 300);
    }
    qputenv("XDG_DATA_DIRS", savedDirs);
}

TEST(RunningAppCatalog, ListsTaskbarApplicationsOnceWithoutThisProgram) {
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    index.scriptedEntries = {test::appEntry(u"zed"_s, u"Zed"_s), test::appEntry(u"alpha"_s, u"Alpha"_s),
                             test::appEntry(u"tessarune"_s, u"Tessarune"_s)};
    // A row starts with the window's number, which the tables below use as their key, followed by
    // its process. Window 7 belongs to process 42, the number given to the catalog as its own.
    windows.windows = {
        {1, 100, {}, {}}, {2, 101, {}, {}}, {3, 100, {}, {}}, {4, 102, {}, {}},
        {5, 103, {}, {}}, {6, 104, {}, {}}, {7, 42, {}, {}},  {8, 105, {}, {}},
    };
    index.applications = {
        {1, {u"zed"_s, std::nullopt}},
        {2, {u"alpha"_s, std::nullopt}},
        {3, {u"zed"_s, std::nullopt}},                       // a second window of the same application
        {4, {std::nullopt, u"/usr/bin/tool"_s}},             // no desktop entry: keyed by its program
        {5, {u"panel"_s, std::nullopt}},                     // skip-taskbar
        {6, {std::nullopt, std::nullopt}},                   // nothing to key it by
        {7, {u"other"_s, std::nullopt}},                     // a window of this process
        {8, {u"tessarune"_s, std::nullopt}},                 // this program by its key
    };
    windows.skipTaskbar = {5};
    // The last two arguments say what counts as this program: the key drops window 8 and the
    // process number drops window 7.
    RunningAppCatalog catalog(windows, index, u"tessarune"_s, 42);
    const auto apps = catalog.enumerate();
    // Eight windows leave three rows: 5, 6, 7 and 8 are dropped, and 3 merges with 1. The result
    // is alphabetical, not in window order, which would start with zed.
    EXPECT_EQ(keysOf(apps), (QStringList{u"alpha"_s, u"exec:/usr/bin/tool"_s, u"zed"_s}));
    // Without a desktop entry the name is the last part of the program's path, and the path itself
    // serves as the url.
    EXPECT_EQ(apps[1].name, u"tool"_s);
    EXPECT_EQ(apps[1].url, std::optional<QString>(u"/usr/bin/tool"_s));
    EXPECT_EQ(apps[0].url, std::optional<QString>(u"/apps/alpha.desktop"_s));
}

TEST(RunningAppCatalog, FollowsTheWindowListOnlyWhileViewed) {
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    index.scriptedEntries = {test::appEntry(u"one"_s, u"One"_s), test::appEntry(u"two"_s, u"Two"_s)};
    windows.windows = {{1, 10, {}, {}}};
    index.applications = {{1, {u"one"_s, std::nullopt}}, {2, {u"two"_s, std::nullopt}}};
    RunningAppCatalog catalog(windows, index, std::nullopt, std::nullopt);
    int changed = 0;
    QObject::connect(&catalog, &RunningAppCatalog::appsChanged, [&changed] { ++changed; });

    catalog.start();
    // A second viewer only raises the count. The observer was set by the first start, so the
    // number of observer changes stays at 1.
    catalog.start();
    EXPECT_EQ(catalog.viewers(), 2);
    EXPECT_EQ(windows.clientListObserverChanges, 1);
    EXPECT_EQ(keysOf(catalog.apps()), QStringList{u"one"_s});

    windows.windows.push_back({2, 11, {}, {}});
    // Changing the fake's list notifies nobody; the catalog reads the windows again when the
    // change is announced.
    windows.announceClientListChange();
    EXPECT_EQ(keysOf(catalog.apps()), (QStringList{u"one"_s, u"two"_s}));
    windows.announceClientListChange(); // same list: no notice
    // One notice came from the list read at the first start and one from "two" joining it.
    EXPECT_EQ(changed, 2);

    // One viewer remains after this, so the observer has to stay; the next stop releases it.
    catalog.stop();
    EXPECT_TRUE(static_cast<bool>(windows.clientListObserver));
    catalog.stop();
    EXPECT_FALSE(static_cast<bool>(windows.clientListObserver));
    catalog.stop(); // unmatched: stays idle
    EXPECT_EQ(catalog.viewers(), 0);

    windows.windows.erase(windows.windows.begin());
    windows.announceClientListChange();
    EXPECT_EQ(keysOf(catalog.apps()), (QStringList{u"one"_s, u"two"_s})); // keeps its last list while idle
    // An explicit refresh reads the windows even without viewers. Window 1 was erased, so only
    // "two" is left.
    catalog.refresh();
    EXPECT_EQ(keysOf(catalog.apps()), QStringList{u"two"_s});
}

TEST(AppChooserModel, BuildsTheExcludedSectionsAndProfileCandidates) {
    const std::vector<RunningApp> running = {
        {u"browser"_s, u"Browser"_s, u"/apps/browser.desktop"_s, {}},
        {u"exec:/opt/tool"_s, u"tool"_s, u"/opt/tool"_s, {}},
        {u"mail"_s, u"Post"_s, u"/apps/mail.desktop"_s, {}},
    };
    const std::vector<InstalledApp> installed = {
        {u"browser"_s, u"Browser"_s, u"/apps/browser.desktop"_s, {}},
        {u"mail"_s, u"Mail Client"_s, u"/apps/mail.desktop"_s, {}},
        {u"notes"_s, u"Notes"_s, u"/apps/notes.desktop"_s, {}},
        {u"notes"_s, u"Notes copy"_s, u"/apps/other/notes.desktop"_s, {}},
        {u"player"_s, u"Player"_s, u"/apps/player.desktop"_s, {}},
    };
    // The second "notes" and the empty key must leave no row of their own in the expected
    // sections.
    const QStringList excluded = {u"mail"_s, u"notes"_s, u"gone.app"_s, u"notes"_s, u""_s, u"exec:/usr/bin/x"_s};
    struct Row {
        QString query;
        QStringList running, other, search;
    };
    // A blank query lists the running applications, excluded or not, then the excluded ones that
    // are not running, in the order of the exclusion list. mail is running, so it stays out of the
    // second group. Search results appear only for a real query.
    const std::vector<Row> rows = {
        {u""_s, {u"browser"_s, u"exec:/opt/tool"_s, u"mail"_s}, {u"notes"_s, u"gone.app"_s, u"exec:/usr/bin/x"_s}, {}},
        {u" \t "_s, {u"browser"_s, u"exec:/opt/tool"_s, u"mail"_s}, {u"notes"_s, u"gone.app"_s, u"exec:/usr/bin/x"_s}, {}},
        // Running as "Post", installed as "Mail Client": matched by the key under running.
        {u"MAIL"_s, {u"mail"_s}, {}, {}},
        // Matched only through the installed name: listed under the other excluded ones.
        {u"client"_s, {}, {u"mail"_s}, {}},
        // Installed applications already listed above never repeat under the search results.
        {u"e"_s, {u"browser"_s, u"exec:/opt/tool"_s}, {u"mail"_s, u"notes"_s, u"gone.app"_s, u"exec:/usr/bin/x"_s},
         {u"player"_s}},
    };
    for (const Row& row : rows) {
        // Traced for "e": browser matches by name and exec:/opt/tool by its key, while "Post" with
        // the key mail does not match. mail therefore moves to the other excluded ones through
        // "Mail Client". browser and notes are already listed, which leaves player as the only
        // search result.
        const ExcludedAppSections sections = AppChooserModel::excludedSections(running, excluded, installed, row.query);
        EXPECT_EQ(keysOf(sections.running), row.running) << row.query.toStdString();
        EXPECT_EQ(keysOf(sections.otherExcluded), row.other) << row.query.toStdString();
        EXPECT_EQ(keysOf(sections.searchResults), row.search) << row.query.toStdString();
    }
    const ExcludedAppSections all = AppChooserModel::excludedSections(running, excluded, installed, u""_s);
    // Index 2 is mail, which is excluded and so switched on; browser at index 0 is running but not
    // excluded.
    EXPECT_TRUE(all.running[2].isOn);
    EXPECT_FALSE(all.running[0].isOn);
    // Name and url come from the first installed entry with the key, so "Notes copy" is not used.
    // The next two rows have no installed entry: gone.app shows its key and has no url, while the
    // exec: key yields both the program's file name and its path.
    EXPECT_EQ(all.otherExcluded[0], (AppRowItem{u"notes"_s, u"Notes"_s, u"/apps/notes.desktop"_s, true, {}}));
    EXPECT_EQ(all.otherExcluded[1], (AppRowItem{u"gone.app"_s, u"gone.app"_s, std::nullopt, true, {}}));
    EXPECT_EQ(all.otherExcluded[2], (AppRowItem{u"exec:/usr/bin/x"_s, u"x"_s, u"/usr/bin/x"_s, true, {}}));
    EXPECT_FALSE(AppChooserModel::excludedSections(running, excluded, installed, u"play"_s).searchResults[0].isOn);

    // Keys are compared whole: "/opt/tool" is not "exec:/opt/tool", so the tool stays off below
    // while mail is on.
    const QStringList profiles = {u"mail"_s, u"/opt/tool"_s};
    const auto candidates = AppChooserModel::profileCandidates(running, profiles, u""_s);
    EXPECT_EQ(keysOf(candidates), (QStringList{u"browser"_s, u"exec:/opt/tool"_s, u"mail"_s}));
    EXPECT_EQ((std::vector<bool>{candidates[0].isOn, candidates[1].isOn, candidates[2].isOn}),
              (std::vector<bool>{false, false, true}));
    // The trailing blank is dropped and case is ignored here too.
    EXPECT_EQ(keysOf(AppChooserModel::profileCandidates(running, profiles, u"TOOL "_s)), QStringList{u"exec:/opt/tool"_s});

    // Installed rows: only for a search, never a running application, marked when a profile exists.
    EXPECT_TRUE(AppChooserModel::installedCandidates(running, installed, profiles, u"  "_s).empty());
    // All three installed entries contain an "e" in their names, but mail is running and is
    // dropped, leaving notes and player. Only notes has a profile in the list passed here.
    const auto more = AppChooserModel::installedCandidates(running, {installed[1], installed[2], installed[4]},
                                                           {u"notes"_s}, u"e"_s);
    EXPECT_EQ(keysOf(more), (QStringList{u"notes"_s, u"player"_s}));
    EXPECT_TRUE(more[0].isOn);
}
