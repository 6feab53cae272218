/*
 * Holds the published boards and the global board, and keeps them in step with a board store. An
 * edit waits for its turn in m_section, starts from the latest published board, publishes the
 * result at once and only then writes it; a failed write reloads from the store or, if that fails
 * too, restores what was published before. When the first read fails, loading stays pending:
 * writes that could create a duplicate board are refused, and the reload after an edit's write,
 * whether it worked or failed, tries to finish the loading.
 */
#include "Data/Stores/BoardsController.hpp"

#include "Utilities/Localization.hpp"
#include "Utilities/RootInstance.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Data/Database/BoardModel.hpp"
#include "Data/Database/DatabaseConnection.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Data/Models/BoardResolver.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/NameOrderedList.hpp"
#include "Data/Stores/StoreWriteRunner.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace tessarune {

namespace {

const QString labelCreateGlobal = L("初期ボード作成");
const QString labelSaveItems = L("項目保存");
const QString labelAddAppBoard = L("アプリ別ボード作成");
const QString labelRemoveBoard = L("ボード削除");
const QString labelRenameBoard = L("ボード名変更");
const QString labelReadBoards = L("ボード読み込み");

// A board without a bundle identifier is what the code here treats as global. The id is new on
// each call, so two calls give two distinct boards, even with equal items.
Board newGlobalBoard(std::vector<MenuItem> items = {}) {
    return Board(QUuid::createUuid(), QStringLiteral("Global"), std::nullopt, std::nullopt, std::move(items), std::nullopt);
}

// The pointer must not be null, since rethrowing a null exception_ptr is undefined. Both callers
// check for a failure first.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Stands in for a write that must wait until the stored boards have been read.
QCoro::Task<> refusedWrite() {
    throw std::runtime_error("the stored boards could not be read, so this is not written yet");
    // Never reached, but it makes the function a coroutine: the exception is held in the task and
    // surfaces when it is awaited, so a refusal takes the same path as a write that failed in the
    // store.
    co_return;
}

} // namespace

// Tasks are made before they are awaited, never inside the co_await expression: g++ 12 destroys the
// temporaries of such an expression twice. After each await the controller may be gone (QPointer).

BoardsController::BoardsController()
    : m_globalBoard(newGlobalBoard()) {}

BoardsController& BoardsController::shared() {
    // The one the application root made.
    return RootInstance<BoardsController>::get("BoardsController");
}

// Fills the fields directly, so no change signals are sent, and sets no store. Without a global
// board the first one takes that role; an empty list keeps the fresh board made by the
// constructor.
std::unique_ptr<BoardsController> BoardsController::preview(const std::vector<Board>& boards) {
    std::unique_ptr<BoardsController> controller(new BoardsController());
    const auto global = std::find_if(boards.begin(), boards.end(), [](const Board& b) { return !b.appBundleID; });
    if (global != boards.end()) {
        controller->m_globalBoard = *global;
    } else if (!boards.empty()) {
        controller->m_globalBoard = boards.front();
    }
    controller->m_boards = boards;
    controller->m_setupCheck.markPreview();
    return controller;
}

std::shared_ptr<const DatabaseContainer> BoardsController::makeLiveContainer() {
    const QString path = LurelStoreLocation::url(QStringLiteral("boards.store"));
    return DatabaseContainer::open(BoardModel::schema(), DatabaseConfiguration::file(path));
}

void BoardsController::setup(std::shared_ptr<BoardStoring> store) {
    m_store = std::move(store);
}

void BoardsController::setGlobalBoard(const Board& board) {
    // An equal board is not announced as a change, so a reload that brings nothing new stays
    // silent for listeners.
    if (m_globalBoard == board) {
        return;
    }
    m_globalBoard = board;
    emit globalBoardChanged();
}

void BoardsController::setBoards(std::vector<Board> boards) {
    if (m_boards == boards) {
        return;
    }
    m_boards = std::move(boards);
    emit boardsChanged();
}

