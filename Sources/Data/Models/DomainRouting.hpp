#pragma once

#include "Data/Models/Menu.hpp"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace tessarune::DomainRouting {

// What the menu editor shows for a typed site domain.
struct Preview {
    QString domain{};                           // the normalised domain looked up
    std::optional<QString> siteMenuName{};      // the first menu of that site
    std::optional<QString> otherwiseMenuName{}; // the default menu, when it exists
    bool conflict = false;                      // two or more menus claim the site

    bool operator==(const Preview& other) const;
};

// Absent when the typed text has no site domain. No profile filter: callers pass the menus to consider.
std::optional<Preview> preview(const QString& domain, const std::vector<Menu>& menus,
                               const std::optional<QUuid>& defaultMenuID);
// The same over menus held where they are kept.
std::optional<Preview> preview(const QString& domain, const std::vector<std::shared_ptr<const Menu>>& menus,
                               const std::optional<QUuid>& defaultMenuID);

} // namespace tessarune::DomainRouting
