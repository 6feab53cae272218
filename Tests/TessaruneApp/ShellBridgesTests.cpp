#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/AppRuntimeBridge.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "Features/Settings/GlobalSettingsViewModel.hpp"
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
    bridge.setLongPressDurationObserver([&](int64_t ms) {
        first.push_back(ms);
        bridge.setLongPressDurationObserver([&](int64_t later) { second.push_back(later); });
        bridge.notifyLongPressDurationChanged(ms + 1);
    });
    bridge.notifyLongPressDurationChanged(400);
    EXPECT_EQ(first, (std::vector<int64_t>{250, 400}));
    EXPECT_EQ(second, std::vector<int64_t>{401});

    // Each slot is its own; an emptied slot and a reset bridge tell nobody.
    std::vector<QString> excluded;
    int modes = 0;
    bridge.setExcludedAppsObserver([&](const std::vector<QString>& apps) { excluded = apps; });
    bridge.setTriggerModeObserver([&](GlobalSettings::TriggerMode) { ++modes; });
    bridge.notifyExcludedAppsChanged({QStringLiteral("a"), QStringLiteral("a")});
    EXPECT_EQ(excluded.size(), 2u);
    bridge.setTriggerModeObserver(nullptr);
    bridge.notifyTriggerModeChanged(GlobalSettings::TriggerMode::middleClick);
    EXPECT_EQ(modes, 0);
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
    bridge.setSettingsOpenCount(0);
    EXPECT_TRUE(changes.empty());
    bridge.requestSettings();
    bridge.requestSettings();
    EXPECT_EQ(changes, (std::vector<std::pair<qint64, qint64>>{{0, 1}, {1, 2}}));
}

namespace {

std::shared_ptr<GlobalSettingsStore> settingsStore(const QString& folder) {
    return std::make_shared<GlobalSettingsStore>(UserDefaults(QStringLiteral("vm-tests")), folder + QStringLiteral("/excluded.json"),
                                                 folder + QStringLiteral("/hotkey.json"));
}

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

    int longPress = 0;
    int appearance = 0;
    QObject::connect(&vm, &GlobalSettingsViewModel::longPressDurationMSChanged, [&] { ++longPress; });
    QObject::connect(&vm, &GlobalSettingsViewModel::ringAppearanceChanged, [&] { ++appearance; });
    vm.setLongPressDurationMS(200);
    vm.setRingAppearance(GlobalSettingsViewModel::defaultAppearance());
    EXPECT_EQ(longPress, 0) << "equal values are stored silently";
    EXPECT_EQ(appearance, 0);
    vm.setLongPressDurationMS(350);
    vm.setLongPressDurationMS(350);
    EXPECT_EQ(longPress, 1);

    // Edits announce nothing until saved; a save announces everything in order, changed or not.
    Announcements announced;
    announced.attach(vm);
    vm.setExcludedBundleIDs({QStringLiteral("org.example.Game")});
    EXPECT_TRUE(announced.calls.isEmpty());
    test::awaitTask(vm.save());
    EXPECT_EQ(vm.lastWriteError(), std::nullopt);
    EXPECT_EQ(announced.calls,
              (QStringList{QStringLiteral("settings"), QStringLiteral("longPress 350"), QStringLiteral("appearance"),
                           QStringLiteral("excluded 1")}));

    // A load of the same values changes no field but still announces them all.
    GlobalSettingsViewModel reloaded(settingsStore(folder));
    test::awaitTask(reloaded.load());
    int reloadedLongPress = 0;
    QObject::connect(&reloaded, &GlobalSettingsViewModel::longPressDurationMSChanged, [&] { ++reloadedLongPress; });
    Announcements again;
    again.attach(reloaded);
    test::awaitTask(reloaded.load());
    EXPECT_EQ(reloadedLongPress, 0);
    EXPECT_EQ(again.calls.size(), 4);
    EXPECT_EQ(reloaded.longPressDurationMS(), 350);
    EXPECT_EQ(reloaded.excludedBundleIDs(), std::vector<QString>{QStringLiteral("org.example.Game")});

    int checks = 0;
    reloaded.checkForUpdates();
    reloaded.onCheckForUpdates = [&] { ++checks; };
    reloaded.checkForUpdates();
    EXPECT_EQ(checks, 1);
}

TEST(GlobalSettingsViewModel, AFailedSaveKeepsTheEditsReportsAndStillAnnounces) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/blocked");
    // A file where the folder of the settings files should be: every write fails.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GlobalSettingsViewModel vm(std::make_shared<GlobalSettingsStore>(
        UserDefaults(QStringLiteral("vm-fail")), folder + QStringLiteral("/x/excluded.json"), folder + QStringLiteral("/x/hotkey.json")));
    Announcements announced;
    announced.attach(vm);
    vm.setExcludedBundleIDs({QStringLiteral("a"), QStringLiteral("b")});
    test::awaitTask(vm.save());
    ASSERT_TRUE(vm.lastWriteError().has_value());
    EXPECT_TRUE(vm.lastWriteError()->startsWith(QStringLiteral("設定を保存できませんでした：")));
    EXPECT_EQ(vm.excludedBundleIDs().size(), 2u);
    EXPECT_EQ(announced.calls.last(), QStringLiteral("excluded 2"));

    test::awaitTask(vm.load());
    EXPECT_EQ(vm.lastWriteError(), std::nullopt) << "a load clears the text";
}