void BoardsController::setLastWriteError(std::optional<QString> text) {
    if (m_lastWriteError == text) {
        return;
    }
    m_lastWriteError = std::move(text);
    emit lastWriteErrorChanged();
}

void BoardsController::announceGlobalBoard() {
    const Board board = m_globalBoard; // a listener may change the controller
    emit globalBoardAnnounced(board);
}

// For writes that have nothing published to take back: a failure is reported and logged, but no
// reload or restore follows.
QCoro::Task<> BoardsController::runWrite(QString label, QString board, Write write) {
    auto writing = writeOrRestore(std::move(label), std::move(board), std::move(write), std::nullopt);
    co_await writing;
}

// Runs one write and settles its outcome, returning whether it was stored. `before` is the state
// published ahead of the edit; callers take it while holding the section's turn, so no other edit
// can slip in between it and a restore.
QCoro::Task<bool> BoardsController::writeOrRestore(QString label, QString board, Write write, std::optional<Published> before) {
    QPointer<BoardsController> self(this);
    // A copy of the shared pointer keeps the store alive for the write even if the controller is
    // destroyed meanwhile.
    const auto store = m_store;
    auto writing = runStoreWrite(m_settling,
                                 {QStringLiteral("BoardStore"), label, std::chrono::milliseconds(DatabaseConnection::busyTimeoutMs),
                                  SettlingWrites::pause},
                                 [store, write = std::move(write)](std::chrono::milliseconds wait) {
                                     if (store) {
                                         store->setWriteBusyWait(wait);
                                     }
                                     return write();
                                 });
    const StoreWriteOutcome outcome = co_await writing;
    const std::exception_ptr failure = outcome.error;
    // Only locals of the coroutine may be used once the controller is gone, hence the result
    // without any bookkeeping.
    if (!self) {
        co_return !failure;
    }
    if (!failure) {
        m_settling.stored();
        // A read failure's message stays until a read succeeds; while the boards are unread, each
        // write that works tries the read again.
        setLastWriteError(m_loadPending ? m_readFailure : std::nullopt);
        if (m_loadPending && before) {
            auto reload = reloadBoardsSnapshot();
            co_await reload;
        }
        co_return true;
    }
    // Set before the reload on purpose: if that reload completes a pending load, adoptLoadedBoards
    // clears only the read failure's text, so this message remains.
    setLastWriteError(L("保存に失敗しました（%1）").arg(label));
    AppLog::app().error(QStringLiteral("BoardStore write failed [%1]: %2").arg(label, describe(failure)));
    m_settling.failed(QStringLiteral("boards [%1] (board \"%2\")").arg(label, board));
    if (before) {
        // What was published is not stored: show what is.
        auto reload = reloadBoardsSnapshot();
        const bool read = co_await reload;
        if (self && !read) {
            // The store cannot say what it holds: it holds what it held before this edit.
            const bool globalChanged = !(m_globalBoard == before->global);
            setBoards(std::move(before->boards));
            setGlobalBoard(before->global);
            if (globalChanged) {
                announceGlobalBoard();
            }
        } else if (self) {
            // The reload replaced only the list. The global board is a separate copy that still
            // shows the failed edit until it is matched again.
            syncGlobalFromSnapshot();
        }
    }
    co_return false;
}

// Returns whether the store could be read, which is also true when the controller went away during
// the read. False means the published list was not replaced.
QCoro::Task<bool> BoardsController::reloadBoardsSnapshot() {
    const auto store = m_store;
    if (!store) {
        co_return false;
    }
    QPointer<BoardsController> self(this);
    std::vector<Board> list;
    try {
        auto read = store->allBoards();
        list = co_await read;
    } catch (...) {
        co_return false; // the snapshot stays as it was
    }
    if (!self) {
        co_return true;
    }
    // The first read that works after a failed load must also settle the global board, not just
    // the list. adoptLoadedBoards clears m_loadPending before it calls back here, so the second
    // pass takes the plain branch and the recursion ends.
    if (m_loadPending) {
        auto adopt = adoptLoadedBoards(std::move(list), std::move(m_pendingDefaultItems));
        co_await adopt;
        co_return true;
    }
    setBoards(std::move(list));
    co_return true;
}

