/*
 * Answers menu questions by handing the controller's profiles and menus to FrontmostMenuRules,
 * read anew on each call. The result of appMenu is meant to be passed on to directMenu, which
 * therefore does not read the browser's site again.
 */
#include "Features/LurelRing/Triggers/FrontmostMenuResolver.hpp"

#include "Data/Stores/MenusController.hpp"

namespace tessarune {

FrontmostMenuResolver::FrontmostMenuResolver(const MenusController& menus, const BrowserSiteReading& sites)
    : m_menus(&menus), m_sites(&sites) {}

std::optional<FrontmostAppMenu> FrontmostMenuResolver::appMenu(const std::optional<QString>& appKey) const {
    return FrontmostMenuRules::resolve(appKey, m_menus->profiles(), m_menus->menus(), *m_sites);
}

std::optional<QUuid> FrontmostMenuResolver::directMenu(const std::optional<FrontmostAppMenu>& app,
                                                       const std::optional<QString>& appKey) const {
    // Without a key the lookup below would ask for the global profile, not an application's.
    if (!app || !appKey) {
        return std::nullopt;
    }
    return FrontmostMenuRules::override(app, appKey, m_menus->profile(appKey));
}

std::optional<QUuid> FrontmostMenuResolver::defaultMenuID() const {
    return FrontmostMenuRules::defaultMenuID(m_menus->profiles());
}

} // namespace tessarune
