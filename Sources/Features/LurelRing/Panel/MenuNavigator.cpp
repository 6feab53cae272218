#include "Features/LurelRing/Panel/MenuNavigator.hpp"

#include "Data/Stores/MenusController.hpp"

namespace tessarune {

MenuNavigator::MenuNavigator(const MenusController& controller)
    : m_controller(controller) {}

std::optional<Menu> MenuNavigator::rootMenu(const std::optional<QString>& bundleID) const {
    std::optional<Profile> profile = m_controller.profile(bundleID);
    if (!profile) {
        profile = m_controller.profile(std::nullopt);
    }
    if (!profile) {
        return std::nullopt;
    }
    std::optional<QUuid> menuID = profile->defaultMenuID;
    if (!menuID) {
        if (profile->menuIDs.empty()) {
            return std::nullopt;
        }
        menuID = profile->menuIDs.front();
    }
    // A default that names a deleted menu gives nothing; the global profile is not tried again.
    return m_controller.menu(*menuID);
}

std::optional<Menu> MenuNavigator::submenu(const QUuid& id) const { return m_controller.menu(id); }

} // namespace tessarune
