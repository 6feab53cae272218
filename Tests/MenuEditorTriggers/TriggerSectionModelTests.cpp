/*
 * Tests the model behind the trigger section without widgets: picker and recorder state, pending
 * library saves, and the edits it passes to the menus and library controllers. State such as
 * showingPicker() or recording() changes at once, whereas an edit waits for its turn, is written
 * and then comes back as a new snapshot. Tests therefore read results through the fixture's
 * stored() and storedLibrary(), which wait for earlier changes, or settle before counting writes.
 */
#include "Features/Settings/MenuEditor/TriggerSectionModel.hpp"

#include "TriggerFixture.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::ctrlShiftSpace;
using test::middleButton;
using test::uuid;

namespace {

class TriggerSectionModelTest : public ::testing::Test {
protected:
    // Declared before the model, so it is destroyed after it; the model is built on the fixture's
    // controllers.
    test::TriggerFixture f;
    std::unique_ptr<TriggerSectionModel> model;

    void make(std::vector<Trigger> triggers, std::vector<SavedTrigger> saved = {}) {
        // Must come before the model is made, so that the model starts from a loaded menu. It also
        // clears the write counts, which leaves the set-up out of them.
        f.put(std::move(triggers), std::move(saved));
        model = std::make_unique<TriggerSectionModel>(f.menus, f.library, f.menuID);
    }
};

} // namespace

TEST_F(TriggerSectionModelTest, SavedTriggersAreCopiedWithFreshIdsEachTime) {
    const SavedTrigger saved(uuid(50), QStringLiteral("メインを開く"), middleButton(), OperationMode::toggle);
    make({}, {saved});
    model->openPicker();
    model->pickSaved(saved);
    EXPECT_FALSE(model->showingPicker());
    // Picking works with the picker already closed, and the same entry may be added twice.
    model->pickSaved(saved);

    const std::vector<Trigger> stored = f.stored();
    ASSERT_EQ(stored.size(), 2u);
    for (const Trigger& trigger : stored) {
        EXPECT_EQ(trigger.kind(), middleButton());
        EXPECT_EQ(trigger.operationMode(), OperationMode::toggle);
        EXPECT_NE(trigger.id(), saved.id());
    }
    EXPECT_NE(stored[0].id(), stored[1].id());
    EXPECT_EQ(model->triggers(), stored);
}

TEST_F(TriggerSectionModelTest, ARecordedKindIsAddedReleasedOrClickedAndEndsTheRecording) {
    make({});
    model->openPicker();
    model->recordNew();
    EXPECT_FALSE(model->showingPicker());
    EXPECT_TRUE(model->recording());
    // A new snapshot of the same menu leaves the recording as it is.
    model->pickSaved(SavedTrigger(uuid(51), QStringLiteral("x"), middleButton(), OperationMode::click));
    // stored() waits until the pick has gone through, so the snapshot it caused has been published
    // when recording() is checked next.
    ASSERT_EQ(f.stored().size(), 1u);
    EXPECT_TRUE(model->recording());

    model->recorded(ctrlShiftSpace());
    // The first call already ended the recording; this one still adds a trigger. With the picked
    // one that makes three, the recorded ones at index 1 and 2.
    model->recorded(ctrlShiftSpace());
    EXPECT_FALSE(model->recording());
    const std::vector<Trigger> stored = f.stored();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].kind(), ctrlShiftSpace());
    EXPECT_EQ(stored[1].operationMode(), OperationMode::releaseOrClick);
    EXPECT_NE(stored[1].id(), stored[2].id());
}

TEST_F(TriggerSectionModelTest, ModeChangesAndDeletesReachTheStoredMenu) {
    const Trigger a(uuid(1), ctrlShiftSpace(), OperationMode::releaseOrClick);
    const Trigger b(uuid(2), middleButton(), OperationMode::click);
    make({a, b});
    model->setMode(a.id(), OperationMode::toggle);
    model->remove(b.id());
    const std::vector<Trigger> stored = f.stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id(), a.id());
    EXPECT_EQ(stored[0].operationMode(), OperationMode::toggle);
    // One write for the mode and one for the removal, which is also stored by updating the whole
    // menu.
    EXPECT_EQ(f.menuStore->count("updateMenu"), 2);
}

TEST_F(TriggerSectionModelTest, PickingTheModeATriggerHasWritesNothing) {
    make({Trigger(uuid(1), ctrlShiftSpace(), OperationMode::click)});
    model->setMode(uuid(1), OperationMode::click);
    // Without waiting, a write still in the queue would be missed and the count of 0 would prove
    // nothing.
    f.settle();
    EXPECT_EQ(f.menuStore->count("updateMenu"), 0);
}

