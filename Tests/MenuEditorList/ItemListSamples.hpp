#pragma once

#include "Data/Models/Menu.hpp"

#include <QString>
#include <QUuid>

#include <vector>

namespace tessarune::test {

inline QUuid itemID(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Item n: a keystroke titled "Item n" in slot `order`.
inline MenuItem sampleItem(int n, int64_t order, QString title = {}) {
    return MenuItem(itemID(n), title.isEmpty() ? QStringLiteral("Item %1").arg(n) : std::move(title),
                    QStringLiteral("command"), Action::keystroke(KeyCombo(0, 0)), order);
}

// Items 1, 2, ... with the given orders, in that stored sequence.
inline std::vector<MenuItem> itemsWithOrders(const std::vector<int64_t>& orders) {
    std::vector<MenuItem> items;
    int n = 1;
    for (const int64_t order : orders) {
        items.push_back(sampleItem(n++, order));
    }
    return items;
}

} // namespace tessarune::test
