/*
 * Checks the controller that sits between board edits and the store. It keeps a snapshot of the
 * boards and one global board, normally the first without an application; item edits are published
 * there first, then written, and a reload brings back what is stored. A scripted store records
 * calls and can refuse reads or writes, report itself held elsewhere, or hold writes until
 * released. setup must come before loadBoards, and saves and new boards are refused until a read
 * has worked. Store failures surface as a labelled message, not as an exception.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/BoardFixtures.hpp"
#include "Data/Stores/ScriptableBoardStore.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;
using test::boardItem;
using test::boardItems;
using test::makeBoard;

namespace {

class BoardsControllerTest : public ::testing::Test {
protected:
    // The signal is connected before a test loads, so the announcement made by the load itself is
    // recorded first.
    void SetUp() override {
        controller->setup(store);
        QObject::connect(controller.get(), &BoardsController::globalBoardAnnounced, controller.get(),
                         [this](const Board& board) { announced.push_back(board); });
    }

    void load(std::vector<MenuItem> defaults = {}) { awaitTask(controller->loadBoards(std::move(defaults))); }

    std::shared_ptr<test::ScriptableBoardStore> store = std::make_shared<test::ScriptableBoardStore>();
    // An empty preview gives a controller with a placeholder global board and no store until
    // setup.
    std::unique_ptr<BoardsController> controller = BoardsController::preview({});
    std::vector<Board> announced;
};

// Builds the write message for a label. Read failures have another wording, so the two can be told
// apart.
QString writeError(const char* label) {
    return QStringLiteral("保存に失敗しました（%1）").arg(QString::fromUtf8(label));
}

} // namespace

// An empty read makes the controller create the global board, write it and read again, which gives
// the calls all, add, all. The snapshot, the announcement and the record must then be the same
// board.
TEST_F(BoardsControllerTest, LoadingAnEmptyStoreWritesOneGlobalBoardWithTheDefaultItems) {
    const auto defaults = boardItems(3);
    load(defaults);
    ASSERT_EQ(store->stored.size(), 1u);
    const Board& written = store->stored.front();
    EXPECT_EQ(written.name, QStringLiteral("Global"));
    EXPECT_FALSE(written.appBundleID);
    EXPECT_FALSE(written.icon);
    EXPECT_FALSE(written.triggerHint);
    EXPECT_EQ(written.items, defaults);
    EXPECT_EQ(controller->globalBoard(), written);
    EXPECT_EQ(controller->boards(), store->stored);
    EXPECT_EQ(announced, std::vector{written});
    EXPECT_EQ(store->calls, (QStringList{QStringLiteral("all"), QStringLiteral("add"), QStringLiteral("all")}));
}

TEST_F(BoardsControllerTest, LoadingTakesTheFirstBoardWithoutApplicationInStoreOrder) {
    // The board at index 0 has an application and is passed over; index 1 wins over index 2, which
    // also has none. As a global board exists, the default items go unused.
    store->stored = {makeBoard(QStringLiteral("app"), QStringLiteral("org.example.App")), makeBoard(QStringLiteral("first")), makeBoard(QStringLiteral("second"))};
    load(boardItems(2));
    EXPECT_EQ(controller->globalBoard(), store->stored[1]);
    EXPECT_EQ(controller->boards(), store->stored);
    EXPECT_EQ(announced, std::vector{store->stored[1]});
    EXPECT_EQ(store->writes(), 0);
}

TEST_F(BoardsControllerTest, BoardsThatCannotBeReadAreNotTakenForNoBoards) {
    const Board stored = makeBoard(QStringLiteral("Stored global"), std::nullopt, 2);
    store->stored = {stored};
    // A failed read must not pass for an empty one: creating a global board here would leave two
    // in the store once reads work again.
    store->failReads = true;
    LogCapture log;
    load(boardItems(1));
    EXPECT_EQ(store->writes(), 0) << "no second global board";
    EXPECT_EQ(controller->lastWriteError(), QStringLiteral("読み込みに失敗しました（ボード読み込み）"));
    EXPECT_TRUE(log.contains(QStringLiteral("BoardStore read failed [ボード読み込み]: unreadable record"), QStringLiteral("app")));
    EXPECT_TRUE(announced.empty());
    EXPECT_NE(controller->globalBoard().id(), stored.id()) << "the placeholder stays";
    EXPECT_TRUE(controller->boards().empty());

    // Until the boards are read, nothing is written that could duplicate a stored board.
    awaitTask(controller->saveGlobalItems(boardItems(4)));
    // The store would accept writes now, yet the save is refused and reported under its own label,
    // because the controller has not seen which boards are stored.
    EXPECT_EQ(controller->lastWriteError(), writeError("項目保存"));
    awaitTask(controller->addAppBoard(QStringLiteral("org.example.App"), QStringLiteral("App"), std::nullopt));
    EXPECT_EQ(controller->lastWriteError(), writeError("アプリ別ボード作成"));
    EXPECT_EQ(store->stored, std::vector{stored});

    // The next read that works shows the stored boards and their global board.
    store->failReads = false;
    // No board has this id, but the removal still counts as a write and ends in a reload, which
    // now succeeds and replaces the placeholder.
    awaitTask(controller->removeBoard(QUuid::createUuid()));
    EXPECT_EQ(controller->globalBoard(), stored);
    EXPECT_EQ(controller->boards(), std::vector{stored});
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), stored);
    EXPECT_EQ(controller->lastWriteError(), std::nullopt);
    EXPECT_EQ(store->stored.size(), 1u);
}

TEST_F(BoardsControllerTest, AStoreFoundEmptyAfterAFailedReadGetsItsGlobalBoardWithTheDefaultItems) {
    store->failReads = true;
    const auto defaults = boardItems(2);
    load(defaults);
    store->failReads = false;
    // No default items are passed here: the controller must have kept those from the failed load
    // for the first read that finds the store empty.
    awaitTask(controller->removeBoard(QUuid::createUuid()));
    ASSERT_EQ(store->stored.size(), 1u);
    EXPECT_EQ(store->stored.front().items, defaults);
    EXPECT_EQ(controller->globalBoard(), store->stored.front());
}

namespace {

// Each edit of a loaded store of the global board and "App", with the label of its write.
struct EditCase {
    const char* name;
    // The label is the text between the brackets of the message and of the log line.
    const char* label;
    std::function<QCoro::Task<>(BoardsController&, const Board& app)> run;
};

std::vector<EditCase> boardEdits() {
    return {
        {"rename", "ボード名変更", [](BoardsController& c, const Board& app) { return c.renameBoard(app.id(), QStringLiteral("x")); }},
        {"rename the global board", "ボード名変更",
         [](BoardsController& c, const Board&) { return c.renameBoard(c.globalBoard().id(), QStringLiteral("x")); }},
        {"remove", "ボード削除", [](BoardsController& c, const Board& app) { return c.removeBoard(app.id()); }},
        {"app items", "項目保存", [](BoardsController& c, const Board& app) { return c.addItem(boardItem(0), app); }},
        {"global items", "項目保存", [](BoardsController& c, const Board&) { return c.addItem(boardItem(0)); }},
        {"add an app board", "アプリ別ボード作成",
         [](BoardsController& c, const Board&) -> QCoro::Task<> {
             // addAppBoard yields a board while run must yield nothing, so a small coroutine
             // awaits it and drops the result.
             auto add = c.addAppBoard(QStringLiteral("new.app"), QStringLiteral("New"), std::nullopt);
             co_await add;
         }},
    };
}

// A controller that has loaded a fake store holding the global board and `app`.
struct LoadedBoards {
    std::shared_ptr<test::ScriptableBoardStore> fake = std::make_shared<test::ScriptableBoardStore>();
    Board app = makeBoard(QStringLiteral("App"), QStringLiteral("org.example.App"));
    std::unique_ptr<BoardsController> ctl = BoardsController::preview({});

    // Each case gets its own store and controller, so an error or edit from one round cannot reach
    // the next. The load runs with reads and writes working; failures are switched on afterwards.
    LoadedBoards() {
        fake->stored = {makeBoard(QStringLiteral("Global")), app};
        ctl->setup(fake);
        awaitTask(ctl->loadBoards({}));
    }
};

} // namespace

TEST_F(BoardsControllerTest, FailedWritesCarryTheirLabelAndTheNextSuccessfulWriteClearsIt) {
    for (const EditCase& c : boardEdits()) {
        SCOPED_TRACE(c.name);
        LoadedBoards loaded;
        auto& fake = loaded.fake;
        auto& ctl = loaded.ctl;
        const Board& app = loaded.app;
        // Two changes are expected: the failure sets the message and the later success clears it.
        // Counting starts after the load.
        int errorSignals = 0;
        QObject::connect(ctl.get(), &BoardsController::lastWriteErrorChanged, [&] { ++errorSignals; });
        fake->failWrites = true;
        LogCapture log;
        awaitTask(c.run(*ctl, app));
        EXPECT_EQ(ctl->lastWriteError(), writeError(c.label));
        EXPECT_TRUE(log.contains(QStringLiteral("BoardStore write failed [%1]: disk full").arg(QString::fromUtf8(c.label)),
                                 QStringLiteral("app")));
        EXPECT_EQ(fake->calls.back(), QStringLiteral("all")) << "the operation still reloads";
        fake->failWrites = false;
        awaitTask(ctl->removeBoard(QUuid::createUuid())); // removing nothing is a successful write
        EXPECT_EQ(ctl->lastWriteError(), std::nullopt);
        EXPECT_EQ(errorSignals, 2);
    }
}

// A write refused because another program holds the store is made again while the quit lets the
// edits settle and time for another attempt is left; one given up is kept by its label and board for
// the quit's line, at the quit or before it.
TEST_F(BoardsControllerTest, AWriteRefusedByAHeldStoreIsMadeAgainWhileTheQuitAllows) {
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> settleFor; // absent: not quitting
        int refusals;
        bool stored;
    };
    // With 10 s left, two refusals are followed by a third, successful attempt. With 400 ms left,
    // or when not quitting, the first refusal is final.
    for (const Case& c : {Case{"running: given up at once", std::nullopt, 1, false},
                          Case{"quitting: made again until it goes through", std::chrono::seconds(10), 2, true},
                          Case{"quitting, no time left for another attempt: given up", std::chrono::milliseconds(400), 1, false}}) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<test::ScriptableBoardStore>();
        const Board app = makeBoard(QStringLiteral("App"), QStringLiteral("org.example.App"));
        fake->stored = {makeBoard(QStringLiteral("Global")), app};
        auto ctl = BoardsController::preview({});
        ctl->setup(fake);
        awaitTask(ctl->loadBoards({}));
        if (c.settleFor) {
            // The deadline starts here, after the load, so loading does not use up any of it.
            ctl->settleWritesUntil(QDeadlineTimer(*c.settleFor));
        }
        fake->heldElsewhereWrites = c.refusals;
        awaitTask(ctl->addItem(boardItem(0), app));
        // A stored write counts its refusals plus the one that passes: 2 + 1 = 3 updates.
        EXPECT_EQ(fake->calls.count(QStringLiteral("update")), c.stored ? c.refusals + 1 : 1);
        EXPECT_EQ(fake->stored.back().items.size(), c.stored ? 1u : 0u);
        EXPECT_EQ(ctl->lastWriteError().has_value(), !c.stored);
        // The entry gives the label and the board's name, so the line at the quit tells which edit
        // was lost.
        const QStringList failed = !c.stored ? QStringList{QStringLiteral("boards [項目保存] (board \"App\")")}
                                                            : QStringList{};
        EXPECT_EQ(ctl->failedWrites(), failed);
    }
}

TEST_F(BoardsControllerTest, AFailedGlobalBoardWriteIsCreatedInMemoryAndAnnounced) {
    // The read works and finds nothing, but writing the new board fails. The board must still be
    // usable in memory, with its one default item, and be announced once.
    store->failWrites = true;
    load(boardItems(1));
    EXPECT_TRUE(store->stored.empty());
    EXPECT_EQ(controller->lastWriteError(), writeError("初期ボード作成"));
    EXPECT_EQ(controller->globalBoard().items.size(), 1u);
    EXPECT_EQ(announced, std::vector{controller->globalBoard()});
}

TEST_F(BoardsControllerTest, AFailedGlobalSaveAnnouncesTheUnsavedBoardThenTheStoredOne) {
    store->stored = {makeBoard(QStringLiteral("Global"), std::nullopt, 1)};
    load();
    store->failWrites = true;
    const auto unsaved = boardItems(3);
    awaitTask(controller->saveGlobalItems(unsaved));
    // The load announces first, the save then announces the three unsaved items, and the reload
    // after the failure puts back the stored board with one item.
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[1].items, unsaved);
    EXPECT_EQ(announced[2], store->stored.front());
    EXPECT_EQ(controller->globalBoard(), store->stored.front());
}

TEST_F(BoardsControllerTest, ItemOperations) {
    // Eleven items leave room for one more, as a board holds at most twelve.
    Board global = makeBoard(QStringLiteral("Global"), std::nullopt, 11);
    store->stored = {global};
    load();
    const MenuItem twelfth = boardItem(40, QStringLiteral("unchecked order"));
    awaitTask(controller->addItem(twelfth));
    ASSERT_EQ(controller->globalBoard().items.size(), 12u);
    EXPECT_EQ(controller->globalBoard().items.back(), twelfth);
    // Later counts are measured from here: the update adds one write and each of the two removals
    // one, giving writes + 3.
    const int writes = store->writes();
    awaitTask(controller->addItem(boardItem(1)));
    EXPECT_EQ(store->writes(), writes) << "a full board takes no thirteenth item";

    MenuItem changed = controller->globalBoard().items[3];
    changed.title = QStringLiteral("changed");
    awaitTask(controller->updateItem(changed));
    EXPECT_EQ(controller->globalBoard().items[3], changed);
    // A fresh item has a fresh id, so it matches nothing on the board although its order 0 is
    // taken.
    awaitTask(controller->updateItem(boardItem(0)));
    EXPECT_EQ(store->writes(), writes + 1) << "no item with that id: nothing written";

    awaitTask(controller->removeItem(changed.id()));
    EXPECT_EQ(controller->globalBoard().items.size(), 11u);
    awaitTask(controller->removeItem(QUuid::createUuid()));
    EXPECT_EQ(store->writes(), writes + 3) << "removing an absent item still saves";
    EXPECT_EQ(store->stored.front(), controller->globalBoard());
}

TEST_F(BoardsControllerTest, SavingAnotherBoardLeavesTheGlobalBoardUnlessTheStoreHoldsANewerOne) {
    const Board app = makeBoard(QStringLiteral("App"), QStringLiteral("org.example.App"));
    store->stored = {makeBoard(QStringLiteral("Global")), app};
    load();
    // The load has announced the global board; clearing leaves only what the saves cause.
    announced.clear();
    awaitTask(controller->saveItems(boardItems(2), app));
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(controller->board(QStringLiteral("org.example.App"))->items.size(), 2u);

    // A failed save reads back what is stored, and a newer stored global board is taken.
    store->stored[0].name = QStringLiteral("Renamed elsewhere");
    // The write of one item fails, so the reload brings back the app's two stored items together
    // with the global board changed directly in the store.
    store->failWrites = true;
    awaitTask(controller->saveItems(boardItems(1), app));
    EXPECT_EQ(controller->globalBoard().name, QStringLiteral("Renamed elsewhere"));
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(controller->board(QStringLiteral("org.example.App"))->items.size(), 2u) << "the stored items";
}

TEST_F(BoardsControllerTest, BoardsAreAddedRenamedAndRemovedButTheGlobalBoardStays) {
    const Board app = makeBoard(QStringLiteral("App"), QStringLiteral("org.example.App"));
    store->stored = {makeBoard(QStringLiteral("Global")), app};
    load();
    // The application already has a board, so that one comes back, its name unchanged, and nothing
    // is written.
    EXPECT_EQ(awaitTask(controller->addAppBoard(QStringLiteral("org.example.App"), QStringLiteral("Other"), std::nullopt)), app);
    EXPECT_EQ(store->writes(), 0);
    // Application ids are compared with case, so this counts as a new application.
    const auto added = awaitTask(controller->addAppBoard(QStringLiteral("ORG.example.App"), QStringLiteral("Upper"),
                                                         LurelIcon::emoji(QStringLiteral("🙂"))));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->appBundleID, QStringLiteral("ORG.example.App"));
    EXPECT_EQ(controller->boards().size(), 3u);

    const QStringList before = store->calls;
    awaitTask(controller->removeBoard(controller->globalBoard().id()));
    EXPECT_EQ(store->calls, before) << "no write and no reload";

    awaitTask(controller->renameBoard(controller->globalBoard().id(), QString()));
    EXPECT_EQ(controller->globalBoard().name, QString());
    EXPECT_EQ(announced.back().name, QString());
    // The unknown id changes nothing; removing the app board then takes the list from three to
    // two.
    awaitTask(controller->renameBoard(QUuid::createUuid(), QStringLiteral("nobody")));
    awaitTask(controller->removeBoard(app.id()));
    EXPECT_FALSE(controller->board(QStringLiteral("org.example.App")));
    EXPECT_EQ(controller->boards().size(), 2u);
}

// Without a store, loads and edits end quietly: no announcement, no board from addAppBoard, and
// the placeholder keeps its id.
TEST(BoardsController, DoesNothingBeforeSetup) {
    auto controller = BoardsController::preview({});
    int calls = 0;
    QObject::connect(controller.get(), &BoardsController::globalBoardAnnounced, controller.get(),
                     [&](const Board&) { ++calls; });
    const QUuid placeholder = controller->globalBoard().id();
    awaitTask(controller->loadBoards(boardItems(1)));
    awaitTask(controller->saveGlobalItems(boardItems(1)));
    EXPECT_EQ(awaitTask(controller->addAppBoard(QStringLiteral("a"), QStringLiteral("a"), std::nullopt)), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(controller->globalBoard().id(), placeholder);
    EXPECT_EQ(controller->globalBoard().name, QStringLiteral("Global"));
    EXPECT_FALSE(controller->board(QStringLiteral("a")));
}

TEST(BoardsController, PreviewTakesTheFirstBoardWithoutApplication) {
    const Board app = makeBoard(QStringLiteral("App"), QStringLiteral("a"));
    const Board global = makeBoard(QStringLiteral("G"));
    EXPECT_EQ(BoardsController::preview({app, global})->globalBoard(), global);
    // With no board free of an application, the first one given serves instead.
    EXPECT_EQ(BoardsController::preview({app})->globalBoard(), app);
    EXPECT_EQ(BoardsController::preview({app, global})->boards().size(), 2u);
}

TEST(BoardsController, OverlappingSavesOnTheRealStoreEachEndWithTheirOwnReload) {
    auto store = BoardStore::inMemory();
    auto controller = BoardsController::preview({});
    controller->setup(store);
    awaitTask(controller->loadBoards(boardItems(1)));
    const auto app = awaitTask(controller->addAppBoard(QStringLiteral("org.example.App"), QStringLiteral("App"), std::nullopt));
    ASSERT_TRUE(app);

    // Both start before either is awaited.
    auto first = controller->saveGlobalItems(boardItems(5));
    // Started before the save is awaited, this rename must not bring back the old global items,
    // and the save's reload must not bring back the old name.
    auto second = controller->renameBoard(app->id(), QStringLiteral("Renamed"));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    const auto stored = awaitTask(store->allBoards());
    EXPECT_EQ(controller->boards(), stored);
    EXPECT_EQ(controller->globalBoard().items.size(), 5u);
    EXPECT_EQ(controller->board(QStringLiteral("org.example.App"))->name, QStringLiteral("Renamed"));
    EXPECT_EQ(controller->lastWriteError(), std::nullopt);
}

// Overlapping item edits of one board, with writes that end only when the test says so.
TEST_F(BoardsControllerTest, OverlappingItemEditsOfOneBoardAllCount) {
    store->stored = {makeBoard(QStringLiteral("Global"))};
    load();
    const auto items = boardItems(3);
    const Board seen = controller->globalBoard(); // both callers hold the same, soon old, copy
    // From here each write stops inside the store until release is called with its index.
    store->holdWrites = true;
    auto first = controller->addItem(items[0], seen);
    auto second = controller->addItem(items[1], seen);
    // Without a board argument the edit applies to the global board, the same one the first two
    // name.
    auto third = controller->addItem(items[2]);
    // One held write with three edits started shows that the other two wait their turn.
    ASSERT_TRUE(test::spinUntil([&] { return store->heldWrites() == 1; }));
    EXPECT_EQ(controller->globalBoard().items, std::vector{items[0]}) << "published before the write ends";
    EXPECT_EQ(controller->boards().front().items, std::vector{items[0]});
    // heldWrites counts the released ones too, so after release(0) the second edit's write brings
    // it to 2. The edits are written in the order they were started.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(test::spinUntil([&] { return store->heldWrites() == i + 1; }));
        store->release(i);
    }
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    // Each edit must build on the newest items, not on the caller's old copy; otherwise the last
    // write would leave fewer than three.
    EXPECT_EQ(store->stored.front().items, items);
    EXPECT_EQ(controller->globalBoard().items, items);
    EXPECT_EQ(announced.back().items, items);
}

// The global board is decided in the edit's turn: a load that replaces it while an earlier save is
// still writing is not undone by that save.
TEST_F(BoardsControllerTest, ASaveDoesNotUndoAGlobalBoardReplacedWhileItWrote) {
    store->stored = {makeBoard(QStringLiteral("Global"))};
    load();
    const Board old = controller->globalBoard();
    store->holdWrites = true;
    // The save is stopped inside its write, so the change below happens while it is under way.
    auto saving = controller->saveItems(boardItems(1), old);
    ASSERT_TRUE(test::spinUntil([&] { return store->heldWrites() == 1; }));
    // Meanwhile the stored global board is replaced by another one.
    const Board replacement = makeBoard(QStringLiteral("Another global"));
    store->stored = {replacement};
    // The load is started behind the unfinished save and must wait for it, so its view of the
    // store is the later one.
    auto loading = controller->loadBoards({});
    store->release(0);
    awaitTask(std::move(saving));
    awaitTask(std::move(loading));
    const auto stored = std::find_if(store->stored.begin(), store->stored.end(),
                                     [&](const Board& b) { return b.id() == replacement.id(); });
    ASSERT_NE(stored, store->stored.end());
    // The expected board is whatever stands first in the store after both have ended, not the copy
    // the save began with.
    EXPECT_EQ(controller->globalBoard().id(), store->stored.front().id()) << "the load ran after the save";
    EXPECT_EQ(controller->globalBoard(), store->stored.front());
}

TEST_F(BoardsControllerTest, AReadFailureMessageStaysUntilAReadSucceeds) {
    store->failReads = true;
    load();
    const QString readFailure = QStringLiteral("読み込みに失敗しました（ボード読み込み）");
    EXPECT_EQ(controller->lastWriteError(), readFailure);
    // The board is put in the store directly while reads still fail, so the controller does not
    // know it.
    store->stored = {makeBoard(QStringLiteral("app"), QStringLiteral("org.example.App"))};
    awaitTask(controller->renameBoard(store->stored.front().id(), QStringLiteral("x"))); // not in the snapshot: nothing
    awaitTask(controller->removeBoard(QUuid::createUuid()));                              // a successful write
    EXPECT_EQ(controller->lastWriteError(), readFailure) << "a write does not hide the failed read";
    store->failReads = false;
    load();
    EXPECT_EQ(controller->lastWriteError(), std::nullopt) << "cleared once the boards were read";
}

// A failed edit whose store cannot be read back either is taken back: the store holds what it held
// before the edit.
TEST_F(BoardsControllerTest, AFailedEditThatCannotBeReadBackIsTakenBack) {
    for (const EditCase& c : boardEdits()) {
        SCOPED_TRACE(c.name);
        LoadedBoards loaded;
        BoardsController& ctl = *loaded.ctl;
        // Copies are taken now, as the edit changes the controller's boards before its write
        // fails.
        const std::vector<Board> boards = ctl.boards();
        const Board global = ctl.globalBoard();
        std::vector<Board> heard;
        QObject::connect(&ctl, &BoardsController::globalBoardAnnounced, [&](const Board& b) { heard.push_back(b); });
        loaded.fake->failWrites = true;
        // Both are refused, so the usual reload cannot undo the edit and the controller has to
        // restore its earlier boards itself.
        loaded.fake->failReads = true;
        awaitTask(c.run(ctl, loaded.app));
        EXPECT_EQ(ctl.boards(), boards);
        EXPECT_EQ(ctl.globalBoard(), global);
        // Edits of the app board may announce nothing; when something was announced, listeners
        // must have ended on the old global board.
        if (!heard.empty()) {
            EXPECT_EQ(heard.back(), global) << "the taken-back global board is announced";
        }
        EXPECT_TRUE(ctl.lastWriteError().has_value());
    }
}
