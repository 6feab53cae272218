/*
 * Goes from application to profile to menu id to menu, asking the controller anew on every call.
 */
#include "Features/LurelRing/MenuNavigator.hpp"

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
    // The first menu stands in only when no default is set: a default id whose menu is gone gives
    // none, even if menuIDs lists others.
    std::optional<QUuid> id = profile->defaultMenuID;
    if (!id) {
        if (profile->menuIDs.empty()) {
            return std::nullopt;
        }
        id = profile->menuIDs.front();
    }
    return m_controller.menu(*id);
}

std::optional<Menu> MenuNavigator::submenu(const QUuid& id) const {
    return m_controller.menu(id);
}

} // namespace tessarune
