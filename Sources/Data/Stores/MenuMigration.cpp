/*
 * Builds profiles and menus out of boards, linking them through ids drawn before either object
 * exists. migrate passes over the boards once, sends each to migrateApp or migrateGlobal by
 * whether it has an appBundleID, and both append to the same result. The default triggers are not
 * applied by migrate itself; they reach a menu only when the caller passes them in as
 * globalTriggers.
 */
#include "Data/Stores/MenuMigration.hpp"

#include "Data/Models/KeyboardEvent.hpp"

namespace tessarune {

std::vector<Trigger> MenuMigration::defaultGlobalMainMenuTriggers(const std::optional<KeyCombo>& globalHotkey) {
    const KeyCombo hotkey = globalHotkey.value_or(KeyCombo(49, EventFlags::maskCommand | EventFlags::maskShift));
    std::vector<Trigger> triggers;
    triggers.emplace_back(QUuid::createUuid(), TriggerKind::hotkey(hotkey), OperationMode::releaseOrClick);
    triggers.emplace_back(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick);
    return triggers;
}

std::vector<MenuItem> MenuMigration::renumber(const std::vector<MenuItem>& items, int64_t startOrder) {
    std::vector<MenuItem> out;
    out.reserve(items.size());
    // Numbers follow the position in `items`, whatever order an item had before: three items with
    // startOrder 1 get 1, 2 and 3.
    int64_t order = startOrder;
    for (const MenuItem& item : items) {
        // The label display of a board item is not carried over.
        out.emplace_back(item.id(), item.title, item.icon, item.action, order++, item.selectionKey, std::nullopt);
    }
    return out;
}

void MenuMigration::migrateApp(const Board& board, const IDProvider& idProvider, MigrationResult& result) {
    // Both ids come first because the menu names its profile and the profile names its menu.
    const QUuid profileID = idProvider();
    const QUuid menuID = idProvider();
    result.menus.emplace_back(menuID, profileID, board.name, MenuType::pie, std::nullopt, renumber(board.items, 0));
    result.profiles.emplace_back(profileID, board.name, board.appBundleID, board.icon, std::vector<QUuid>{menuID}, menuID);
}

void MenuMigration::migrateGlobal(const Board& board, const std::vector<Trigger>& globalTriggers,
                                  const IDProvider& idProvider, MigrationResult& result) {
    // The draw order is profile, main menu, apps menu, then the entry item; a provider with a
    // fixed sequence depends on it.
    const QUuid profileID = idProvider();
    const QUuid mainID = idProvider();
    const QUuid appsID = idProvider();
    std::vector<MenuItem> launching;
    std::vector<MenuItem> others;
    // The split keeps the relative order within each half.
    for (const MenuItem& item : board.items) {
        (item.action.kind() == Action::Kind::appLaunch ? launching : others).push_back(item);
    }
    std::vector<MenuItem> mainItems;
    mainItems.emplace_back(idProvider(), QStringLiteral("Apps"), LurelIcon::sfSymbol(QStringLiteral("square.grid.2x2")),
                           Action::openMenu(appsID), 0);
    // Starts at 1 because the "Apps" entry holds 0. A board with launch, other, launch, other
    // gives a main menu numbered 0, 1, 2 and an apps list numbered 0, 1.
    for (MenuItem& item : renumber(others, 1)) {
        mainItems.push_back(std::move(item));
    }
    result.profiles.emplace_back(profileID, board.name, std::nullopt, board.icon, std::vector<QUuid>{mainID, appsID},
                                 mainID);
    result.menus.emplace_back(mainID, profileID, QStringLiteral("Main Menu"), MenuType::pie, std::nullopt,
                              std::move(mainItems), globalTriggers);
    // Made even when no item launches an application, so the entry's openMenu always has a target.
    result.menus.emplace_back(appsID, profileID, QStringLiteral("Apps"), MenuType::list, std::nullopt,
                              renumber(launching, 0));
}

MigrationResult MenuMigration::migrate(const std::vector<Board>& boards, const std::vector<Trigger>& globalTriggers,
                                       const IDProvider& idProvider) {
    MigrationResult result;
    for (const Board& board : boards) {
        // Each board without an application gets a global profile of its own; several are not
        // merged.
        if (board.appBundleID) {
            migrateApp(board, idProvider, result);
        } else {
            migrateGlobal(board, globalTriggers, idProvider, result);
        }
    }
    return result;
}

} // namespace tessarune
