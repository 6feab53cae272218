#include "Data/Stores/MenusController.hpp"
#include "Support/TestEnvironment.hpp"
#include "ScriptableBoardStore.hpp"
#include "ScriptableMenuStore.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace menus_launch_reads {

// A store in use: one global profile with one menu.
struct StoreInUse {
    std::shared_ptr<test::ScriptableMenuStore> store = std::make_shared<test::ScriptableMenuStore>();
    test::ScriptableBoardStore boards;
    MenusController controller;

    StoreInUse() {
        const QUuid profileID = QUuid::createUuid();
        Menu menu(QUuid::createUuid(), profileID, QStringLiteral("Long"), MenuType::list);
        const QUuid menuID = menu.id();
        awaitTask(store->inner->addProfilesAndMenus(
            {Profile(profileID, QStringLiteral("グローバル"), std::nullopt, std::nullopt, {menuID}, menuID)}, {menu}));
        controller.setup(store);
        controller.setSeedDefaults(UserDefaults(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
    // The launch's steps that end in a read of the whole store.
    void launchSteps() {
        awaitTask(controller.migrateIfNeeded(boards, {}));
        awaitTask(controller.seedDefaultIfEmpty({}));
    }
};

} // namespace menus_launch_reads

using menus_launch_reads::StoreInUse;

// Every menu with every item is read once for a launch's steps that change nothing, not once per
// step; a read that was not whole is made again by the next step.
TEST(MenusLaunchReads, TheStepsReadTheWholeStoreOnceUnlessAReadWasNotWhole) {
    {
        StoreInUse launch;
        launch.launchSteps();
        EXPECT_EQ(launch.store->count("snapshot"), 1);
        EXPECT_EQ(launch.controller.menus().size(), 1u);
        EXPECT_EQ(launch.controller.profiles().size(), 1u);
    }
    {
        StoreInUse launch;
        launch.store->failMenuReads = true;
        awaitTask(launch.controller.migrateIfNeeded(launch.boards, {}));
        EXPECT_TRUE(launch.controller.menus().empty());
        launch.store->failMenuReads = false;
        awaitTask(launch.controller.seedDefaultIfEmpty({}));
        EXPECT_EQ(launch.store->count("snapshot"), 2);
        EXPECT_EQ(launch.controller.menus().size(), 1u) << "the next step read what the first could not";
        EXPECT_EQ(launch.controller.profiles().size(), 1u) << "no default profile beside the stored one";
    }
}
