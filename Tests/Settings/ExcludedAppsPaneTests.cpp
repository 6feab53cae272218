#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Panes/ExcludedAppsModel.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Features/Settings/Panes/SettingsWriteErrorBanner.hpp"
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

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

using List = std::vector<QString>;

using test::rowKeys;

// Two running applications with desktop entries, one without; four installed ones.
struct PaneWorld {
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, u"tessarune"_s, std::nullopt};
    GlobalSettingsViewModel settings;

    explicit PaneWorld(bool blockedStore = false) : settings(test::paneSettingsStore(blockedStore)) {
        index.scriptedEntries = {test::appEntry(u"mail"_s, u"Mail"_s), test::appEntry(u"editor"_s, u"Editor"_s),
                                 test::appEntry(u"notes"_s, u"Notes"_s), test::appEntry(u"player"_s, u"Player"_s)};
        windows.windows = {{1, 10, {}, {}}, {2, 11, {}, {}}, {3, 12, {}, {}}};
        index.applications = {{1, {u"mail"_s, std::nullopt}},
                              {2, {u"editor"_s, std::nullopt}},
                              {3, {std::nullopt, u"/opt/zeta/zeta"_s}}};
    }
};

} // namespace

TEST(ExcludedAppsModel, ASwitchAppendsOrRemovesEveryCopyAndNeverReorders) {
    struct Case {
        const char* name;
        List list;
        QString key;
        bool on;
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
        EXPECT_EQ(ExcludedAppsModel::toggled(c.list, c.key, c.on), c.result);
    }
}

TEST(ExcludedAppsModel, SavesEachChangeOnceAndReadsTheStoreWhenShown) {
    PaneWorld world;
    test::SaveCounter saves(world.settings);
    ExcludedAppsModel model(world.settings, world.running, world.installed);

    model.setExcluded(u"mail"_s, true);
    EXPECT_EQ(world.settings.excludedBundleIDs(), List{u"mail"_s}) << "assigned before the save runs";
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced == 1; }));
    model.setExcluded(u"mail"_s, true);
    model.setExcluded(u"gone"_s, false);
    ASSERT_TRUE(test::spinUntil([&] { return saves.announced == 2; }));
    test::drainEvents();
    EXPECT_EQ(saves.announced, 2) << "the repeated 'on' saved nothing; the 'off' of a missing key did";

    // Another copy of the program reads what was stored.
    GlobalSettingsViewModel other(test::paneSettingsStore());
    test::awaitTask(other.load());
    EXPECT_EQ(other.excludedBundleIDs(), List{u"mail"_s});

    // Coming on screen follows the running applications and scans once; leaving stops following.
    model.appeared();
    model.appeared();
    EXPECT_EQ(world.running.viewers(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return world.installed.didLoad(); }));
    model.disappeared();
    EXPECT_EQ(world.running.viewers(), 0);
}

TEST(GlobalSettingsViewModel, ASaveWaitingBehindANewerOneIsSkippedAndTheNewestValuesAreStored) {
    const auto stored = [] {
        GlobalSettingsViewModel reader(test::paneSettingsStore()); // a fresh store reads the files
        test::awaitTask(reader.load());
        return reader.excludedBundleIDs();
    };
    GlobalSettingsViewModel vm(test::paneSettingsStore());
    test::SaveCounter saves(vm);
    // The first save starts writing at once; the second waits behind it and has the third behind it.
    vm.setExcludedBundleIDs({u"a"_s});
    auto first = vm.save();
    vm.setExcludedBundleIDs({u"a"_s, u"b"_s});
    auto second = vm.save();
    vm.setExcludedBundleIDs({u"c"_s});
    test::awaitTask(vm.save());
    test::awaitTask(std::move(first));
    test::awaitTask(std::move(second));
    EXPECT_EQ(saves.announced, 2) << "the waiting middle save was skipped";
    EXPECT_EQ(stored(), List{u"c"_s});

    // A lone save is never skipped.
    vm.setExcludedBundleIDs({u"d"_s});
    test::awaitTask(vm.save());
    EXPECT_EQ(saves.announced, 3);
    EXPECT_EQ(stored(), List{u"d"_s});
}

