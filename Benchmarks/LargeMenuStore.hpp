/*
 * Builds the large data sets that benchmarks run against: a store of many small menus, a store
 * with one very long list, and a library of many saved actions. The two fill functions assemble
 * everything in memory and then hand it to the caller's store, profiles first and menus second,
 * blocking until each step is done. Profiles and menus refer to each other by id, so the ids are
 * made before the records that use them. The library is simply returned, with no store involved.
 */
#pragma once

// A menus store at the size the benchmarks measure: 200 profiles with 5 menus each, items of
// several kinds and two triggers per menu.
#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Stores/MenuStore.hpp"

#include <qcoro/qcorotask.h>

#include <vector>

namespace tessarune::bench {

inline constexpr int profileCount = 200;
// The total over all profiles: 1000 / 200 gives 5 menus each. Keep it a multiple of profileCount,
// since the integer division drops a remainder, and no smaller, since each profile takes its first
// menu's id.
inline constexpr int menuCount = 1000;
inline constexpr int itemsPerMenu = 8;

inline void fillLargeMenuStore(MenuStore& store) {
    std::vector<Profile> profiles;
    std::vector<Menu> menus;
    for (int p = 0; p < profileCount; ++p) {
        const QUuid profileID = QUuid::createUuid();
        std::vector<QUuid> menuIDs;
        for (int m = 0; m < menuCount / profileCount; ++m) {
            std::vector<MenuItem> items;
            for (int i = 0; i < itemsPerMenu; ++i) {
                // Odd items are keystrokes and even ones open a URL, so a menu of eight has four
                // of each.
                items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(i), QStringLiteral("star.fill"),
                                   i % 2 ? Action::keystroke(KeyCombo(uint16_t(i), 0x100000))
                                         : Action::urlOpen(QStringLiteral("https://example.org/%1").arg(i)),
                                   i);
            }
            std::vector<Trigger> triggers{Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick),
                                          Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(49, 0x120000)),
                                                  OperationMode::click)};
            menus.emplace_back(QUuid::createUuid(), profileID, QStringLiteral("Menu %1-%2").arg(p).arg(m), MenuType::pie,
                               LurelIcon::sfSymbol(QStringLiteral("circle")), std::move(items), std::move(triggers));
            // The id was created inside the call above, so it is read back from the stored menu.
            menuIDs.push_back(menus.back().id());
        }
        // Profile 0 gets no app and so is the global one; the others are tied to org.example.app1
        // up to org.example.app199. The last argument names the first of the profile's menus.
        profiles.emplace_back(profileID, QStringLiteral("Profile %1").arg(p),
                              p == 0 ? std::nullopt : std::optional(QStringLiteral("org.example.app%1").arg(p)),
                              std::nullopt, menuIDs, menuIDs.front());
    }
    // waitFor runs an event loop until the task is done, so the store is filled when this function
    // returns.
    QCoro::waitFor(store.addProfiles(std::move(profiles)));
    QCoro::waitFor(store.addMenus(std::move(menus)));
}

// The stores a user can grow past what the ring shows: one global profile whose one list menu holds
// 10,000 items (opened by the middle button unless told otherwise), and a library of 10,000 saved
// actions in 50 groups.
inline constexpr int longListItems = 10'000;
inline constexpr int largeLibraryActions = 10'000;

// The default argument is evaluated anew at each call, so each filled store gets a trigger with
// its own id. An empty vector makes a menu that has no trigger.
inline void fillLongListMenu(MenuStore& store,
                             std::vector<Trigger> triggers = {Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0),
                                                                      OperationMode::releaseOrClick)}) {
    std::vector<MenuItem> items;
    items.reserve(longListItems);
    for (int i = 0; i < longListItems; ++i) {
        items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1").arg(i), QStringLiteral("star.fill"),
                           Action::text(QStringLiteral("text %1").arg(i)), i);
    }
    const QUuid profileID = QUuid::createUuid();
    Menu menu(QUuid::createUuid(), profileID, QStringLiteral("Long"), MenuType::list,
              LurelIcon::sfSymbol(QStringLiteral("circle")), std::move(items), std::move(triggers));
    // The menu's id is read here, before the next statement moves the menu away.
    QCoro::waitFor(store.addProfiles(
        {Profile(profileID, QStringLiteral("Global"), std::nullopt, std::nullopt, {menu.id()}, menu.id())}));
    QCoro::waitFor(store.addMenus({std::move(menu)}));
}

// Groups are dealt out in turn by n % 50, so action 57 lands in group 7 and each group holds 200
// actions.
inline GlobalLibrary largeLibrary() {
    GlobalLibrary library;
    for (int n = 0; n < largeLibraryActions; ++n) {
        library.savedActions.emplace_back(QUuid::createUuid(), QStringLiteral("アクション %1").arg(n),
                                          Action::text(QStringLiteral("定型文 %1").arg(n)),
                                          QStringLiteral("グループ %1").arg(n % 50));
    }
    return library;
}

} // namespace tessarune::bench
