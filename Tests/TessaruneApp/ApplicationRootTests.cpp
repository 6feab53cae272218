#include "Core/Notifications/NotificationService.hpp"
#include "Data/Models/Action.hpp"
#include "Core/Services/Implementations/ActionExecutor.hpp"
#include "Data/Persistence/SettingsStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/RecentItemsStore.hpp"
#include "Features/Settings/ShortcutFolderCatalog.hpp"
#include "Features/Settings/WifiCatalog.hpp"
#include "Platform/Fake/FakeAudioDevices.hpp"
#include "Platform/Fake/FakeBluetoothDevices.hpp"
#include "Platform/Fake/FakeClipboard.hpp"
#include "Platform/Fake/FakeDefaultBrowser.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/Fake/FakeKeyEventPoster.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Platform/Fake/FakeSecureInputCheck.hpp"
#include "Platform/Fake/FakeWindowPlacement.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

struct FakePlatform {
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<FakeDesktopAppIndex> applications = std::make_shared<FakeDesktopAppIndex>();

    PlatformServices services() const {
        PlatformServices platform;
        platform.processes = processes;
        platform.windows = std::make_shared<FakeWindowSystem>();
        platform.applications = applications;
        platform.keyPoster = std::make_shared<FakeKeyEventPoster>();
        platform.clipboard = std::make_shared<FakeClipboard>();
        platform.inputPermissions = std::make_shared<FakeInputPermissions>();
        platform.secureInput = std::make_shared<FakeSecureInputCheck>();
        platform.keyGrabs = std::make_shared<FakeKeyGrabs>();
        platform.bluetooth = std::make_shared<FakeBluetoothDevices>();
        platform.audio = std::make_shared<FakeAudioDevices>();
        platform.defaultBrowser = std::make_shared<FakeDefaultBrowser>();
        platform.clock = std::make_shared<LiveAppClock>(); // waits really suspend
        platform.placement = std::make_shared<FakeWindowPlacement>();
        return platform;
    }
};

bool anyShared() {
    return RootInstance<MenusController>::isSet() || RootInstance<BoardsController>::isSet() ||
           RootInstance<GlobalLibraryController>::isSet() || RootInstance<RecentItemsStore>::isSet() ||
           RootInstance<SettingsStore>::isSet() || RootInstance<NotificationService>::isSet() ||
           RootInstance<ShortcutFolderCatalog>::isSet() || RootInstance<WifiCatalog>::isSet();
}

} // namespace

TEST(ApplicationRoot, BuildsOnFakesPublishesWhatItMadeAndLetsItGo) {
    FakePlatform fakes;
    DesktopEntry editor;
    editor.id = QStringLiteral("org.example.Editor");
    editor.name = QStringLiteral("Editor");
    editor.exec = QStringLiteral("/usr/bin/true --new-window");
    fakes.applications->scriptedEntries = {editor};
    {
        ApplicationRoot root(fakes.services());
        EXPECT_EQ(&MenusController::shared(), &root.menus());
        EXPECT_EQ(&BoardsController::shared(), &root.boards());
        EXPECT_EQ(&GlobalLibraryController::shared(), &root.library());
        EXPECT_EQ(&SettingsStore::shared(), &root.preferences());
        EXPECT_EQ(&NotificationService::shared(), &root.notifications());
        EXPECT_EQ(&RecentItemsStore::shared(), &root.recentItems());
        EXPECT_EQ(RecentItemsStore::shared().maxItems(), 20);

        test::awaitTask(root.start());
        EXPECT_FALSE(root.menus().profiles().empty()); // the launch steps seeded the default profile

        // The executor reaches the platform it was given: a launch starts through the fake runner.
        test::awaitTask(root.executor().execute(Action::appLaunch(QStringLiteral("org.example.Editor"))));
        ASSERT_EQ(fakes.processes->detachedCalls.size(), 1u);
        EXPECT_EQ(fakes.processes->detachedCalls.front().program, QStringLiteral("/usr/bin/true"));
    }
    EXPECT_FALSE(anyShared());
}

TEST(ApplicationRoot, StartUpKeepsWhatItUsesWhenTheRootGoesFirst) {
    FakePlatform fakes;
    auto root = std::make_unique<ApplicationRoot>(fakes.services());
    auto starting = root->start(); // suspends on the stores' threads
    root.reset();
    EXPECT_FALSE(anyShared());
    EXPECT_NO_THROW(test::awaitTask(std::move(starting)));
}

// The executor checks the excluded applications the settings last published, held in memory; the
// store is read only until the first publication.
TEST(ApplicationRoot, TheExecutorChecksTheExclusionsLastPublished) {
    FakePlatform fakes;
    PlatformServices platform = fakes.services();
    auto poster = std::make_shared<FakeKeyEventPoster>();
    platform.keyPoster = poster;
    ApplicationRoot root(std::move(platform));
    const CapturedTarget excluded{4242, QStringLiteral("org.example.Excluded")};
    const Action copy = Action::keystroke(KeyCombo(8, 0x100000));

    root.setExcludedApplications({QStringLiteral("org.example.Excluded")});
    test::awaitTask(root.executor().execute(copy, excluded));
    EXPECT_TRUE(poster->posted.empty());

    // A list without it: the keystroke goes on to the target (which is not in front here).
    root.setExcludedApplications({});
    EXPECT_ANY_THROW(test::awaitTask(root.executor().execute(copy, excluded)));
}
