#pragma once

#include "Data/Database/DatabaseError.hpp"
#include "Data/Stores/BoardStoring.hpp"

#include <QSqlError>

#include <chrono>

#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <stdexcept>

namespace tessarune::test {

// A board store in memory whose reads and writes can be made to fail; it records each call.
// allBoards() answers in the order of `stored`, so tests choose the store order. With `holdWrites`,
// each add or update waits (really suspended) until the test releases it.
class ScriptableBoardStore : public BoardStoring {
public:
    std::vector<Board> stored;
    QStringList calls;
    bool failReads = false;
    bool failWrites = false;
    bool holdWrites = false;
    // The next this many adds or updates fail as when another program holds the store file past the
    // busy timeout (SQLite's "database is locked").
    int heldElsewhereWrites = 0;

    void setWriteBusyWait(std::chrono::milliseconds) override {}

    int heldWrites() const { return int(m_held.size()); }
    void release(int index) { m_held.at(size_t(index))->finish(); }

    int writes() const {
        return int(std::count_if(calls.begin(), calls.end(), [](const QString& c) { return c != QLatin1String("all"); }));
    }

    QCoro::Task<> addBoard(Board board) override {
        calls << QStringLiteral("add");
        upsert(board);
        co_return;
    }
    QCoro::Task<> updateBoard(Board board) override {
        calls << QStringLiteral("update");
        if (holdWrites) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            m_held.push_back(gate);
            QFuture<void> released = gate->future();
            co_await released;
        }
        upsert(board);
    }
    QCoro::Task<> removeBoard(QUuid id) override {
        calls << QStringLiteral("remove");
        if (failWrites) {
            throw std::runtime_error("disk full");
        }
        std::erase_if(stored, [&](const Board& b) { return b.id() == id; });
        co_return;
    }
    QCoro::Task<std::vector<Board>> allBoards() override {
        calls << QStringLiteral("all");
        if (failReads) {
            throw std::runtime_error("unreadable record");
        }
        std::vector<Board> copy = stored; // g++ 12 moves from a member named in co_return
        co_return copy;
    }
    QCoro::Task<std::optional<Board>> board(QUuid id) override {
        const auto it = std::find_if(stored.begin(), stored.end(), [&](const Board& b) { return b.id() == id; });
        co_return it == stored.end() ? std::nullopt : std::optional<Board>(*it);
    }
    QCoro::Task<std::optional<Board>> boardForBundleID(std::optional<QString>) override {
        throw std::logic_error("not used by the controller");
        co_return std::nullopt;
    }

private:
    std::vector<std::shared_ptr<QPromise<void>>> m_held;

    void upsert(const Board& board) {
        if (heldElsewhereWrites > 0) {
            --heldElsewhereWrites;
            throw DatabaseError::fromSql(DatabaseError::Kind::saveFailed, QStringLiteral("committing"),
                                         QSqlError(QString(), QStringLiteral("database is locked"),
                                                   QSqlError::TransactionError, QStringLiteral("5")));
        }
        if (failWrites) {
            throw std::runtime_error("disk full");
        }
        const auto it = std::find_if(stored.begin(), stored.end(), [&](const Board& b) { return b.id() == board.id(); });
        if (it != stored.end()) {
            *it = board;
        } else {
            stored.push_back(board);
        }
    }
};

} // namespace tessarune::test
