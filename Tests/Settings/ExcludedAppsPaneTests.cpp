/*
 * Runs the excluded applications model and its pane against scripted windows, desktop entries and
 * a settings store, from the pure list change up to the ring runtime. A switch shows its new value
 * at once and the save follows later, so the tests check the first directly and wait with
 * spinUntil for the second. What was stored is read back through a new store object, not from the
 * view model that made the change. Stored settings a test starts from are written before its world
 * is built, because the view model reads them by itself.
 */
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Panes/ExcludedAppsModel.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Features/Settings/Panes/AppearancePaneModel.hpp"
#include "Features/Settings/Panes/AppearancePreviewing.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Settings/PaneTestSupport.hpp"
#include "Support/TestArtifacts.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "TessaruneApp/TessaruneShell.hpp"
#include "Distribution/UpdateChannel.hpp"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

using List = std::vector<QString>;

using test::rowKeys;

// Two running applications with desktop entries, one without; four installed ones.
struct PaneWorld {
    // The order of these members matters: they are built from top to bottom, and the catalogs and
    // the icon loader take the fakes and the cache above them, as settings takes store. Moving a
    // dependency below its user would hand over an object that is not built yet.
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, u"tessarune"_s, std::nullopt};
    std::shared_ptr<GlobalSettingsStore> store;
    GlobalSettingsViewModel settings; // made as the program makes it: nobody asks it to read

    // With blockedStore set, the same world gets a store whose writes fail, which the banner test
    // needs.
    explicit PaneWorld(bool blockedStore = false)
        : store(test::paneSettingsStore(blockedStore)), settings(store) {
        index.scriptedEntries = {test::appEntry(u"mail"_s, u"Mail"_s), test::appEntry(u"editor"_s, u"Editor"_s),
                                 test::appEntry(u"notes"_s, u"Notes"_s), test::appEntry(u"player"_s, u"Player"_s)};
        // The first number of each window is matched with the one in index.applications. Window 3
        // belongs to an application with a path and no desktop entry, so its row key is built from
        // the path: exec:/opt/zeta/zeta.
        windows.windows = {{1, 10, {}, {}}, {2, 11, {}, {}}, {3, 12, {}, {}}};
        index.applications = {{1, {u"mail"_s, std::nullopt}},
                              {2, {u"editor"_s, std::nullopt}},
                              {3, {std::nullopt, u"/opt/zeta/zeta"_s}}};
    }
};

// What a fresh copy of the program would read.
GlobalSettings storedSettings() {
    // Makes a new store for each call, so the answer cannot come from what a view model in the
    // test still holds in memory.
    return test::awaitTask(test::paneSettingsStore()->current());
}

// Meant to be polled by spinUntil: each call reads the stored settings afresh, so it turns true
// once the save has gone through and not when the switch merely shows it.
bool storedExclusionsContain(const QString& key) {
    const List stored = storedSettings().excludedBundleIDs;
    return std::find(stored.begin(), stored.end(), key) != stored.end();
}

// The appearance pane's preview, not needed here.
struct UnseenPreview final : AppearancePreviewing {
    void show(const RingAppearance&) override {}
    void update(const RingAppearance&) override {}
    void hide() override {}
};

} // namespace

