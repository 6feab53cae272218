#pragma once

#include "Features/LurelRing/Triggers/FrontmostMenuRules.hpp"

#include <QString>
#include <QUuid>

#include <optional>

namespace tessarune {

class BrowserSiteReading;
class MenusController;

// Which menu a trigger opens for the application in front: FrontmostMenuRules over the menus
// controller's current snapshot and, for a known browser, the site of its current tab. Keeps no state
// of its own; the controller and the reader must outlive it. Main thread only.
class FrontmostMenuResolver {
public:
    FrontmostMenuResolver(const MenusController& menus, const BrowserSiteReading& sites);

    // The application's own menu (for a known browser, the current site's menu first). Reads the
    // browser's site, which may block for the reader's time limit.
    std::optional<FrontmostAppMenu> appMenu(const std::optional<QString>& appKey) const;
    // `app`, the application's own menu as appMenu answered it, when its profile opens directly.
    std::optional<QUuid> directMenu(const std::optional<FrontmostAppMenu>& app,
                                    const std::optional<QString>& appKey) const;
    // The global profile's default menu, else its first.
    std::optional<QUuid> defaultMenuID() const;

private:
    const MenusController* m_menus;
    const BrowserSiteReading* m_sites;
};

} // namespace tessarune
