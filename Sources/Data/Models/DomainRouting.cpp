/*
 * Works out which menu a typed site domain would lead to and which menu is the fallback, over
 * menus held by value or through shared pointers. Both preview overloads run the one previewIn
 * template, and menuOf hides how an entry is held, so the two give the same answer for the same
 * menus in the same order.
 */
#include "Data/Models/DomainRouting.hpp"

#include "Data/Models/ValueHash.hpp"

#include <algorithm>

namespace tessarune::DomainRouting {

bool Preview::operator==(const Preview& other) const {
    return nfcEquals(domain, other.domain) && nfcEquals(siteMenuName, other.siteMenuName) &&
           nfcEquals(otherwiseMenuName, other.otherwiseMenuName) && conflict == other.conflict;
}

namespace {

const Menu& menuOf(const Menu& menu) { return menu; }
// Dereferences without a check, so no entry of a shared list may be null.
const Menu& menuOf(const std::shared_ptr<const Menu>& menu) { return *menu; }

template <class Menus>
std::optional<Preview> previewIn(const QString& domain, const Menus& menus, const std::optional<QUuid>& defaultMenuID) {
    const auto normalized = Menu::normalizedDomain(domain);
    if (!normalized) {
        return std::nullopt;
    }
    Preview result{.domain = *normalized};
    int matches = 0;
    for (const auto& entry : menus) {
        const Menu& menu = menuOf(entry);
        if (!menu.urlDomain) {
            continue;
        }
        // A menu's site is normalised when the menu is made.
        if (*menu.urlDomain == *normalized) {
            // Each match is counted but only the first writes the name: with matches at positions
            // 1 and 3, the name comes from position 1 and matches ends at 2, which sets conflict.
            if (matches++ == 0) {
                result.siteMenuName = menu.name;
            }
        }
    }
    result.conflict = matches >= 2;
    if (defaultMenuID) {
        // The first menu with that id, as a submenu resolves.
        const auto found = std::find_if(menus.begin(), menus.end(),
                                        [&](const auto& entry) { return menuOf(entry).id() == *defaultMenuID; });
        // An id that no menu carries leaves otherwiseMenuName absent, just as having no default
        // does.
        if (found != menus.end()) {
            result.otherwiseMenuName = menuOf(*found).name;
        }
    }
    return result;
}

} // namespace

std::optional<Preview> preview(const QString& domain, const std::vector<Menu>& menus,
                               const std::optional<QUuid>& defaultMenuID) {
    return previewIn(domain, menus, defaultMenuID);
}

std::optional<Preview> preview(const QString& domain, const std::vector<std::shared_ptr<const Menu>>& menus,
                               const std::optional<QUuid>& defaultMenuID) {
    return previewIn(domain, menus, defaultMenuID);
}

} // namespace tessarune::DomainRouting
