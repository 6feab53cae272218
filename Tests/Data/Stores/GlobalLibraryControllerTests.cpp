/*
 * Checks how the library controller publishes edits, saves them through a store and takes them
 * back when saving fails. An edit is applied to the latest library and shown at once, then
 * written; a failed write restores the stored library, or the previous one if the store cannot be
 * read, and sets an error that the next successful write clears. Some tests use the real file
 * store with a folder that can be blocked, others a scripted store that can hold or fail its reads
 * and writes. Edits run one after another, so overlapping ones build on each other.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Support/ScriptableLibraryStore.hpp"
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
    // Built from folder, which must stay declared above it because members are initialised in
    // declaration order.
    QString path = folder + u'/' + GlobalLibraryStore::fileName;

    // Clears the folder first, since a plain file cannot be created where a folder stands. Any
    // library saved there is lost.
    void block() {
        QDir(folder).removeRecursively();
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Removes the plain file only and creates no folder; the store makes the folder itself on its
    // next write.
    void unblock() { QFile::remove(folder); }
};

} // namespace

TEST(GlobalLibraryController, WithoutStoreNothingHappens) {
    GlobalLibraryController controller;
    awaitTask(controller.addAction(action(1)));
    awaitTask(controller.load());
    EXPECT_EQ(controller.library(), GlobalLibrary::empty);
    EXPECT_EQ(controller.lastWriteError(), std::nullopt);

    // A preview shows a fixed library. It has no store to write to, so the removal leaves even the
    // shown copy unchanged.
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
    // The group name is trimmed for the group order, so " Work " appears there as "Work".
    awaitTask(controller.addAction(action(1, QStringLiteral(" Work "))));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(controller.library().actionGroupOrder, std::vector<QString>{QStringLiteral("Work")});

    // With the file deleted, its return proves that a write took place, even though no trigger has
    // id 77 and the library stays equal.
    QFile::remove(file.path);
    awaitTask(controller.removeTrigger(uuid(77)));
    EXPECT_EQ(changed, 1) << "an equal library notifies nobody";
    EXPECT_TRUE(QFile::exists(file.path)) << "but the file is written";
}

TEST(GlobalLibraryController, FailedWriteIsReportedUndoneAndNeverSavedLater) {
    BlockableLibrary file;
    file.block();
    GlobalLibraryController controller;
    controller.setup(std::make_shared<GlobalLibraryStore>(file.path));
    LogCapture log;

    awaitTask(controller.addAction(action(1, QStringLiteral("G"))));
    EXPECT_EQ(controller.lastWriteError(), QStringLiteral("保存に失敗しました（アクション保存）"));
    EXPECT_TRUE(controller.library().savedActions.empty()) << "the failed change is taken back";
    // Repeats the same save while the folder is still blocked. The entry from the first attempt
    // was taken back, so nothing may pile up.
    awaitTask(controller.addAction(action(1, QStringLiteral("G"))));
    EXPECT_EQ(controller.library().savedActions.size(), 0u) << "a repeated save does not add a second entry later";
    awaitTask(controller.dissolveActionGroup(QStringLiteral("G")));
    EXPECT_EQ(controller.lastWriteError(), QStringLiteral("保存に失敗しました（グループ解散）"));
    awaitTask(controller.addTrigger(SavedTrigger(uuid(5), QStringLiteral("t"), TriggerKind::mouse(2, 0), OperationMode::click)));
    EXPECT_EQ(controller.lastWriteError(), QStringLiteral("保存に失敗しました（トリガー保存）"));
    // The log names the failed change with the same label that the error text shows in brackets.
    EXPECT_EQ(log.countContaining(QStringLiteral("GlobalLibraryStore write failed [トリガー保存]: ")), 1);

    // No action has id 42, so this edit has nothing to write. Without a write there is no success
    // that could clear the error.
    awaitTask(controller.setActionGroup(uuid(42), QStringLiteral("X")));
    EXPECT_TRUE(controller.lastWriteError().has_value()) << "the banner stays until a write succeeds";

    file.unblock();
    // Removing an unknown trigger is written even though it changes nothing, so it serves as a
    // plain successful write.
    awaitTask(controller.removeTrigger(uuid(77)));
    EXPECT_EQ(controller.lastWriteError(), std::nullopt);
    EXPECT_EQ(controller.library(), GlobalLibrary::empty) << "none of the failed changes comes back";
    // A new store reads the file itself, so the check does not rest on a copy held by the
    // controller or its store.
    EXPECT_EQ(awaitTask(GlobalLibraryStore(file.path).load()), GlobalLibrary::empty);
}

TEST(GlobalLibraryController, PublishesBeforeTheWriteAndRestoresWhatIsStoredWhenItFails) {
    auto store = std::make_shared<test::ScriptableLibraryStore>();
    store->stored = GlobalLibrary{{}, {action(1, QStringLiteral("A"))}, {QStringLiteral("A")}};
    GlobalLibraryController controller;
    controller.setup(store);
    awaitTask(controller.load());

    // Holding and failing together stops the write halfway: the published state can be looked at
    // first, and the failure comes only on release.
    store->holdWrites = true;
    store->failWrites = true;
    auto removing = controller.removeAction(uuid(1));
    // The edit runs as a coroutine, so events are processed until its write has reached the store.
    ASSERT_TRUE(test::spinUntil([&] { return store->heldWrites() == 1; }));
    EXPECT_TRUE(controller.library().savedActions.empty()) << "published while the write is pending";
    store->release(0);
    awaitTask(std::move(removing));
    EXPECT_EQ(controller.library(), store->stored) << "the stored library is shown again";
    EXPECT_TRUE(controller.lastWriteError().has_value());

    // The store cannot be read back either (a full disk): the library as it was before the change.
    store->holdWrites = false;
    // Writes still fail from above. With reads failing too, the controller cannot fetch the stored
    // library and has to fall back on its own earlier copy.
    store->failReads = true;
    awaitTask(controller.addAction(action(2, QStringLiteral("B"))));
    EXPECT_EQ(controller.library(), store->stored) << "the failed change does not stay applied";
}

TEST(GlobalLibraryController, QuickEditsApplyToTheLatestLibraryAndNoneIsLost) {
    auto store = std::make_shared<test::ScriptableLibraryStore>();
    store->stored = GlobalLibrary{{}, {action(1, QStringLiteral("A")), action(2, QStringLiteral("B"))},
                                  {QStringLiteral("A"), QStringLiteral("B")}};
    GlobalLibraryController controller;
    controller.setup(store);
    // The controller has not been loaded here, so the first change has to read the library before
    // it applies.
    store->holdWrites = true;
    // A rename is saving while an action is dropped onto another header.
    auto renaming = controller.renameActionGroup(QStringLiteral("A"), QStringLiteral("Work"));
    auto moving = controller.setActionGroup(uuid(2), QStringLiteral("Work"));
    // Only one write is held although two edits were started: the second waits for the first to
    // end. The count includes writes already released, which is why it then rises to 2 and the
    // next index is 1.
    ASSERT_TRUE(test::spinUntil([&] { return store->heldWrites() == 1; }));
    store->release(0);
    ASSERT_TRUE(test::spinUntil([&] { return store->heldWrites() == 2; }));
    store->release(1);
    awaitTask(std::move(renaming));
    awaitTask(std::move(moving));
    // The rename turns the order A, B into Work, B; moving action 2 then leaves B unused, so only
    // Work remains. Had the move started from the old library, it would have undone the rename.
    for (const GlobalLibrary& library : {controller.library(), store->stored}) {
        ASSERT_EQ(library.savedActions.size(), 2u);
        EXPECT_EQ(library.savedActions[0].group(), QStringLiteral("Work"));
        EXPECT_EQ(library.savedActions[1].group(), QStringLiteral("Work"));
        EXPECT_EQ(library.actionGroupOrder, std::vector<QString>{QStringLiteral("Work")});
    }
    EXPECT_EQ(store->loads, 1) << "read once before the first change";
}

TEST(GlobalLibraryController, OverlappingWritesAllApplyInOrder) {
    BlockableLibrary file;
    GlobalLibraryController controller;
    controller.setup(std::make_shared<GlobalLibraryStore>(file.path));
    auto first = controller.addAction(action(1, QStringLiteral("A")));
    auto second = controller.addAction(action(2, QStringLiteral("B")));
    // The order only sticks if both actions are in the library by then, because names of groups
    // not in use are dropped from it.
    auto third = controller.setActionGroupOrder({QStringLiteral("B"), QStringLiteral("A")});
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    EXPECT_EQ(controller.library().savedActions.size(), 2u);
    EXPECT_EQ(controller.library().actionGroupOrder, (std::vector<QString>{QStringLiteral("B"), QStringLiteral("A")}));
}

// A save or a deletion answers whether the library holds it now, so that nobody is told of a change
// that is not stored: not when the library could not be read first, nor when the write failed.
TEST(GlobalLibraryController, AnEditAnswersWhetherTheLibraryHoldsIt) {
    auto store = std::make_shared<test::ScriptableLibraryStore>();
    store->stored = GlobalLibrary{{}, {action(1)}, {}};
    GlobalLibraryController controller;
    controller.setup(store);

    // With the stored library unknown, saving an edit of an empty one would erase action 1. Both
    // edits answer false and no save is attempted.
    store->failReads = true; // never read: nothing is written over it
    EXPECT_FALSE(awaitTask(controller.addAction(action(2))));
    EXPECT_FALSE(awaitTask(controller.removeAction(uuid(1))));
    EXPECT_EQ(store->saves, 0);

    store->failReads = false;
    EXPECT_TRUE(awaitTask(controller.addAction(action(2))));
    EXPECT_TRUE(awaitTask(controller.removeAction(uuid(1))));
    // The answer tells whether the library is now as asked, not whether this call changed it.
    EXPECT_TRUE(awaitTask(controller.removeAction(uuid(1)))) << "already gone: nothing to write";

    store->failWrites = true;
    EXPECT_FALSE(awaitTask(controller.addTrigger(SavedTrigger(uuid(5), QStringLiteral("t"), TriggerKind::mouse(2, 0),
                                                              OperationMode::click))));
    // Action 2 is the only one left after the edits above, so the failed removal must leave a
    // count of one.
    EXPECT_FALSE(awaitTask(controller.removeAction(uuid(2))));
    EXPECT_EQ(controller.library().savedActions.size(), 1u) << "the failed deletion is not shown done";
}
