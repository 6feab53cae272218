#pragma once

#include "Data/Models/Board.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace tessarune {

// Picks the board of an application.
class BoardResolver {
public:
    BoardResolver() = delete;

    // No identifier gives none, so the global board is never the result; of several boards of the
    // application the one with the smallest id text wins, whatever the list order.
    static std::optional<Board> board(const std::optional<QString>& bundleID, const std::vector<Board>& boards);
};

} // namespace tessarune