TEST_F(TriggerSectionModelTest, TwoQuickEditsBothLandWhileTheFirstWriteWaits) {
    const Trigger a(uuid(1), ctrlShiftSpace(), OperationMode::releaseOrClick);
    make({a});
    f.menuStore->holdWrites = true;
    model->setMode(a.id(), OperationMode::toggle);
    // Only when the write has reached the store is the first edit surely under way, so that the
    // second really starts during it.
    ASSERT_TRUE(test::spinUntil([&] { return f.menuStore->heldWrites() == 1; }));
    // Started while the first write is still on its way to the store.
    model->recorded(middleButton());
    ASSERT_EQ(model->triggers().size(), 1u); // the second waits for its turn
    f.menuStore->release(0);
    // The count includes writes already released: it was 1 before release(0) and becomes 2 when
    // the second edit arrives, so that edit's write has index 1.
    ASSERT_TRUE(test::spinUntil([&] { return f.menuStore->heldWrites() == 2; }));
    f.menuStore->release(1);
    f.menuStore->holdWrites = false;

    const std::vector<Trigger> stored = f.stored();
    // The second edit has to build on the result of the first. Had it started from the old
    // snapshot, its write would have put releaseOrClick back.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].operationMode(), OperationMode::toggle);
    EXPECT_EQ(stored[1].kind(), middleButton());
}

TEST_F(TriggerSectionModelTest, AFailedMenuWriteRestoresTheStoredTriggersAndReportsTheError) {
    const Trigger a(uuid(1), ctrlShiftSpace(), OperationMode::releaseOrClick);
    make({a});
    // Set after make(), because the set-up itself has to store the menu.
    f.menuStore->failMenuWrites = true;
    int published = 0;
    QObject::connect(model.get(), &TriggerSectionModel::triggersChanged, [&] { ++published; });
    model->recordNew();
    model->recorded(middleButton());
    // The recorder is gone at once and stays gone.
    EXPECT_FALSE(model->recording());
    EXPECT_EQ(f.stored(), std::vector<Trigger>{a});
    EXPECT_EQ(model->triggers(), std::vector<Trigger>{a});
    EXPECT_GE(published, 2); // the change, then what the store holds
    EXPECT_TRUE(f.menus.lastWriteError().has_value());
}

TEST_F(TriggerSectionModelTest, SavingToTheLibraryKeepsTheNameAndNeverTheRowsMode) {
    make({Trigger(uuid(1), middleButton(), OperationMode::toggle)});
    model->requestLibrarySave(model->triggers()[0].kind());
    // Copied out, since the next request replaces the pending one and its id.
    const QUuid first = model->pendingLibrarySave()->id;
    // A second bookmark replaces the request with a new one.
    model->requestLibrarySave(model->triggers()[0].kind());
    ASSERT_TRUE(model->pendingLibrarySave());
    EXPECT_NE(model->pendingLibrarySave()->id, first);

    model->saveToLibrary(QStringLiteral("メインを開く"));
    EXPECT_FALSE(model->pendingLibrarySave());
    // The same kind under the same name again is a second entry.
    model->requestLibrarySave(middleButton());
    model->saveToLibrary(QStringLiteral("メインを開く"));

    const std::vector<SavedTrigger> saved = f.storedLibrary();
    ASSERT_EQ(saved.size(), 2u);
    for (const SavedTrigger& each : saved) {
        EXPECT_EQ(each.name(), QStringLiteral("メインを開く"));
        EXPECT_EQ(each.kind(), middleButton());
        // The row is set to toggle; the library entry gets releaseOrClick all the same, since the
        // request carries just the kind.
        EXPECT_EQ(each.operationMode(), OperationMode::releaseOrClick);
    }
    EXPECT_NE(saved[0].id(), saved[1].id());
}

TEST_F(TriggerSectionModelTest, CancelStoresNothingAndAFailedLibraryWriteIsReported) {
    make({Trigger(uuid(1), middleButton(), OperationMode::toggle)});
    model->requestLibrarySave(middleButton());
    model->cancelLibrarySave();
    EXPECT_FALSE(model->pendingLibrarySave());
    model->saveToLibrary(QStringLiteral("ignored")); // nothing is pending
    EXPECT_TRUE(f.storedLibrary().empty());
    EXPECT_EQ(f.libraryStore->saves, 0);

    f.libraryStore->failWrites = true;
    model->requestLibrarySave(middleButton());
    model->saveToLibrary(QStringLiteral("x"));
    // The request is dropped even though the write fails, so a retry has to start with a new
    // request.
    EXPECT_FALSE(model->pendingLibrarySave());
    EXPECT_TRUE(f.storedLibrary().empty());
    // The controller's own copy is checked beside the store: the entry must not linger in memory
    // after the failed write.
    EXPECT_TRUE(f.library.library().savedTriggers.empty());
    EXPECT_TRUE(f.library.lastWriteError().has_value());
}

TEST_F(TriggerSectionModelTest, AMenuThatIsGoneShowsNoTriggersAndTakesNoWrites) {
    make({Trigger(uuid(1), middleButton(), OperationMode::toggle)});
    // No menu has this id, while trigger 1 does exist in the fixture's menu. The edits below use
    // that trigger id to show that they do not reach into another menu.
    TriggerSectionModel gone(f.menus, f.library, uuid(77));
    EXPECT_TRUE(gone.triggers().empty());
    gone.recorded(ctrlShiftSpace());
    gone.setMode(uuid(1), OperationMode::click);
    gone.remove(uuid(1));
    f.settle();
    EXPECT_EQ(f.menuStore->count("updateMenu"), 0);
    EXPECT_EQ(f.stored().size(), 1u);
}
