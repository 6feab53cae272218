#pragma once

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Models/Board.hpp"
#include "Data/Stores/BoardStoring.hpp"
#include "Data/Stores/SetupCheck.hpp"
#include "Utilities/SerialSection.hpp"
#include "Utilities/SettlingWrites.hpp"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

// The main-thread front of the board store: the snapshot of every stored board, the global board (the
// one without application), the edits of boards and items, and a short Japanese text for the last
// failed write (or failed first read, which stays until a read succeeds). Operations never throw.
// Changes take turns: each applies to the boards as the changes before it left them, publishes the
// result at once, then writes; a failed write is reported in `lastWriteError` and the log, and the
// stored boards are read back. Before setup() every operation does nothing (logged once).
class BoardsController : public QObject {
    Q_OBJECT

public:
    // True while an edit is under way or waits for its turn.
    bool editing() const { return m_section.busy(); }
    // The quit lets the edits settle until `deadline`: each write waits for the store as long as the
    // deadline allows, and one refused because another program holds the store is made again, after a
    // pause, while time is left. `failedWrites` names each write that failed since the last one stored.
    // The store waits for another program's hold no longer than that, reads and writes alike.
    void settleWritesUntil(QDeadlineTimer deadline) {
        m_settling.until(deadline);
        if (m_store) {
            m_store->setWaitDeadline(deadline);
        }
    }
    const QStringList& failedWrites() const { return m_settling.failures(); }
    static constexpr int maxItemsPerBoard = 12;

    BoardsController();

    static BoardsController& shared();
    // A controller without store holding the given boards (previews and tests).
    static std::unique_ptr<BoardsController> preview(const std::vector<Board>& boards);
    // The container of boards.store in the program's data folder. Throws StoreLocationError or
    // DatabaseError (a damaged or foreign file).
    static std::shared_ptr<const DatabaseContainer> makeLiveContainer();

    const Board& globalBoard() const { return m_globalBoard; }
    const std::vector<Board>& boards() const { return m_boards; }
    const std::optional<QString>& lastWriteError() const { return m_lastWriteError; }


    // Until a store is set, store operations return at once without effect.
    void setup(std::shared_ptr<BoardStoring> store);

    QCoro::Task<> loadBoards(std::vector<MenuItem> defaultItems);
    QCoro::Task<> saveItems(std::vector<MenuItem> items, Board board);
    QCoro::Task<> addItem(MenuItem item, Board board);
    QCoro::Task<> updateItem(MenuItem item, Board board);
    QCoro::Task<> removeItem(QUuid itemID, Board board);
    // The same on the global board as it is at the call.
    QCoro::Task<> saveGlobalItems(std::vector<MenuItem> items);
    QCoro::Task<> addItem(MenuItem item);
    QCoro::Task<> updateItem(MenuItem item);
    QCoro::Task<> removeItem(QUuid itemID);

    std::optional<Board> board(const std::optional<QString>& bundleID) const;
    QCoro::Task<std::optional<Board>> addAppBoard(QString bundleID, QString name, std::optional<LurelIcon> icon);
    QCoro::Task<> removeBoard(QUuid id);
    QCoro::Task<> renameBoard(QUuid id, QString name);

signals:
    void globalBoardChanged();
    // After `globalBoard` was replaced by one of the operations, even by an equal board.
    void globalBoardAnnounced(const tessarune::Board& board);
    void boardsChanged();
    void lastWriteErrorChanged();

private:

    using ItemsChange = std::function<bool(std::vector<MenuItem>&)>;

    // The boards as published before an edit.
    struct Published {
        Board global;
        std::vector<Board> boards;
    };
    // Makes the write; one refused because another program holds the store is made again while the
    // quit lets the edits settle. A failure becomes `lastWriteError` and a log line, success clears
    // it. True on success. `board` names the board written. With `before`, a failed write reads the
    // stored boards back, and when they cannot be read either, `before` is published again.
    using Write = std::function<QCoro::Task<>()>;
    QCoro::Task<bool> writeOrRestore(QString label, QString board, Write write, std::optional<Published> before);
    Published published() const { return {m_globalBoard, m_boards}; }
    QCoro::Task<> runWrite(QString label, QString board, Write write);
    // An item edit of one board in its turn; `change` answers false when there is nothing to save.
    QCoro::Task<> editItems(const char* operation, Board board, ItemsChange change);
    // The board with that id as last published.
    std::optional<Board> latest(const QUuid& id) const;
    void publishBoard(const Board& board);
    bool ready(const char* operation) { return m_setupCheck.passes(m_store != nullptr, operation); }
    // False when the store could not be read (the snapshot stays as it was).
    QCoro::Task<bool> reloadBoardsSnapshot();
    void syncGlobalFromSnapshot();
    // Takes the global board from a successfully read list, or writes a new one when it has none.
    QCoro::Task<> adoptLoadedBoards(std::vector<Board> list, std::vector<MenuItem> defaultItems);

    void setGlobalBoard(const Board& board);
    void setBoards(std::vector<Board> boards);
    void setLastWriteError(std::optional<QString> text);
    void announceGlobalBoard();

    Board m_globalBoard;
    std::vector<Board> m_boards;
    std::optional<QString> m_lastWriteError;
    std::shared_ptr<BoardStoring> m_store;
    // A failed first read leaves the placeholder global board; the next successful read finishes the
    // load, and until then nothing is written that could duplicate a stored board.
    bool m_loadPending = false;
    std::vector<MenuItem> m_pendingDefaultItems;
    std::optional<QString> m_readFailure; // shown until a read succeeds
    SettlingWrites m_settling;
    SerialSection m_section;
    SetupCheck m_setupCheck{"BoardsController"};
};

} // namespace tessarune
