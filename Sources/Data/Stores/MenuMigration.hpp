#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/Board.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "Data/Models/Trigger.hpp"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

// The profiles and menus made from the older boards, in board order.
struct MigrationResult {
    std::vector<Profile> profiles;
    std::vector<Menu> menus;

    bool operator==(const MigrationResult&) const = default;
};

// Turning boards into profiles and menus: pure functions, no store.
class MenuMigration {
public:
    using IDProvider = std::function<QUuid()>;

    MenuMigration() = delete;

    // An application board becomes a profile with one ring; a board without application becomes a
    // global profile with a "Main Menu" ring (an "Apps" entry, then the board's other items, carrying
    // `globalTriggers`) and an "Apps" list of the board's launching items. Items are renumbered from
    // their list position; ids of profiles, menus and the entry item are drawn from `idProvider`.
    static MigrationResult migrate(const std::vector<Board>& boards, const std::vector<Trigger>& globalTriggers,
                                   const IDProvider& idProvider = [] { return QUuid::createUuid(); });

    // The hotkey (Command-Shift-Space when none is given), then the middle mouse button; both in
    // releaseOrClick, with new random ids.
    static std::vector<Trigger> defaultGlobalMainMenuTriggers(const std::optional<KeyCombo>& globalHotkey);

private:
    static void migrateApp(const Board& board, const IDProvider& idProvider, MigrationResult& result);
    static void migrateGlobal(const Board& board, const std::vector<Trigger>& globalTriggers,
                              const IDProvider& idProvider, MigrationResult& result);
    static std::vector<MenuItem> renumber(const std::vector<MenuItem>& items, int64_t startOrder);
};

} // namespace tessarune
