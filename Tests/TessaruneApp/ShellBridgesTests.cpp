/*
 * Checks the two bridges that carry changes between parts of the program, and the view model of
 * the global settings. The runtime bridge is a set of replaceable observer slots that remember
 * nothing, and the window bridge a counter whose every rise is a request. The view model shows an
 * edit at once, stores it, then announces the stored values. Apart from one deliberately early
 * edit, its tests wait for isLoaded() before they change anything, and some open a second view
 * model on the same files to see what was really stored.
 */
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/AppRuntimeBridge.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Utilities/AppPaths.hpp"

#include <QDir>

#include <gtest/gtest.h>

using namespace tessarune;

TEST(AppRuntimeBridge, DropsMissedValuesReplacesObserversAndAllowsReentry) {
    AppRuntimeBridge bridge;
    std::vector<int64_t> first;
    bridge.notifyLongPressDurationChanged(300); // nobody listens: dropped for good
    bridge.setLongPressDurationObserver([&](int64_t ms) { first.push_back(ms); });
    EXPECT_TRUE(first.empty());

    bridge.notifyLongPressDurationChanged(250);
    EXPECT_EQ(first, std::vector<int64_t>{250});

    // An observer that replaces itself and notifies again from inside its own call: no deadlock, the
    // call in progress finishes, later notifications reach the new observer.
    std::vector<int64_t> second;
    // After the slot is replaced, this lambda still reads its captures to notify again, so the
    // bridge has to keep the running callable alive until it returns.
    bridge.setLongPressDurationObserver([&](int64_t ms) {
        first.push_back(ms);
        bridge.setLongPressDurationObserver([&](int64_t later) { second.push_back(later); });
        bridge.notifyLongPressDurationChanged(ms + 1);
    });
    // 400 goes to the observer set above, which installs the new one and sends 401 from inside the
    // call. So first ends as 250, 400 and second holds 401 alone.
    bridge.notifyLongPressDurationChanged(400);
    EXPECT_EQ(first, (std::vector<int64_t>{250, 400}));
    EXPECT_EQ(second, std::vector<int64_t>{401});

    // Each slot is its own; an emptied slot and a reset bridge tell nobody.
    std::vector<QString> excluded;
    int modes = 0;
    bridge.setExcludedAppsObserver([&](const std::vector<QString>& apps) { excluded = apps; });
    bridge.setTriggerModeObserver([&](GlobalSettings::TriggerMode) { ++modes; });
    // The same id twice arrives as two entries: the bridge passes the list on as given and removes
    // no duplicates.
    bridge.notifyExcludedAppsChanged({QStringLiteral("a"), QStringLiteral("a")});
    EXPECT_EQ(excluded.size(), 2u);
    bridge.setTriggerModeObserver(nullptr);
    bridge.notifyTriggerModeChanged(GlobalSettings::TriggerMode::middleClick);
    EXPECT_EQ(modes, 0);
    // Empties all the slots this test had filled, so second keeps its single 401 and excluded its
    // two entries.
    bridge.reset();
    bridge.notifyLongPressDurationChanged(1);
    bridge.notifyExcludedAppsChanged({});
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(excluded.size(), 2u);
}

TEST(AppWindowBridge, AnnouncesOnlyChangesAndEveryRequest) {
    AppWindowBridge bridge;
    std::vector<std::pair<qint64, qint64>> changes;
    QObject::connect(&bridge, &AppWindowBridge::settingsOpenCountChanged,
                     [&](qint64 from, qint64 to) { changes.emplace_back(from, to); });
    // The count already stands at 0, so setting 0 is no change and gives no signal.
    bridge.setSettingsOpenCount(0);
    EXPECT_TRUE(changes.empty());
    // Each request raises the count by one even though nothing was closed in between, giving 0 to
    // 1 and then 1 to 2. A listener therefore hears repeated requests, which a plain open flag
    // would swallow.
    bridge.requestSettings();
    bridge.requestSettings();
    EXPECT_EQ(changes, (std::vector<std::pair<qint64, qint64>>{{0, 1}, {1, 2}}));
}