TEST(ExcludedAppsPane, ShowsSectionsSearchAndEmptyStatesFromTheCatalogsAndTheList) {
    PaneWorld world;
    world.settings.setExcludedBundleIDs({u"notes"_s, u"gone.app"_s, u"notes"_s, u""_s});
    test::awaitTask(world.settings.save()); // what the pane reads when it comes on screen
    ExcludedAppsPane pane(world.settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    ASSERT_TRUE(test::spinUntil([&] { return world.installed.didLoad(); }));
    test::drainEvents();
    EXPECT_EQ(pane.objectName(), u"settings.excludedApps"_s);
    EXPECT_EQ(rowKeys(pane.shownSections().running), (QStringList{u"editor"_s, u"mail"_s, u"exec:/opt/zeta/zeta"_s}));
    // Duplicates give one row, an unknown key is shown by its text, an empty key gets none.
    EXPECT_EQ(rowKeys(pane.shownSections().otherExcluded), (QStringList{u"notes"_s, u"gone.app"_s}));
    EXPECT_TRUE(pane.shownSections().searchResults.empty());
    EXPECT_FALSE(pane.header(0)->isHidden());
    EXPECT_FALSE(pane.header(1)->isHidden());
    EXPECT_TRUE(pane.header(2)->isHidden()) << "no search, no installed list";
    EXPECT_TRUE(pane.toggle(u"notes"_s)->isOn());
    EXPECT_FALSE(pane.toggle(u"mail"_s)->isOn());
    EXPECT_TRUE(pane.emptyState()->isHidden());
    EXPECT_TRUE(pane.banner()->parentWidget()->isHidden());
    QImage shot(pane.size(), QImage::Format_ARGB32);
    pane.render(&shot);
    shot.save(test::artifactsDir() + u"/excluded-apps-offscreen.png"_s);

    struct Case {
        QString query;
        QStringList running, other, search;
        QString empty; // empty: the empty state is hidden
    };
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
        EXPECT_EQ(pane.header(2)->isHidden(), c.search.isEmpty());
        EXPECT_EQ(pane.emptyState()->isHidden(), c.empty.isEmpty());
        if (!c.empty.isEmpty()) {
            EXPECT_EQ(pane.emptyState()->textLabel()->text(), c.empty);
        }
    }
    // The reload button reads the running list at once and scans the installed ones again, every time.
    pane.searchField()->setText(QString());
    const int readings = world.index.freshReadings;
    world.windows.windows.pop_back();
    test::clickAt(pane.reloadButton(), {15, 14});
    test::clickAt(pane.reloadButton(), {15, 14});
    EXPECT_EQ(world.index.freshReadings, readings + 2);
    EXPECT_EQ(rowKeys(pane.shownSections().running), (QStringList{u"editor"_s, u"mail"_s}));

    world.windows.windows.clear();
    world.settings.setExcludedBundleIDs({});
    world.running.refresh();
    EXPECT_EQ(pane.emptyState()->textLabel()->text(), u"開いているアプリがありません"_s);
    pane.hide();
    EXPECT_EQ(world.running.viewers(), 0);
}

TEST(ExcludedAppsPane, AClickedSwitchExcludesUnderTheRowsKeyAndAFailedSaveShowsTheBanner) {
    PaneWorld world(true);
    ExcludedAppsPane pane(world.settings, world.running, world.installed, world.icons);
    pane.resize(640, 520);
    pane.show();
    test::drainEvents();
    ASSERT_NE(pane.toggle(u"exec:/opt/zeta/zeta"_s), nullptr);
    test::clickAt(pane.toggle(u"exec:/opt/zeta/zeta"_s), {17, 10});
    EXPECT_EQ(world.settings.excludedBundleIDs(), List{u"exec:/opt/zeta/zeta"_s});
    EXPECT_TRUE(pane.toggle(u"exec:/opt/zeta/zeta"_s)->isOn()) << "the switch follows the list at once";
    ASSERT_TRUE(test::spinUntil([&] { return !pane.banner()->parentWidget()->isHidden(); }));
    EXPECT_TRUE(pane.banner()->message().startsWith(u"設定を保存できませんでした："_s)) << pane.banner()->message().toStdString();
    EXPECT_TRUE(pane.toggle(u"exec:/opt/zeta/zeta"_s)->isOn()) << "a failed save keeps the change";
    QImage shot(pane.size(), QImage::Format_ARGB32);
    pane.render(&shot);
    shot.save(test::artifactsDir() + u"/excluded-apps-write-error.png"_s);

    // Coming back on screen reads the store again: the banner goes.
    pane.hide();
    pane.show();
    ASSERT_TRUE(test::spinUntil([&] { return pane.banner()->parentWidget()->isHidden(); }));
}

// The whole road of an exclusion in the running program: the pane's switch, the view model's save,
// the settings bridge and the wiring, up to the ring runtime's excluded keys, without a restart.
TEST(ExcludedAppsPane, AnExclusionReachesTheRunningRingRuntime) {
    test::FakePlatform fakes;
    ApplicationRoot root(fakes.services());
    auto runtime = std::make_unique<test::RecordingRingRuntime>();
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
    ExcludedAppsPane pane(shell.globalSettings(), world.running, world.installed, world.icons);
    pane.resize(640, 480);
    pane.show();
    test::drainEvents();
    ASSERT_NE(pane.toggle(u"mail"_s), nullptr);
    test::clickAt(pane.toggle(u"mail"_s), {17, 10});
    ASSERT_TRUE(test::spinUntil([&] { return ring.excluded.contains(u"mail"_s); })) << ring.calls.join(u", "_s).toStdString();
    test::clickAt(pane.toggle(u"mail"_s), {17, 10});
    ASSERT_TRUE(test::spinUntil([&] { return ring.excluded.isEmpty(); }));
}
