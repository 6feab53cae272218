/*
 * Builds menu items and boards for the store and controller tests. Ids are random unless a board
 * is given one, so a test that wants to compare a board later must keep the value it made.
 */
#pragma once

#include "Data/Models/Board.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune::test {

inline MenuItem boardItem(int order, const QString& title = QString()) {
    return MenuItem(QUuid::createUuid(), title.isEmpty() ? QStringLiteral("Item #n") : title,
                    QStringLiteral("star.fill"), Action::text(QStringLiteral("text %1").arg(order)), order);
}

// Orders run from 0 to count - 1.
inline std::vector<MenuItem> boardItems(int count) {
    std::vector<MenuItem> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(boardItem(i));
    }
    return items;
}

inline Board makeBoard(const QString& name, std::optional<QString> bundleID = std::nullopt, int itemCount = 0,
                       const QUuid& id = QUuid::createUuid()) {
    return Board(id, name, std::move(bundleID), std::nullopt, boardItems(itemCount), std::nullopt);
}

} // namespace tessarune::test
