#pragma once

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Stores/DamagedBlobArchive.hpp"
#include "Data/Stores/BoardStoring.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <memory>
#include <optional>

namespace tessarune {

class BoardModel;
class DatabaseContext;

// The older per-application boards in their store. Operations run one at a time on the store's own
// thread, which alone opens and uses the store's connection; every write ends with a save, and a
// failed save leaves nothing pending. Errors (DatabaseError, DecodeError) reach the caller unchanged.
// A blob that does not read is kept in the DamagedBlobArchive before a write replaces it.
class BoardStore : public BoardStoring {
public:
    explicit BoardStore(std::shared_ptr<const DatabaseContainer> container);
    ~BoardStore() override;
    BoardStore(const BoardStore&) = delete;
    BoardStore& operator=(const BoardStore&) = delete;

    // A store whose data live in memory only.
    static std::shared_ptr<BoardStore> inMemory();

    const std::shared_ptr<const DatabaseContainer>& modelContainer() const { return m_container; }

    void setWriteBusyWait(std::chrono::milliseconds wait) override { m_container->setWriteBusyWait(wait); }
    void setWaitDeadline(QDeadlineTimer deadline) override { m_container->setWaitDeadline(deadline); }

    QCoro::Task<> addBoard(Board board) override;
    QCoro::Task<> updateBoard(Board board) override;
    QCoro::Task<> removeBoard(QUuid id) override;
    QCoro::Task<std::vector<Board>> allBoards() override;
    QCoro::Task<std::optional<Board>> board(QUuid id) override;
    QCoro::Task<std::optional<Board>> boardForBundleID(std::optional<QString> bundleID) override;

private:
    // Both only inside executor jobs.
    DatabaseContext& context();
    std::optional<BoardModel> fetchModel(const QUuid& id);
    // Judged on the raw row: also a record that does not read as a board.
    bool hasRecord(const QUuid& id);

    const std::shared_ptr<const DatabaseContainer> m_container;
    const DamagedBlobArchive m_archive;
    std::unique_ptr<DatabaseContext> m_context; // made, used and dropped on the executor's thread
    SerialExecutor m_executor;                  // last: stops before the context goes
};

} // namespace tessarune