namespace {

// Makes a new store on each call. Two calls with the same folder share the files and the defaults
// name, which is how a second view model reads what the first one wrote.
std::shared_ptr<GlobalSettingsStore> settingsStore(const QString& folder) {
    return std::make_shared<GlobalSettingsStore>(UserDefaults(QStringLiteral("vm-tests")), folder + QStringLiteral("/excluded.json"),
                                                 folder + QStringLiteral("/hotkey.json"));
}

// Puts the four callbacks of a view model into one list, so that their order relative to each
// other can be compared, not just their number. The callbacks capture this, so the object must
// stay where it is and live until the last announcement.
struct Announcements {
    QStringList calls;
    void attach(GlobalSettingsViewModel& vm) {
        vm.settingsDidChange = [this](std::optional<KeyCombo> hotkey, GlobalSettings::TriggerMode) {
            calls << (hotkey ? QStringLiteral("settings+hotkey") : QStringLiteral("settings"));
        };
        vm.longPressDurationDidChange = [this](int64_t ms) { calls << QStringLiteral("longPress %1").arg(ms); };
        vm.ringAppearanceDidChange = [this](const RingAppearance&) { calls << QStringLiteral("appearance"); };
        vm.excludedAppsDidChange = [this](const std::vector<QString>& ids) { calls << QStringLiteral("excluded %1").arg(ids.size()); };
    }
};

} // namespace

TEST(GlobalSettingsViewModel, ChangeRuleAndAnnouncementOrder) {
    const QString folder = test::TemporaryXdgFolders::root();
    GlobalSettingsViewModel vm(settingsStore(folder));
    EXPECT_EQ(vm.triggerMode(), GlobalSettings::TriggerMode::both);
    EXPECT_EQ(vm.longPressDurationMS(), 200);
    EXPECT_TRUE(vm.optionEscape());
    EXPECT_TRUE(vm.soundEnabled());
    EXPECT_EQ(vm.ringAppearance(), GlobalSettingsViewModel::defaultAppearance());
    EXPECT_EQ(vm.ringAppearance().lurelCorner(), 0.46);
    ASSERT_TRUE(test::spinUntil([&] { return vm.isLoaded(); })) << "read when made";

    // Attached only after the first load has ended, so the list begins with the edit below.
    Announcements announced;
    announced.attach(vm);
    QObject::connect(&vm, &GlobalSettingsViewModel::longPressDurationMSChanged,
                     [&] { announced.calls << QStringLiteral("shown %1").arg(vm.longPressDurationMS()); });
    QObject::connect(&vm, &GlobalSettingsViewModel::ringAppearanceChanged, [&] { announced.calls << QStringLiteral("shown look"); });
    // An edit shows at once, a field telling only a real change, and reaches the callbacks once stored,
    // every value in order, changed or not.
    auto editing = vm.edit([](GlobalSettings& s) {
        // 350 differs from the 200 in force, while the appearance is set to the value it already
        // has. The field signal therefore comes for the duration alone, though both values are
        // announced once stored.
        s.longPressDurationMS = 350;
        s.ringAppearance = GlobalSettingsViewModel::defaultAppearance();
    });
    // Checked before the edit is awaited: the new value is readable while the store may still be
    // working.
    EXPECT_EQ(vm.longPressDurationMS(), 350);
    test::awaitTask(std::move(editing));
    EXPECT_EQ(vm.lastWriteError(), std::nullopt);
    // The field signal comes first, then the callbacks in a fixed order: settings, long press,
    // appearance, excluded apps. "shown look" must not appear, and the excluded list is announced
    // although the edit left it empty.
    EXPECT_EQ(announced.calls,
              (QStringList{QStringLiteral("shown 350"), QStringLiteral("settings"), QStringLiteral("longPress 350"),
                           QStringLiteral("appearance"), QStringLiteral("excluded 0")}))
        << "equal values are stored silently";
    test::awaitTask(vm.edit([](GlobalSettings& s) { s.excludedBundleIDs = {QStringLiteral("org.example.Game")}; }));

    // A load of the same values changes no field but still announces them all.
    GlobalSettingsViewModel reloaded(settingsStore(folder));
    ASSERT_TRUE(test::spinUntil([&] { return reloaded.isLoaded(); }));
    int reloadedLongPress = 0;
    QObject::connect(&reloaded, &GlobalSettingsViewModel::longPressDurationMSChanged, [&] { ++reloadedLongPress; });
    Announcements again;
    again.attach(reloaded);
    test::awaitTask(reloaded.load());
    EXPECT_EQ(reloadedLongPress, 0);
    // Four calls, one for each callback, against no field signal at all: a load announces the
    // values even when they equal the ones already shown.
    EXPECT_EQ(again.calls.size(), 4);
    EXPECT_EQ(reloaded.longPressDurationMS(), 350);
    EXPECT_EQ(reloaded.excludedBundleIDs(), std::vector<QString>{QStringLiteral("org.example.Game")});

    int checks = 0;
    // No callback is set yet, so this call does nothing and is not made up for later. Only the
    // call after the assignment counts, which leaves checks at 1.
    reloaded.checkForUpdates();
    reloaded.onCheckForUpdates = [&] { ++checks; };
    reloaded.checkForUpdates();
    EXPECT_EQ(checks, 1);
}

