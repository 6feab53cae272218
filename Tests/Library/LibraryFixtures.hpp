/*
 * Builds small library values with predictable ids, names and texts, so that tests can find an
 * entry again by its number.
 */
#pragma once

#include "Data/Models/GlobalLibrary.hpp"

#include <QString>
#include <QUuid>

#include <initializer_list>
#include <optional>
#include <vector>

namespace tessarune::test {

inline QUuid libraryID(int n) {
    // Pads n with zeros to the twelve digits of the last block, so 7 gives
    // 00000000-0000-0000-0000-000000000007.
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline SavedAction textAction(int n, std::optional<QString> group = std::nullopt) {
    return SavedAction(libraryID(n), QStringLiteral("action %1").arg(n), Action::text(QStringLiteral("t%1").arg(n)),
                       std::move(group));
}

// Actions 1, 2, ... in these groups (nullptr: none).
inline std::vector<SavedAction> actionsIn(std::initializer_list<const char*> groups) {
    std::vector<SavedAction> actions;
    int n = 0;
    for (const char* group : groups) {
        ++n;
        // An ungrouped action uses up a number too: {"A", nullptr, "B"} puts action 3 in B.
        actions.push_back(textAction(n, group ? std::optional(QString::fromUtf8(group)) : std::nullopt));
    }
    return actions;
}

inline std::vector<QString> names(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) {
        out.push_back(QString::fromUtf8(s));
    }
    return out;
}

} // namespace tessarune::test
