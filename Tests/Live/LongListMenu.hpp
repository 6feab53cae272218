/*
 * Builds, in memory only, a very long list menu for tests; the caller stores it under the profile
 * whose id it passed.
 */
#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/Menu.hpp"

#include <QUuid>

#include <vector>

namespace tessarune::live {

inline constexpr int longListItems = 10'000;

// A list menu of 10,000 items ("項目 0" on), opened by the ring's default hotkey.
inline Menu longListMenu(const QUuid& profileID) {
    // Counting starts at zero, so row index 3 is "項目 3".
    std::vector<MenuItem> items;
    items.reserve(longListItems);
    for (int i = 0; i < longListItems; ++i) {
        items.emplace_back(QUuid::createUuid(), QStringLiteral("項目 %1").arg(i), LurelIcon::sfSymbol(QStringLiteral("star")),
                           Action::text(QStringLiteral("text %1").arg(i)), i);
    }
    // Its id is new on each call, so read it from the returned menu before moving that into a
    // store.
    return Menu(QUuid::createUuid(), profileID, QStringLiteral("長いリスト"), MenuType::list,
                LurelIcon::sfSymbol(QStringLiteral("circle")), std::move(items),
                {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(49, 0x120000)), OperationMode::click)});
}

} // namespace tessarune::live