// Edits started together each change what the one before stored; none is lost, none written twice
// over another, and no value is shown that the store did not end with.
TEST(GlobalSettingsViewModel, OverlappingEditsAllCountAndTheShownValuesNeverStepBack) {
    const QString folder = test::TemporaryXdgFolders::root();
    GlobalSettingsViewModel vm(settingsStore(folder));
    ASSERT_TRUE(test::spinUntil([&] { return vm.isLoaded(); }));
    std::vector<int64_t> shown;
    QObject::connect(&vm, &GlobalSettingsViewModel::longPressDurationMSChanged, [&] { shown.push_back(vm.longPressDurationMS()); });
    // All four edits are started before any is awaited. Each must begin from the result of the one
    // before: "a" goes into an empty list and "b" into the list that holds "a". If they all began
    // from the same starting values, the last write would drop "a" and the 450.
    auto first = vm.edit([](GlobalSettings& s) { s.excludedBundleIDs.push_back(QStringLiteral("a")); });
    auto second = vm.edit([](GlobalSettings& s) { s.longPressDurationMS = 300; });
    auto third = vm.edit([](GlobalSettings& s) { s.longPressDurationMS = 450; });
    auto fourth = vm.edit([](GlobalSettings& s) { s.excludedBundleIDs.push_back(QStringLiteral("b")); });
    test::awaitTask(std::move(first));
    test::awaitTask(std::move(second));
    test::awaitTask(std::move(third));
    test::awaitTask(std::move(fourth));
    // Had the end of the first store brought back its own result, an old duration would show up
    // between or after these two.
    EXPECT_EQ(shown, (std::vector<int64_t>{300, 450}));
    EXPECT_EQ(vm.excludedBundleIDs(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));

    // A second view model on the same files proves that the values were stored and are not merely
    // held in memory by the first.
    GlobalSettingsViewModel reader(settingsStore(folder));
    test::awaitTask(reader.load());
    EXPECT_EQ(reader.longPressDurationMS(), 450);
    EXPECT_EQ(reader.excludedBundleIDs(), vm.excludedBundleIDs());
}

TEST(GlobalSettingsViewModel, AFailedEditIsUndoneKeepsItsErrorAndOnlyWhatIsStoredIsAnnounced) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/blocked");
    // A file where the folder of the settings files should be: every write of them fails.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The excluded list and the hotkey get paths below a regular file, where no folder can be
    // made. The duration is kept elsewhere, so the last edit of this test can succeed.
    GlobalSettingsViewModel vm(std::make_shared<GlobalSettingsStore>(
        UserDefaults(QStringLiteral("vm-fail")), folder + QStringLiteral("/x/excluded.json"), folder + QStringLiteral("/x/hotkey.json")));
    // Before the settings are read an edit is not taken: it would start from the defaults.
    test::awaitTask(vm.edit([](GlobalSettings& s) { s.longPressDurationMS = 999; }));
    EXPECT_EQ(vm.longPressDurationMS(), 200);
    ASSERT_TRUE(test::spinUntil([&] { return vm.isLoaded(); }));

    Announcements announced;
    announced.attach(vm);
    QObject::connect(&vm, &GlobalSettingsViewModel::excludedBundleIDsChanged,
                     [&] { announced.calls << QStringLiteral("shown %1").arg(vm.excludedBundleIDs().size()); });
    test::awaitTask(vm.edit([](GlobalSettings& s) { s.excludedBundleIDs = {QStringLiteral("a"), QStringLiteral("b")}; }));
    ASSERT_TRUE(vm.lastWriteError().has_value());
    EXPECT_TRUE(vm.lastWriteError()->startsWith(QStringLiteral("設定を保存できませんでした："))) << vm.lastWriteError()->toStdString();
    EXPECT_TRUE(vm.excludedBundleIDs().empty()) << "undone: the list as stored";
    // Shown while the store worked, then undone; the ring heard only what is stored.
    EXPECT_EQ(announced.calls, (QStringList{QStringLiteral("shown 2"), QStringLiteral("shown 0"), QStringLiteral("settings"),
                                            QStringLiteral("longPress 200"), QStringLiteral("appearance"),
                                            QStringLiteral("excluded 0")}));

    test::awaitTask(vm.load());
    EXPECT_TRUE(vm.lastWriteError().has_value()) << "a read says nothing of writes";
    // A change of another file is written; its success takes the error away.
    test::awaitTask(vm.edit([](GlobalSettings& s) { s.longPressDurationMS = 610; }));
    EXPECT_EQ(vm.lastWriteError(), std::nullopt);
    EXPECT_EQ(vm.longPressDurationMS(), 610);
    // The duration edit started from the stored, empty list, so "a" and "b" do not slip in with
    // it.
    EXPECT_TRUE(vm.excludedBundleIDs().empty()) << "the failed edit is not written later";
}