TEST(ExcludedAppsModel, ASwitchAppendsOrRemovesEveryCopyAndNeverReorders) {
    struct Case {
        const char* name;
        List list;
        QString key;
        bool on;
        // No value means there is nothing to save. A list means save it, even when it equals the
        // one given, as in the case of switching off a missing key.
        std::optional<List> result;
    };
    const std::vector<Case> cases{
        {"on: appended at the end", {u"b"_s, u"a"_s}, u"c"_s, true, List{u"b"_s, u"a"_s, u"c"_s}},
        {"on for a key already there: nothing", {u"b"_s, u"a"_s}, u"a"_s, true, std::nullopt},
        {"off: every copy goes, the rest keeps its order", {u"a"_s, u"b"_s, u"a"_s, u"c"_s, u"a"_s}, u"a"_s, false,
         List{u"b"_s, u"c"_s}},
        {"off for a key not there: the list as it was, still saved", {u"b"_s}, u"a"_s, false, List{u"b"_s}},
        {"exact text only", {u"Mail"_s, u"mail"_s}, u"mail"_s, false, List{u"Mail"_s}},
        {"an exec key", {}, u"exec:/opt/zeta/zeta"_s, true, List{u"exec:/opt/zeta/zeta"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third case traced: switching off a in a, b, a, c, a drops the three copies and
        // leaves b, c in their old order.
        EXPECT_EQ(ExcludedAppsModel::toggled(c.list, c.key, c.on), c.result);
    }
}

TEST(ExcludedAppsModel, SavesEachChangeOnceOnceTheStoreIsRead) {
    PaneWorld world;
    // The counter is attached before anything is read, so the first read counts as well. The
    // numbers below therefore start from 1 and not from 0.
    test::SaveCounter saves(world.settings);
    ExcludedAppsModel model(world.settings, world.running, world.installed);
    EXPECT_FALSE(model.takesEdits());
    ASSERT_TRUE(test::spinUntil([&] { return model.takesEdits(); }));
    EXPECT_EQ(saves.announced, 1) << "the read";

    model.setExcluded(u"mail"_s, true);
    // Checked with no event handled since the call, so the value can only come from the view model
    // having taken the change itself.
    EXPECT_EQ(world.settings.excludedBundleIDs(), List{u"mail"_s}) << "shown before it is stored";
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced == 2; }));
    model.setExcluded(u"mail"_s, true);
    model.setExcluded(u"gone"_s, false);
    // Two calls were made since the count stood at 2, yet 3 is expected: the repeated switch-on
    // finds its key in the list and asks for no save, while switching off a missing key does.
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced == 3; }));
    // Lets events still waiting run before counting again. Without it a fourth announcement could
    // arrive after the check and go unseen.
    test::drainEvents();
    EXPECT_EQ(saves.announced, 3) << "the repeated 'on' asked nothing; the 'off' of a missing key did";

    // Another copy of the program reads what was stored.
    EXPECT_EQ(storedSettings().excludedBundleIDs, List{u"mail"_s});

    // Coming on screen follows the running applications and scans once; leaving stops following.
    model.appeared();
    // A second call while already on screen must not add a second viewer, or the single
    // disappeared() below would leave one behind and the running list would still be followed.
    model.appeared();
    EXPECT_EQ(world.running.viewers(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return world.installed.didLoad(); }));
    model.disappeared();
    EXPECT_EQ(world.running.viewers(), 0);
    EXPECT_EQ(saves.announced, 3) << "and reads nothing again";
}

// A switch changes one key of what is stored and nothing else, not even when it is turned before the
// stored settings have been read.
TEST(ExcludedAppsModel, AToggleKeepsTheStoredHotkeyTheEarlierExclusionsAndTheLook) {
    const KeyCombo hotkey(49, 0x100000);
    const RingAppearance look(RingAppearance::Fields{.ringScale = 1.1, .labelDisplay = RingAppearance::LabelDisplay::textOnly});
    // Awaited before the world is built, so these values are in the store when its view model
    // first reads. They are what a save made from unread defaults would overwrite.
    test::awaitTask(test::paneSettingsStore()->update([&](GlobalSettings& s) {
        s.globalHotkey = hotkey;
        s.excludedBundleIDs = {u"editor"_s};
        s.ringAppearance = look;
    }));
    PaneWorld world;
    ExcludedAppsModel model(world.settings, world.running, world.installed);
    model.setExcluded(u"mail"_s, true); // at once, before anything was read
    // The look is a good sign that the read is done, because the switch does not touch it. The
    // excluded list would not do, since the call above changes that itself.
    ASSERT_TRUE(test::spinUntil([&] { return world.settings.ringAppearance() == look; })) << "the stored look is read";
    // Switched on again now that the settings are read. The list expected below is editor, mail,
    // so the repeat must not add a second mail.
    model.setExcluded(u"mail"_s, true);
    ASSERT_TRUE(test::spinUntil([&] { return storedExclusionsContain(u"mail"_s); }));
    const GlobalSettings stored = storedSettings();
    EXPECT_EQ(stored.excludedBundleIDs, (List{u"editor"_s, u"mail"_s}));
    EXPECT_EQ(stored.globalHotkey, hotkey);
    EXPECT_EQ(stored.ringAppearance, look);
}

