#pragma once

#include "Live/ProgramUnderTest.hpp"
#include "Support/TestEnvironment.hpp"

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tessarune::live {

// How many managed windows the process `pid` has.
inline int windowsOf(EwmhWindowSystem& windows, qint64 pid) {
    int count = 0;
    for (const WindowInfo& window : windows.clientWindows()) {
        count += window.pid && *window.pid == pid ? 1 : 0;
    }
    return count;
}

// A first start makes the starter menus.
inline void makeStarterMenus() {
    ProgramUnderTest first(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(first.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(first.log());
    first.process().terminate();
    ASSERT_TRUE(first.process().waitForFinished(60000));
}

// Gives the first items of the menu that the global hotkey opens (the one the ring draws at start)
// the icons named.
inline void setRingItemIcons(const std::vector<LurelIcon>& icons) {
    MenuStore store(DatabaseContainer::open(MenuStore::schema(),
                                            DatabaseConfiguration::file(LurelStoreLocation::url(QStringLiteral("menus.store")))));
    std::vector<Menu> menus = test::awaitTask(store.allMenus());
    const auto ringMenu = std::find_if(menus.begin(), menus.end(), [&](const Menu& m) {
        return !m.triggers.empty() && m.items.size() >= icons.size();
    });
    ASSERT_NE(ringMenu, menus.end());
    for (size_t i = 0; i < icons.size(); ++i) {
        ringMenu->items[i].icon = icons[i];
    }
    test::awaitTask(store.updateMenu(*ringMenu));
}

} // namespace tessarune::live
