#include "Data/Models/DomainRouting.hpp"

#include "Data/Models/ValueHash.hpp"

namespace tessarune::DomainRouting {

bool Preview::operator==(const Preview& other) const {
    return nfcEquals(domain, other.domain) && nfcEquals(siteMenuName, other.siteMenuName) &&
           nfcEquals(otherwiseMenuName, other.otherwiseMenuName) && conflict == other.conflict;
}

std::optional<Preview> preview(const QString& domain, const std::vector<Menu>& menus,
                               const std::optional<QUuid>& defaultMenuID) {
    const auto normalized = Menu::normalizedDomain(domain);
    if (!normalized) {
        return std::nullopt;
    }
    Preview result{.domain = *normalized};
    int matches = 0;
    for (const Menu& menu : menus) {
        if (!menu.urlDomain) {
            continue;
        }
        const auto menuDomain = Menu::normalizedDomain(*menu.urlDomain);
        if (menuDomain && nfcEquals(*menuDomain, *normalized)) {
            if (matches++ == 0) {
                result.siteMenuName = menu.name;
            }
        }
    }
    result.conflict = matches >= 2;
    if (defaultMenuID) {
        if (const auto menu = Menu::resolveSubmenu(*defaultMenuID, menus)) {
            result.otherwiseMenuName = menu->name;
        }
    }
    return result;
}

} // namespace tessarune::DomainRouting