void BoardsController::syncGlobalFromSnapshot() {
    // The same id wins; only when it is gone does another board without an application take over.
    // If neither exists, the current global board stays.
    auto candidate = std::find_if(m_boards.begin(), m_boards.end(),
                                  [&](const Board& b) { return b.id() == m_globalBoard.id(); });
    if (candidate == m_boards.end()) {
        candidate = std::find_if(m_boards.begin(), m_boards.end(), [](const Board& b) { return !b.appBundleID; });
    }
    if (candidate == m_boards.end() || *candidate == m_globalBoard) {
        return;
    }
    setGlobalBoard(*candidate);
    announceGlobalBoard();
}

QCoro::Task<> BoardsController::loadBoards(std::vector<MenuItem> defaultItems) {
    if (!ready("loadBoards")) {
        co_return;
    }
    QPointer<BoardsController> self(this);
    auto entering = m_section.enter();
    // The turn is held until the coroutine ends, so edits requested during loading wait and then
    // work on the loaded boards.
    const SerialSection::Turn turn = co_await entering;
    if (!self) {
        co_return;
    }
    const auto store = m_store;
    std::vector<Board> list;
    std::exception_ptr failure;
    try {
        auto read = store->allBoards();
        list = co_await read;
    } catch (...) {
        // Kept for later so that the check for a vanished controller comes before any member is
        // touched.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // Unreadable is not empty: making another global board here would hide the stored one.
        m_loadPending = true;
        // Remembered because a later read may succeed and find no global board, which is then
        // created with these items.
        m_pendingDefaultItems = std::move(defaultItems);
        m_readFailure = L("読み込みに失敗しました（%1）").arg(labelReadBoards);
        setLastWriteError(m_readFailure);
        AppLog::app().error(QStringLiteral("BoardStore read failed [%1]: %2").arg(labelReadBoards, describe(failure)));
        co_return;
    }
    auto adopt = adoptLoadedBoards(std::move(list), std::move(defaultItems));
    co_await adopt;
}

// Takes over a list that was read from the store and makes sure a global board exists. It expects
// the caller to hold the turn already and does not enter the section itself.
QCoro::Task<> BoardsController::adoptLoadedBoards(std::vector<Board> list, std::vector<MenuItem> defaultItems) {
    const bool wasPending = m_loadPending;
    m_loadPending = false;
    m_pendingDefaultItems.clear();
    // Clears the message only if it is still the one from the failed read; a save error reported
    // since then stays visible.
    if (wasPending && m_lastWriteError == m_readFailure) {
        setLastWriteError(std::nullopt); // the boards are read now
    }
    m_readFailure.reset();
    const auto global = std::find_if(list.begin(), list.end(), [](const Board& b) { return !b.appBundleID; });
    if (global != list.end()) {
        // Copied because the iterator points into the list that is moved below. The global board
        // is set first, so a listener to boardsChanged already finds the matching one.
        const Board found = *global;
        setGlobalBoard(found);
        setBoards(std::move(list));
        announceGlobalBoard();
        co_return;
    }
    const auto store = m_store;
    if (!store) {
        co_return;
    }
    QPointer<BoardsController> self(this);
    const Board created = newGlobalBoard(std::move(defaultItems));
    auto write = runWrite(labelCreateGlobal, created.name, [store, created] { return store->addBoard(created); });
    co_await write;
    if (!self) {
        co_return;
    }
    // Done even when the write failed, so there is a board to work with. A later save can still
    // store it, because BoardStore::updateBoard inserts a board whose id is missing.
    setGlobalBoard(created);
    auto reload = reloadBoardsSnapshot();
    co_await reload;
    if (!self) {
        co_return;
    }
    announceGlobalBoard();
}

