#include "Core/Notifications/NotificationService.hpp"
#include "Data/Models/Action.hpp"
#include "Core/Services/Implementations/ActionExecutor.hpp"
#include "Data/Persistence/SettingsStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/RecentItemsStore.hpp"
#include "Core/Catalogs/ShortcutFolderCatalog.hpp"
#include "Core/Catalogs/WifiCatalog.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "Support/TestFiles.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QDir>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

bool anyShared() {
    return RootInstance<MenusController>::isSet() || RootInstance<BoardsController>::isSet() ||
           RootInstance<GlobalLibraryController>::isSet() || RootInstance<RecentItemsStore>::isSet() ||
           RootInstance<SettingsStore>::isSet() || RootInstance<NotificationService>::isSet() ||
           RootInstance<ShortcutFolderCatalog>::isSet() || RootInstance<WifiCatalog>::isSet();
}

} // namespace

TEST(ApplicationRoot, BuildsOnFakesPublishesWhatItMadeAndLetsItGo) {
    test::FakePlatform fakes;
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

        // The executor reaches the platform it was given: a launch starts through the fake runner.
        test::awaitTask(root.executor().execute(Action::appLaunch(QStringLiteral("org.example.Editor"))));
        ASSERT_EQ(fakes.processes->detachedCalls.size(), 1u);
        EXPECT_EQ(fakes.processes->detachedCalls.front().program, QStringLiteral("/usr/bin/true"));
    }
    EXPECT_FALSE(anyShared());
}

// The executor checks the excluded applications the settings last published, held in memory; the
// store is read only until the first publication.
TEST(ApplicationRoot, TheExecutorChecksTheExclusionsLastPublished) {
    test::FakePlatform fakes;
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

// Damaged store files: the menus are set aside and made anew, the boards are left out; each with
// its line as written.
TEST(ApplicationRoot, DamagedStoresAreReportedInTheirOwnLines) {
    QDir().mkpath(AppPaths::dataDir());
    test::writeFile(AppPaths::dataDir() + QStringLiteral("/menus.store"), "garbage over the menus");
    test::writeFile(AppPaths::dataDir() + QStringLiteral("/boards.store"), "garbage over the boards");
    test::FakePlatform fakes;
    LogCapture log;
    {
        ApplicationRoot root(fakes.services());
        EXPECT_EQ(root.boardStore(), nullptr);
        EXPECT_FALSE(root.menusFailure().has_value());
    }
    EXPECT_EQ(log.count(QStringLiteral("[Tessarune] menus.store を退避して作り直しました (.corrupt-backup に保全)。"
                                       "メニューは既定から復活します。")),
              1);
    EXPECT_EQ(log.countContaining(QStringLiteral("[Tessarune] BoardStore container open FAILED: ")), 1);
    EXPECT_EQ(log.countContaining(QStringLiteral(" — ボードが永続化されません")), 1);
    EXPECT_EQ(log.countContaining(QStringLiteral("MenuStore container open FAILED")), 0);
}

// As the process ends, the root lets the work handed over to each store it made finish, and each
// store's thread end, whoever still holds the store: no store's thread lingers into the exit
// handlers, and what was handed over is stored. An executor the root did not make is not its to end.
TEST(ApplicationRoot, ItsShutdownEndsEveryStoresWorkAndThread) {
    SerialExecutorOptions kept;
    kept.keepsThread = true;
    SerialExecutor elsewhere(QStringLiteral("not-the-roots"), kept);
    elsewhere.run([] {}).waitForFinished();
    test::FakePlatform fakes;
    ApplicationRoot root(fakes.services());
    // Handed over and not awaited, as a task that will never resume leaves it.
    auto preference = root.preferences().set(JsonValue(true), QStringLiteral("handedOverAtTheEnd"));
    auto recent = root.recentItems().add(data::RecentItem{QStringLiteral("id"), QStringLiteral("t"), {}, {}});
    auto settings = root.settings().current();
    auto library = root.library().load();
    auto boards = root.boardStore()->allBoards();
    auto menus = root.menus().load();

    root.shutdown();
    EXPECT_EQ(root.workingStoreExecutors(), 0);
    QFile file(root.preferences().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("handedOverAtTheEnd"));

    test::awaitTask(std::move(preference));
    test::awaitTask(std::move(recent));
    test::awaitTask(std::move(settings));
    test::awaitTask(std::move(library));
    test::awaitTask(std::move(boards));
    test::awaitTask(std::move(menus));
}
