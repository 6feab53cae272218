#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

SavedAction action(int n, std::optional<QString> group = std::nullopt) {
    return SavedAction(uuid(n), QStringLiteral("action %1").arg(n), Action::text(QStringLiteral("t")), std::move(group));
}

// A library file whose folder can be blocked by a plain file, so that writes fail until it is cleared.
struct BlockableLibrary {
    QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/lib");
    QString path = folder + u'/' + GlobalLibraryStore::fileName;

    void block() {
        QDir(folder).removeRecursively();
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void unblock() { QFile::remove(folder); }
};

} // namespace

TEST(GlobalLibraryController, WithoutStoreNothingHappens) {
    GlobalLibraryController controller;
    awaitTask(controller.addAction(action(1)));
    awaitTask(controller.load());
    EXPECT_EQ(controller.library(), GlobalLibrary::empty);
    EXPECT_EQ(controller.lastWriteError(), std::nullopt);

    GlobalLibrary shown{{}, {action(1)}, {}};
    auto preview = GlobalLibraryController::preview(shown);
    awaitTask(preview->removeAction(uuid(1)));
    EXPECT_EQ(preview->library(), shown);
}

TEST(GlobalLibraryController, PublishesTheStoresLibraryAndNotifiesOnlyOnChange) {
    BlockableLibrary file;
    GlobalLibraryController controller;
    controller.setup(std::make_shared<GlobalLibraryStore>(file.path));
    awaitTask(controller.load());
    EXPECT_EQ(controller.library(), GlobalLibrary::empty);

    int changed = 0;
    QObject::connect(&controller, &GlobalLibraryController::libraryChanged, [&] { ++changed; });
    awaitTask(controller.addAction(action(1, QStringLiteral(" Work "))));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(controller.library().actionGroupOrder, std::vector<QString>{QStringLiteral("Work")});

    QFile::remove(file.path);
    awaitTask(controller.removeTrigger(uuid(77)));
    EXPECT_EQ(changed, 1) << "an equal library notifies nobody";
    EXPECT_TRUE(QFile::exists(file.path)) << "but the file is written";
}

TEST(GlobalLibraryController, FailedWriteIsReportedAndClearedOnlyBySavingIt) {
    BlockableLibrary file;
    file.block();
    GlobalLibraryController controller;
    controller.setup(std::make_shared<GlobalLibraryStore>(file.path));
    LogCapture log;

    awaitTask(controller.addAction(action(1, QStringLiteral("G"))));
    EXPECT_EQ(controller.lastWriteError(), QStringLiteral("保存に失敗しました（アクション保存）"));
    EXPECT_TRUE(controller.library().savedActions.empty()) << "the library is not published after a failure";
    awaitTask(controller.dissolveActionGroup(QStringLiteral("G")));
    EXPECT_EQ(controller.lastWriteError(), QStringLiteral("保存に失敗しました（グループ解散）"));
    EXPECT_EQ(log.countContaining(QStringLiteral("GlobalLibraryStore write failed [グループ解散]: ")), 1);

    awaitTask(controller.setActionGroup(uuid(42), QStringLiteral("X")));
    EXPECT_TRUE(controller.lastWriteError().has_value()) << "a no-op does not hide the unsaved change";

    file.unblock();
    awaitTask(controller.setActionGroup(uuid(42), QStringLiteral("X")));
    EXPECT_EQ(controller.lastWriteError(), std::nullopt);
    ASSERT_EQ(controller.library().savedActions.size(), 1u) << "the library with the change whose write failed";
    EXPECT_EQ(controller.library().savedActions[0].group(), std::nullopt);
    EXPECT_TRUE(QFile::exists(file.path));
}

TEST(GlobalLibraryController, OverlappingWritesAllApplyInOrder) {
    BlockableLibrary file;
    GlobalLibraryController controller;
    controller.setup(std::make_shared<GlobalLibraryStore>(file.path));
    auto first = controller.addAction(action(1, QStringLiteral("A")));
    auto second = controller.addAction(action(2, QStringLiteral("B")));
    auto third = controller.setActionGroupOrder({QStringLiteral("B"), QStringLiteral("A")});
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    EXPECT_EQ(controller.library().savedActions.size(), 2u);
    EXPECT_EQ(controller.library().actionGroupOrder, (std::vector<QString>{QStringLiteral("B"), QStringLiteral("A")}));
}
