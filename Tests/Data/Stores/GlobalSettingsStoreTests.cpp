#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/AppPaths.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

QString dataFile(const QString& name) {
    return AppPaths::dataDir() + u'/' + name;
}



struct Fixture {
    UserDefaults defaults{QStringLiteral("settings-test")};
    QString excluded = dataFile(GlobalSettingsStore::excludedAppsFileName);
    QString hotkey = dataFile(GlobalSettingsStore::globalHotkeyFileName);

    std::unique_ptr<GlobalSettingsStore> store() {
        return std::make_unique<GlobalSettingsStore>(defaults, excluded, hotkey);
    }
};

} // namespace

TEST(GlobalSettingsStore, EmptyPersistenceGivesTheDefaults) {
    Fixture f;
    EXPECT_EQ(awaitTask(f.store()->current()), GlobalSettings{});
}

TEST(GlobalSettingsStore, ReadsKeysWithClampsAndFallbacks) {
    Fixture f;
    f.defaults.setDouble(QStringLiteral("globalSettings.ring.ringScale"), 2.0);
    f.defaults.setDouble(QStringLiteral("globalSettings.ring.lurelCorner"), -0.3);
    f.defaults.setInteger(QStringLiteral("globalSettings.ring.tooltipMaxWidth"), -5);
    f.defaults.setDouble(QStringLiteral("globalSettings.ring.itemShadowOpacity"), 3.0);
    f.defaults.setString(QStringLiteral("globalSettings.triggerMode"), QStringLiteral("MiddleClick"));
    f.defaults.setString(QStringLiteral("globalSettings.ring.labelDisplay"), QStringLiteral("textOnly"));
    f.defaults.setBool(QStringLiteral("globalSettings.soundEnabled"), false);
    f.defaults.setInteger(QStringLiteral("globalSettings.longPressDurationMS"), 450);
    f.defaults.setString(QStringLiteral("globalSettings.optionEscape"), QStringLiteral("no")); // another type
    test::writeFile(f.excluded, R"(["org.example.A", "exec:/usr/bin/b"])");
    test::writeFile(f.hotkey, R"({"keyCode": 49, "modifiersRaw": 1179648})");

    const GlobalSettings settings = awaitTask(f.store()->current());
    EXPECT_EQ(settings.ringAppearance.ringScale(), 1.2);
    EXPECT_EQ(settings.ringAppearance.lurelCorner(), 0.0);
    EXPECT_EQ(settings.ringAppearance.tooltipMaxWidth(), -5);
    EXPECT_EQ(settings.ringAppearance.itemShadowOpacity(), 3.0);
    EXPECT_EQ(settings.triggerMode, GlobalSettings::TriggerMode::both);
    EXPECT_EQ(settings.ringAppearance.labelDisplay(), RingAppearance::LabelDisplay::textOnly);
    EXPECT_FALSE(settings.soundEnabled);
    EXPECT_EQ(settings.longPressDurationMS, 450);
    EXPECT_TRUE(settings.optionEscape);
    EXPECT_EQ(settings.excludedBundleIDs, (std::vector{QStringLiteral("org.example.A"), QStringLiteral("exec:/usr/bin/b")}));
    ASSERT_TRUE(settings.globalHotkey.has_value());
    EXPECT_EQ(settings.globalHotkey->keyCode(), 49);
    EXPECT_EQ(f.defaults.doubleValue(QStringLiteral("globalSettings.ring.ringScale")), 2.0) << "kept until the next update";
}

TEST(GlobalSettingsStore, UpdateWritesEverythingAndUnreadableFilesAreSetAsideFirst) {
    Fixture f;
    test::writeFile(f.excluded, R"({"not": "a list"})");
    test::writeFile(f.hotkey, "null");
    auto store = f.store();
    EXPECT_TRUE(awaitTask(store->current()).excludedBundleIDs.empty());
    EXPECT_EQ(awaitTask(store->current()).globalHotkey, std::nullopt);

    awaitTask(store->update([](GlobalSettings& s) {
        s.excludedBundleIDs = {QStringLiteral("org.example.A")};
        s.globalHotkey = KeyCombo(0, 0x100000);
    }));
    EXPECT_EQ(test::readFile(f.excluded + QStringLiteral(".corrupt-backup")), R"({"not": "a list"})");
    EXPECT_EQ(parseJson(test::readFile(f.excluded)), JsonValue::array({"org.example.A"}));
    EXPECT_EQ(f.defaults.doubleValue(QStringLiteral("globalSettings.ring.hoverLift")), 1.05) << "every key is written";
    EXPECT_EQ(f.defaults.stringValue(QStringLiteral("globalSettings.triggerMode")), QStringLiteral("both"));

    awaitTask(store->update([](GlobalSettings& s) { s.globalHotkey.reset(); }));
    EXPECT_EQ(parseJson(test::readFile(f.hotkey)), JsonValue(nullptr));
    EXPECT_FALSE(QFile::exists(f.hotkey + QStringLiteral(".corrupt-backup"))) << "null is a readable hotkey file";

    const GlobalSettings reread = awaitTask(f.store()->current());
    EXPECT_EQ(reread.excludedBundleIDs, std::vector{QStringLiteral("org.example.A")});
    EXPECT_EQ(reread.globalHotkey, std::nullopt);
}

TEST(GlobalSettingsStore, FailedFileWriteIsThrownAndTheSettingsAreKept) {
    Fixture f;
    const QString blocked = test::TemporaryXdgFolders::root() + QStringLiteral("/blocked");
    test::writeFile(blocked, "a file where the folder belongs");
    f.excluded = blocked + u'/' + GlobalSettingsStore::excludedAppsFileName;
    f.hotkey = blocked + u'/' + GlobalSettingsStore::globalHotkeyFileName;
    auto store = f.store();
    EXPECT_THROW(awaitTask(store->update([](GlobalSettings& s) { s.soundEnabled = false; })), SettingsPersistenceError);
    EXPECT_FALSE(awaitTask(store->current()).soundEnabled);
    EXPECT_EQ(f.defaults.boolValue(QStringLiteral("globalSettings.soundEnabled")), false) << "the keys were written";
}

// Updates started together (sliders and switches of one pane) each apply to the settings the one
// before left; the store's thread really suspends every one of them.
TEST(GlobalSettingsStore, OverlappingUpdatesAllCount) {
    Fixture f;
    auto store = f.store();
    auto sound = store->update([](GlobalSettings& s) { s.soundEnabled = false; });
    auto press = store->update([](GlobalSettings& s) { s.longPressDurationMS = 450; });
    auto excluded = store->update([](GlobalSettings& s) { s.excludedBundleIDs.push_back(QStringLiteral("org.example.A")); });
    awaitTask(std::move(sound));
    awaitTask(std::move(press));
    awaitTask(std::move(excluded));

    const GlobalSettings current = awaitTask(store->current());
    EXPECT_FALSE(current.soundEnabled);
    EXPECT_EQ(current.longPressDurationMS, 450);
    EXPECT_EQ(current.excludedBundleIDs, std::vector{QStringLiteral("org.example.A")});
    EXPECT_EQ(awaitTask(f.store()->current()), current) << "and so is what was written";
}
