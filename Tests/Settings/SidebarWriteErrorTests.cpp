/*
 * Drives a real settings window over a store whose writes can be made to fail, and checks when the
 * sidebar's error banner is visible. A profile is deleted through the window's model while the
 * store refuses writes, then the selected pane is changed and changed back with the error still
 * pending. A second delete with the store working again ends the error. Events are drained before
 * each visibility check.
 */
#include "SettingsWindowFixture.hpp"

#include "Data/Stores/ScriptableMenuStore.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Features/Settings/Sidebar/SettingsSidebar.hpp"
#include "Support/TestArtifacts.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessarune;
using test::settingsUuid;

// A profile edit of the sidebar whose write fails is told in the sidebar while a pane other than a
// profile's (which tells of it itself) is shown, with the error as the text a reader hears; the next
// good write hides it.
TEST(SidebarWriteError, AFailedProfileWriteShowsTheSidebarBannerUntilAWriteSucceeds) {
    test::SettingsWorld world;
    auto store = std::make_shared<test::ScriptableMenuStore>();
    // The scriptable store wraps the world's own one and is handed to the menus before any profile
    // is put in, so the later edits pass through its failure switches.
    store->inner = world.store;
    world.menus.setup(store);
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル")),
               Profile(settingsUuid(2), QStringLiteral("Text"), QStringLiteral("org.gnome.gedit")),
               Profile(settingsUuid(3), QStringLiteral("View"), QStringLiteral("org.gnome.eog"))},
              {Menu(settingsUuid(10), settingsUuid(2), QStringLiteral("m"))});
    SettingsWindow window(world.settingsEnvironment());
    window.present();
    SettingsWindowModel& model = window.model();
    model.select(SettingsSelection::pane(SettingsSelection::Kind::library));
    SettingsWriteErrorBanner* banner = window.sidebar()->banner();
    test::drainEvents();
    EXPECT_FALSE(banner->isVisible());

    // The profile about to be deleted has a menu under its id, so both kinds of write are set to
    // fail.
    store->failProfileWrites = true;
    store->failMenuWrites = true;
    const std::optional<Profile> text = world.menus.profile(QStringLiteral("org.gnome.gedit"));
    ASSERT_TRUE(text);
    model.requestDelete(*text);
    model.confirmDelete();
    // Waits for the error and for the end of the edit. The assert stops the test here because the
    // error is dereferenced below.
    ASSERT_TRUE(test::spinUntil([&] { return world.menus.lastWriteError().has_value() && !world.menus.editing(); }));
    test::drainEvents();
    EXPECT_TRUE(world.menus.profile(QStringLiteral("org.gnome.gedit"))) << "the profile is back: nothing was deleted";
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(), *world.menus.lastWriteError());
    EXPECT_TRUE(banner->message().startsWith(QStringLiteral("保存に失敗しました"))) << banner->message().toStdString();
    const auto texts = banner->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](QLabel* l) { return l->accessibleName() == banner->message(); }))
        << "a reader hears the error";
    window.grab().save(test::artifactsDir() + QStringLiteral("/sidebar-write-error.png"));

    model.select(SettingsSelection::profile(std::nullopt));
    test::drainEvents();
    EXPECT_FALSE(banner->isVisible()) << "a profile's pane tells of it";
    model.select(SettingsSelection::pane(SettingsSelection::Kind::library));
    test::drainEvents();
    EXPECT_TRUE(banner->isVisible());

    // The library pane stays selected from here on, so only the successful write can hide the
    // banner, not a change of pane.
    store->failProfileWrites = false;
    store->failMenuWrites = false;
    model.requestDelete(*world.menus.profile(QStringLiteral("org.gnome.eog")));
    model.confirmDelete();
    ASSERT_TRUE(test::spinUntil([&] { return !world.menus.lastWriteError().has_value() && !world.menus.editing(); }));
    test::drainEvents();
    EXPECT_FALSE(banner->isVisible());
}