// The list comes before the separate global copy. The fallback matters when the global board is
// not in the list, as before the stored boards have been read.
std::optional<Board> BoardsController::latest(const QUuid& id) const {
    const auto found = std::find_if(m_boards.begin(), m_boards.end(), [&](const Board& b) { return b.id() == id; });
    if (found != m_boards.end()) {
        return *found;
    }
    if (id == m_globalBoard.id()) {
        return m_globalBoard;
    }
    return std::nullopt;
}

void BoardsController::publishBoard(const Board& board) {
    std::vector<Board> boards = m_boards;
    // Works on a copy and signals only when upsertInNameOrder returns true.
    if (upsertInNameOrder(boards, board)) {
        m_boards = std::move(boards);
        emit boardsChanged();
    }
}

// Shared path of the item edits. `change` alters the items in place and returns false to cancel,
// in which case nothing is published or written.
QCoro::Task<> BoardsController::editItems(const char* operation, Board board, ItemsChange change) {
    if (!ready(operation)) {
        co_return;
    }
    auto entering = m_section.enterFor(this);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn) {
        co_return;
    }
    // The board as the edits before this one left it; its other fields are not taken from the caller's
    // copy, which may be older.
    Board updated = latest(board.id()).value_or(std::move(board));
    if (!change(updated.items)) {
        co_return;
    }
    // Decided in the turn: no other change of the global board can come between this and the write.
    const bool isGlobal = updated.id() == m_globalBoard.id();
    // Must be taken before publishBoard, or a failed write would restore the very edit it should
    // undo.
    Published before = published();
    publishBoard(updated);
    if (isGlobal) {
        setGlobalBoard(updated);
        announceGlobalBoard();
    }
    const auto store = m_store;
    // While the boards are unread, the global board may be the one the constructor made. Storing
    // it could put a second global board beside the stored one. The refusal counts as a failed
    // write, which triggers another attempt to read.
    const bool refused = m_loadPending && isGlobal;
    auto write = writeOrRestore(labelSaveItems, updated.name,
                                [store, updated, refused] { return refused ? refusedWrite() : store->updateBoard(updated); },
                                std::move(before));
    co_await write;
}

QCoro::Task<> BoardsController::saveItems(std::vector<MenuItem> items, Board board) {
    auto editing = editItems("saveItems", std::move(board), [items = std::move(items)](std::vector<MenuItem>& current) {
        current = items;
        return true;
    });
    co_await editing;
}

QCoro::Task<> BoardsController::addItem(MenuItem item, Board board) {
    auto editing = editItems("addItem", std::move(board), [item = std::move(item)](std::vector<MenuItem>& items) {
        // A board at the limit stays as it is: the item is dropped without a write or an error
        // message.
        if (items.size() >= size_t(maxItemsPerBoard)) {
            return false;
        }
        items.push_back(item);
        return true;
    });
    co_await editing;
}

QCoro::Task<> BoardsController::updateItem(MenuItem item, Board board) {
    auto editing = editItems("updateItem", std::move(board), [item = std::move(item)](std::vector<MenuItem>& items) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.id() == item.id(); });
        // An earlier edit in the queue may have removed the item, and the update must not bring it
        // back.
        if (it == items.end()) {
            return false;
        }
        *it = item;
        return true;
    });
    co_await editing;
}

QCoro::Task<> BoardsController::removeItem(QUuid itemID, Board board) {
    auto editing = editItems("removeItem", std::move(board), [itemID](std::vector<MenuItem>& items) {
        std::erase_if(items, [&](const MenuItem& i) { return i.id() == itemID; });
        return true; // saved also when no item had that id
    });
    co_await editing;
}

QCoro::Task<> BoardsController::saveGlobalItems(std::vector<MenuItem> items) {
    // The copy fixes which board is meant at the time of the call. Once the turn comes, editItems
    // looks up the current contents by id, so edits made while waiting are kept.
    auto save = saveItems(std::move(items), m_globalBoard);
    co_await save;
}

QCoro::Task<> BoardsController::addItem(MenuItem item) {
    auto add = addItem(std::move(item), m_globalBoard);
    co_await add;
}

