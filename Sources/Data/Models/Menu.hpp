#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/Profile.hpp"
#include "Data/Models/Trigger.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

enum class MenuType {
    pie,  // the radial ring
    list, // the vertical list
};

template <> struct EnumText<MenuType> {
    static constexpr std::array table{std::pair{MenuType::pie, std::string_view("pie")},
                                      std::pair{MenuType::list, std::string_view("list")}};
};

size_t qHash(MenuType type, size_t seed = 0) noexcept;

// What a trigger opens: a ring or a list of items. Items may open other menus, so the menus form a
// directed graph; nothing here validates it (ids may name no menu, a menu may open itself).
class Menu {
public:
    Menu(const QUuid& id, const QUuid& profileID, QString name, MenuType type = MenuType::pie,
         std::optional<LurelIcon> icon = std::nullopt, std::vector<MenuItem> items = {},
         std::vector<Trigger> triggers = {}, std::optional<QString> urlDomain = std::nullopt);

    const QUuid& id() const { return m_id; }

    QUuid profileID;
    QString name;
    MenuType type;
    std::optional<LurelIcon> icon;
    std::vector<MenuItem> items; // stored order; an item's ring position is its own `order`
    std::vector<Trigger> triggers;
    // The site: normalised as the store keeps it (storedSite) and compared as it stands.
    std::optional<QString> urlDomain;

    // The menu's icon, or the symbol of its type.
    LurelIcon displayIcon() const;
    // Targets of the items' open-menu actions, in item order, duplicates kept. Macros are not looked into.
    std::vector<QUuid> referencedMenuIDs() const;

    static std::optional<Menu> resolveSubmenu(const QUuid& id, const std::vector<Menu>& menus);
    // Whether any cycle of open-menu references is reachable from `start`. The first of menus sharing
    // an id wins.
    static bool hasCycle(const QUuid& start, const std::vector<Menu>& menus);
    // The ids of the menus that an item `itemID` of `host` may open, in the order of `menus`: menus
    // of the host's profile, never the host itself, and none that would close a cycle of open-menu
    // references (the item's present target is left out; an id the host does not hold is judged as a
    // new item). Nothing at all while a cycle is already reachable from the host. `host` stands for
    // any entry of `menus` with its id. Every way an open-menu item is made goes by this rule.
    static std::vector<QUuid> openableTargets(const Menu& host, const QUuid& itemID, const std::vector<Menu>& menus);
    static bool mayOpen(const Menu& host, const QUuid& itemID, const QUuid& target, const std::vector<Menu>& menus);
    // The menus that no profile lists or names as its default, in the given order.
    static std::vector<Menu> orphanMenus(const std::vector<Profile>& profiles,
                                         const std::vector<Menu>& menus);

    // The site domain of a typed domain or a URL: lower case, without scheme, user, port, path, any
    // leading "www." or edge dots; absent when nothing is left, or when what is left is no host a
    // browser's tab can have. Folded as a URL's host is (fullwidth forms, ignored characters; Unicode
    // form), an IPv6 address in brackets, so that a stored site and a tab's address give the same
    // text. A result normalises to itself.
    static std::optional<QString> normalizedDomain(const QString& text);
    // The longest site a user may type: the longest a host can be.
    static constexpr qsizetype longestTypedSite = 253;
    // A site as the store keeps it, normalised once when it is stored or loaded rather than at every
    // trigger; one that normalises to nothing stays as it came (an older version stored it so) and
    // never matches a tab.
    static std::optional<QString> storedSite(const std::optional<QString>& site);
    // The per-site menu of the application's profile; `domain` must already be normalised, and the
    // menus' sites too (as the store keeps them).
    static std::optional<Menu> domainMenu(const std::optional<QString>& frontmostBundleID,
                                          const std::optional<QString>& domain,
                                          const std::vector<Profile>& profiles,
                                          const std::vector<Menu>& menus);
    // The first profile of the application, by canonical equivalence of its key.
    static const Profile* firstProfile(const QString& bundleID, const std::vector<Profile>& profiles);
    // The menu id the application's profile opens; it need not name an existing menu.
    static std::optional<QUuid> appProfileMenuID(const std::optional<QString>& frontmostBundleID,
                                                 const std::vector<Profile>& profiles);

    bool operator==(const Menu& other) const;

    JsonValue toJson() const;
    static Menu fromJson(const JsonReader& reader);

private:
    QUuid m_id;
};

size_t qHash(const Menu& menu, size_t seed = 0) noexcept;

// A menu read where it is kept: the pointer keeps the whole snapshot it belongs to alive.
using SharedMenu = std::shared_ptr<const Menu>;

// Menu items read in place, never copied on their way: a menu's own (kept alive with its snapshot)
// or a vector handed over, which is then owned here. A plain vector converts to one.
class SharedMenuItems {
public:
    SharedMenuItems();
    SharedMenuItems(std::vector<MenuItem> items); // NOLINT(google-explicit-constructor): takes the vector over
    // The items of `menu`, which must not be null.
    static SharedMenuItems of(const SharedMenu& menu);
    // The same in slot order (MenuItem::slotOrdered): in place when stored so, as a list's usually
    // are, else a sorted copy.
    static SharedMenuItems slotOrdered(const SharedMenu& menu);

    const std::vector<MenuItem>& operator*() const { return *m_items; }
    operator const std::vector<MenuItem>&() const { return *m_items; } // NOLINT(google-explicit-constructor)
    size_t size() const { return m_items->size(); }
    bool empty() const { return m_items->empty(); }
    const MenuItem& operator[](size_t index) const { return (*m_items)[index]; }
    const MenuItem& front() const { return m_items->front(); }
    const MenuItem& back() const { return m_items->back(); }
    std::vector<MenuItem>::const_iterator begin() const { return m_items->begin(); }
    std::vector<MenuItem>::const_iterator end() const { return m_items->end(); }

private:
    explicit SharedMenuItems(std::shared_ptr<const std::vector<MenuItem>> items);

    std::shared_ptr<const std::vector<MenuItem>> m_items; // never null
};

} // namespace tessarune
