#pragma once

#include "Data/Models/Menu.hpp"

#include <QString>
#include <QUuid>

#include <optional>

namespace tessarune {

class MenusController;

// Finds menus in the menus controller's current snapshot: the menu that opens for an application
// and the menu an open-menu item names. Keeps no state of its own. Main thread only.
class MenuNavigator {
public:
    explicit MenuNavigator(const MenusController& controller);

    // The profile of the application (else the global profile): its default menu, else its first
    // menu. Null when there is no such profile, it has no menus, or its menu no longer exists. The
    // menus are the snapshot's own, never copied.
    SharedMenu rootMenu(const std::optional<QString>& bundleID) const;
    SharedMenu globalRootMenu() const { return rootMenu(std::nullopt); }
    SharedMenu submenu(const QUuid& id) const;

private:
    const MenusController& m_controller;
};

} // namespace tessarune
