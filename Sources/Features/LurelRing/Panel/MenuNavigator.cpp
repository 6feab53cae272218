#include "Features/LurelRing/Panel/MenuNavigator.hpp"

#include "Data/Stores/MenusController.hpp"

namespace tessarune {

MenuNavigator::MenuNavigator(const MenusController& controller)
    : m_controller(controller) {}

SharedMenu MenuNavigator::rootMenu(const std::optional<QString>& bundleID) const {
    std::optional<Profile> profile = m_controller.profile(bundleID);
    if (!profile) {
        profile = m_controller.profile(std::nullopt);
    }
    if (!profile) {
        return nullptr;
    }
    std::optional<QUuid> menuID = profile->defaultMenuID;
    if (!menuID) {
        if (profile->menuIDs.empty()) {
            return nullptr;
        }
        menuID = profile->menuIDs.front();
    }
    // A default that names a deleted menu gives nothing; the global profile is not tried again.
    return m_controller.sharedMenu(*menuID);
}

SharedMenu MenuNavigator::submenu(const QUuid& id) const { return m_controller.sharedMenu(id); }

} // namespace tessarune