QCoro::Task<> BoardsController::updateItem(MenuItem item) {
    auto update = updateItem(std::move(item), m_globalBoard);
    co_await update;
}

QCoro::Task<> BoardsController::removeItem(QUuid itemID) {
    auto remove = removeItem(itemID, m_globalBoard);
    co_await remove;
}

std::optional<Board> BoardsController::board(const std::optional<QString>& bundleID) const {
    // Answered from the published list without reading the store or waiting for a turn, so it
    // includes edits that are still being written.
    return BoardResolver::board(bundleID, m_boards);
}

QCoro::Task<std::optional<Board>> BoardsController::addAppBoard(QString bundleID, QString name,
                                                                std::optional<LurelIcon> icon) {
    if (!ready("addAppBoard")) {
        co_return std::nullopt;
    }
    auto entering = m_section.enterFor(this);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn) {
        co_return std::nullopt;
    }
    // Searched inside the turn, so of two quick requests for one application the second finds the
    // first one's board, provided that was stored. nfcEquals matches identifiers that differ only
    // in Unicode composition.
    const auto existing = std::find_if(m_boards.begin(), m_boards.end(), [&](const Board& b) {
        return b.appBundleID && nfcEquals(*b.appBundleID, bundleID);
    });
    if (existing != m_boards.end()) {
        const Board found = *existing;
        co_return found;
    }
    const Board created(QUuid::createUuid(), std::move(name), std::move(bundleID), std::move(icon), {}, std::nullopt);
    // Without the stored boards it is unknown whether the application already has one.
    const bool refused = m_loadPending;
    // Stays empty for a refused write: nothing was published, so there is nothing to take back.
    std::optional<Published> before;
    if (!refused) {
        before = published();
        publishBoard(created);
    }
    const auto store = m_store;
    auto write = writeOrRestore(labelAddAppBoard, created.name,
                                [store, created, refused] { return refused ? refusedWrite() : store->addBoard(created); },
                                std::move(before));
    co_await write;
    // Returned whatever the outcome of the write; a failure shows in lastWriteError and in the
    // published list.
    co_return created;
}

QCoro::Task<> BoardsController::removeBoard(QUuid id) {
    if (!ready("removeBoard")) {
        co_return;
    }
    auto entering = m_section.enterFor(this);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    // The global board cannot be removed. It is compared after the wait, because an earlier turn
    // may have changed which board that is.
    if (!turn || id == m_globalBoard.id()) {
        co_return;
    }
    Published before = published();
    std::vector<Board> boards = m_boards;
    // Read before the list changes, as the name is needed for the error log if the write fails.
    const std::optional<Board> removed = latest(id);
    if (std::erase_if(boards, [&](const Board& b) { return b.id() == id; }) > 0) {
        setBoards(std::move(boards));
    }
    const auto store = m_store;
    // Sent even when the list had no such board; the store ignores an unknown id.
    auto write = writeOrRestore(labelRemoveBoard, removed ? removed->name : QString(), [store, id] { return store->removeBoard(id); },
                                std::move(before));
    co_await write;
}

QCoro::Task<> BoardsController::renameBoard(QUuid id, QString name) {
    if (!ready("renameBoard")) {
        co_return;
    }
    auto entering = m_section.enterFor(this);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn) {
        co_return;
    }
    // Searches only the published list and not latest(), so a global board that is missing from
    // the list is not renamed.
    const auto found = std::find_if(m_boards.begin(), m_boards.end(), [&](const Board& b) { return b.id() == id; });
    if (found == m_boards.end()) {
        co_return;
    }
    Board updated = *found;
    updated.name = std::move(name);
    Published before = published();
    publishBoard(updated);
    if (id == m_globalBoard.id()) {
        setGlobalBoard(updated);
        announceGlobalBoard();
    }
    const auto store = m_store;
    auto write = writeOrRestore(labelRenameBoard, updated.name, [store, updated] { return store->updateBoard(updated); },
                                std::move(before));
    co_await write;
}

} // namespace tessarune
