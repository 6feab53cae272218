#pragma once

#include "Data/Models/Board.hpp"

#include <QDeadlineTimer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

namespace tessarune {

// What the boards controller needs of a board store. Every operation is awaited and may throw the
// store's error.
class BoardStoring {
public:
    virtual ~BoardStoring() = default;
    // How long each write from now on waits at most for another program's hold on the store.
    virtual void setWriteBusyWait(std::chrono::milliseconds wait) = 0;
    // See MenuStoring::setWaitDeadline.
    virtual void setWaitDeadline(QDeadlineTimer /*deadline*/) {}

    // Stores the board: changes the stored board with its id, or adds it.
    virtual QCoro::Task<> addBoard(Board board) = 0;
    virtual QCoro::Task<> updateBoard(Board board) = 0;
    // An id that no board has changes nothing.
    virtual QCoro::Task<> removeBoard(QUuid id) = 0;
    // Ordered by name as file names are listed; one unreadable board fails the whole list.
    virtual QCoro::Task<std::vector<Board>> allBoards() = 0;
    virtual QCoro::Task<std::optional<Board>> board(QUuid id) = 0;
    // The board of that application (of several, the smallest id text); no identifier gives the board
    // without application.
    virtual QCoro::Task<std::optional<Board>> boardForBundleID(std::optional<QString> bundleID) = 0;
};

} // namespace tessarune
