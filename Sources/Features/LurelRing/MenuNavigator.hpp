#pragma once

#include "Data/Models/Menu.hpp"

#include <QString>
#include <QUuid>

#include <optional>

namespace tessarune {

class MenusController;

// Finds menus over the menus controller's current snapshot: the menu an application opens, and any
// menu by its id. Keeps nothing of its own. Main thread only.
class MenuNavigator {
public:
    // `controller` must outlive the navigator.
    explicit MenuNavigator(const MenusController& controller);

    // The default menu (else the first menu) of the application's profile, or of the global profile
    // when the application has none. A profile naming a missing menu gives none.
    std::optional<Menu> rootMenu(const std::optional<QString>& bundleID) const;
    std::optional<Menu> globalRootMenu() const { return rootMenu(std::nullopt); }
    std::optional<Menu> submenu(const QUuid& id) const;

private:
    const MenusController& m_controller;
};

} // namespace tessarune