// The appearance pane coming on screen right after a switch was turned (the user moving on at once)
// loses nothing, in any of several runs.
TEST(ExcludedAppsModel, AToggleFollowedAtOnceByTheAppearancePaneIsStored) {
    const RingAppearance look(RingAppearance::Fields{.ringScale = 1.1});
    test::awaitTask(test::paneSettingsStore()->update([&](GlobalSettings& s) { s.ringAppearance = look; }));
    PaneWorld world;
    ExcludedAppsModel excluded(world.settings, world.running, world.installed);
    UnseenPreview preview;
    AppearancePaneModel appearance(world.settings, preview);
    excluded.appeared();
    ASSERT_TRUE(test::spinUntil([&] { return world.settings.ringAppearance() == look; })) << "the stored look is read";

    List keys;
    QStringList lost;
    for (int run = 0; run < 5; ++run) {
        // Each run has a key of its own, app-0 to app-4, so a key left by an earlier run cannot
        // hide a loss in a later one.
        const QString key = u"app-%1"_s.arg(run);
        keys.push_back(key);
        excluded.setExcluded(key, true);
        // No events are handled between the switch and this call, so the other pane comes on
        // screen while the save may still be under way. Both models share one view model, which is
        // where a change could get lost.
        appearance.appeared();
        // A lost key is noted instead of ending the test, so the remaining runs still happen and
        // the message names each key that went missing.
        if (!test::spinUntil([&] { return storedExclusionsContain(key); }, 2000)) {
            lost << key;
        }
        appearance.disappeared();
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.join(u", "_s).toStdString();
    // Compares whole lists, so a key stored twice or out of turn fails here even though each key
    // was found on its own.
    EXPECT_EQ(storedSettings().excludedBundleIDs, keys);
    EXPECT_EQ(world.settings.excludedBundleIDs(), keys);
    excluded.disappeared();
}

TEST(ExcludedAppsPane, ShowsSectionsSearchAndEmptyStatesFromTheCatalogsAndTheList) {
    test::awaitTask(test::paneSettingsStore()->update(
        [](GlobalSettings& s) { s.excludedBundleIDs = {u"notes"_s, u"gone.app"_s, u"notes"_s, u""_s}; }));
    PaneWorld world; // reads what was stored
    ExcludedAppsPane pane(world.settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    // Must come before any waiting: the read finishes through the event loop, and after the next
    // line the list is enabled.
    EXPECT_FALSE(pane.list()->isEnabled()) << "the switches wait for the stored settings";
    ASSERT_TRUE(test::spinUntil([&] { return world.installed.didLoad() && pane.list()->isEnabled(); }));
    test::drainEvents();
    EXPECT_EQ(pane.objectName(), u"settings.excludedApps"_s);
    // The rows do not follow the order of the windows: mail has the first window, yet editor is
    // listed before it.
    EXPECT_EQ(rowKeys(pane.shownSections().running), (QStringList{u"editor"_s, u"mail"_s, u"exec:/opt/zeta/zeta"_s}));
    // Duplicates give one row, an unknown key is shown by its text, an empty key gets none.
    EXPECT_EQ(rowKeys(pane.shownSections().otherExcluded), (QStringList{u"notes"_s, u"gone.app"_s}));
    EXPECT_TRUE(pane.shownSections().searchResults.empty());
    EXPECT_TRUE(pane.showsHeader(0));
    EXPECT_TRUE(pane.showsHeader(1));
    EXPECT_FALSE(pane.showsHeader(2)) << "no search, no installed list";
    EXPECT_TRUE(test::listShowsOn(*pane.list(), u"notes"_s));
    EXPECT_FALSE(test::listShowsOn(*pane.list(), u"mail"_s));
    EXPECT_TRUE(pane.emptyState()->isHidden());
    EXPECT_TRUE(pane.banner()->parentWidget()->isHidden());
    // The picture is for people to look at; no check depends on it.
    QImage shot(pane.size(), QImage::Format_ARGB32);
    pane.render(&shot);
    shot.save(test::artifactsDir() + u"/excluded-apps-offscreen.png"_s);

    struct Case {
        QString query;
        QStringList running, other, search;
        QString empty; // empty: the empty state is hidden
    };
    // For the query e, Editor and zeta match among the running ones, and notes and gone.app among
    // the other excluded ones. Player is installed but in neither section, so it alone becomes a
    // search result; an application shown above is not repeated there. Mail has no e and drops
    // out. Spaces alone count as no query.
    const std::vector<Case> cases{
        {u"pla"_s, {}, {}, {u"player"_s}, {}},
        {u"   "_s, {u"editor"_s, u"mail"_s, u"exec:/opt/zeta/zeta"_s}, {u"notes"_s, u"gone.app"_s}, {}, {}},
        {u"xyz"_s, {}, {}, {}, u"「xyz」に一致するアプリがありません"_s},
        {u"e"_s, {u"editor"_s, u"exec:/opt/zeta/zeta"_s}, {u"notes"_s, u"gone.app"_s}, {u"player"_s}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        pane.searchField()->setText(c.query);
        EXPECT_EQ(rowKeys(pane.shownSections().running), c.running);
        EXPECT_EQ(rowKeys(pane.shownSections().otherExcluded), c.other);
        EXPECT_EQ(rowKeys(pane.shownSections().searchResults), c.search);
        EXPECT_EQ(pane.showsHeader(2), !c.search.isEmpty());
        EXPECT_EQ(pane.emptyState()->isHidden(), c.empty.isEmpty());
        if (!c.empty.isEmpty()) {
            EXPECT_EQ(pane.emptyState()->textLabel()->text(), c.empty);
        }
    }
    // The reload button reads the running list at once and scans the installed ones again, every time.
    pane.searchField()->setText(QString());
    const int readings = world.index.freshReadings;
    // Takes away the window of zeta, the last one scripted, so the running rows show whether the
    // button really read the windows again.
    world.windows.windows.pop_back();
    test::clickAt(pane.reloadButton(), {15, 14});
    test::clickAt(pane.reloadButton(), {15, 14});
    // Two clicks must give two readings. The count is compared with the one before the clicks
    // because coming on screen has already scanned.
    EXPECT_EQ(world.index.freshReadings, readings + 2);
    EXPECT_EQ(rowKeys(pane.shownSections().running), (QStringList{u"editor"_s, u"mail"_s}));

    // The empty text needs both sections without rows, so the windows and the exclusions are
    // cleared; an excluded application would otherwise keep a row of its own.
    world.windows.windows.clear();
    test::awaitTask(world.settings.edit([](GlobalSettings& s) { s.excludedBundleIDs.clear(); }));
    world.running.refresh();
    EXPECT_EQ(pane.emptyState()->textLabel()->text(), u"開いているアプリがありません"_s);
    pane.hide();
    EXPECT_EQ(world.running.viewers(), 0);
}

// A write that fails is not kept: the switch goes back to what is stored, the running ring hears only
// what is stored, and the pane shown again still shows the stored list under the banner.
TEST(ExcludedAppsPane, AClickedSwitchExcludesUnderTheRowsKeyAndAFailedWriteIsUndoneUnderTheBanner) {
    PaneWorld world(true);
    std::vector<List> told;
    // Collects the lists passed on to the ring, separately from those shown by the pane, because
    // the two must differ while a save is still undecided.
    world.settings.excludedAppsDidChange = [&](const List& keys) { told.push_back(keys); };
    ExcludedAppsPane pane(world.settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->isEnabled(); }));
    test::drainEvents();
    const QString zeta = u"exec:/opt/zeta/zeta"_s;
    // The click point below is worked out from this row, so the test stops here if the row is
    // missing.
    ASSERT_GE(pane.list()->rowModel()->rowOf(zeta), 0);
    std::vector<List> shown;
    // Connected after the stored settings were read, so the first list recorded comes from the
    // click and not from the read.
    QObject::connect(&world.settings, &GlobalSettingsViewModel::excludedBundleIDsChanged,
                     [&] { shown.push_back(world.settings.excludedBundleIDs()); });
    test::clickAt(pane.list()->viewport(), test::listClickPoint(*pane.list(), zeta));
    ASSERT_TRUE(test::spinUntil([&] { return !pane.banner()->parentWidget()->isHidden(); }));
    // The expected record has two entries: zeta when the switch is clicked, then the empty list
    // when the write has failed and the change is taken back.
    EXPECT_EQ(shown, (std::vector<List>{{zeta}, {}})) << "the switch follows at once, then the store";
    EXPECT_TRUE(pane.banner()->message().startsWith(u"設定を保存できませんでした："_s)) << pane.banner()->message().toStdString();
    EXPECT_FALSE(test::listShowsOn(*pane.list(), zeta)) << "then shows what is stored";
    EXPECT_TRUE(world.settings.excludedBundleIDs().empty());
    EXPECT_TRUE(test::awaitTask(world.store->current()).excludedBundleIDs.empty()) << "the store does not hold it";
    // Passes if the ring was told nothing or was told an empty list; a list holding zeta is the
    // failure.
    for (const List& keys : told) {
        EXPECT_TRUE(keys.empty()) << "the ring heard a list that is not stored";
    }
    QImage shot(pane.size(), QImage::Format_ARGB32);
    pane.render(&shot);
    shot.save(test::artifactsDir() + u"/excluded-apps-write-error.png"_s);

    // Coming back on screen: still the stored list, and the banner stays up.
    pane.hide();
    pane.show();
    test::drainEvents();
    EXPECT_FALSE(pane.banner()->parentWidget()->isHidden());
    EXPECT_FALSE(test::listShowsOn(*pane.list(), zeta));
}

// The whole road of an exclusion in the running program: the pane's switch, the view model's save,
// the settings bridge and the wiring, up to the ring runtime's excluded keys, without a restart.
TEST(ExcludedAppsPane, AnExclusionReachesTheRunningRingRuntime) {
    test::FakePlatform fakes;
    ApplicationRoot root(fakes.services());
    auto runtime = std::make_unique<test::RecordingRingRuntime>();
    // Taken before the pointer is moved away below. The move hands over ownership and leaves the
    // object where it is, so the reference stays good while the shell keeps the runtime.
    test::RecordingRingRuntime& ring = *runtime;
    TessaruneShell::Parts parts;
    parts.runtime = std::move(runtime);
    parts.onboarding = std::make_unique<test::RecordingOnboarding>();
    parts.alerts = std::make_unique<test::RecordingAlerts>();
    parts.writeLine = [](const QString&) {};
    TessaruneShell shell(root, std::move(parts));
    ASSERT_EQ(test::awaitTask(shell.start({})), std::nullopt);
    test::drainEvents();
    EXPECT_TRUE(ring.excluded.isEmpty());

    PaneWorld world;
    // The pane gets the shell's own view model; world lends just the catalogs and the icons. With
    // world.settings the click would never reach the shell's wiring.
    ExcludedAppsPane pane(shell.globalSettings(), world.running, world.installed, world.icons);
    pane.resize(640, 480);
    pane.show();
    ASSERT_TRUE(test::spinUntil([&] { return pane.list()->isEnabled(); }));
    test::drainEvents();
    ASSERT_GE(pane.list()->rowModel()->rowOf(u"mail"_s), 0);
    test::clickAt(pane.list()->viewport(), test::listClickPoint(*pane.list(), u"mail"_s));
    ASSERT_TRUE(test::spinUntil([&] { return ring.excluded.contains(u"mail"_s); })) << ring.calls.join(u", "_s).toStdString();
    // Mail is a running application, so its row stays in the list after being excluded and a
    // second click on it takes the exclusion back.
    test::clickAt(pane.list()->viewport(), test::listClickPoint(*pane.list(), u"mail"_s));
    ASSERT_TRUE(test::spinUntil([&] { return ring.excluded.isEmpty(); }));
}
