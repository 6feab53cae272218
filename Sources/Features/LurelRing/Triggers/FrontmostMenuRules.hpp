#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

class Action;
class BrowserSiteReading;

// The frontmost application's own menu: the menu to show, the name and application key of its
// profile, and the profile's own label for the ring's centre.
struct FrontmostAppMenu {
    QUuid id;
    QString name;
    std::optional<QString> bundleID;
    std::optional<QString> coreLabel;
    friend bool operator==(const FrontmostAppMenu&, const FrontmostAppMenu&) = default;
};

// Which menu a trigger opens for the application in front: pure rules over the profile and menu
// snapshots, in the controller's order (first match wins).
namespace FrontmostMenuRules {

// The frontmost application's own menu (for a known browser, the menu of the current site first).
std::optional<FrontmostAppMenu> resolve(const std::optional<QString>& appKey, const std::vector<Profile>& profiles,
                                        const std::vector<Menu>& menus, const BrowserSiteReading& sites);

// The resolved menu when the application's profile (as `profileForKey` picks it) opens directly.
std::optional<QUuid> override(const std::optional<FrontmostAppMenu>& resolved, const std::optional<QString>& appKey,
                              const std::optional<Profile>& profileForKey);

// The global profile's default menu, else its first.
std::optional<QUuid> defaultMenuID(const std::vector<Profile>& profiles);

// The application key of the profile to edit; absent for the global profile, no id or an unknown id.
std::optional<QString> editBundleID(const std::optional<QUuid>& profileID, const std::vector<Profile>& profiles);

// The action's kind and the shape of its payload, never the payload itself (typed text, URLs with
// tokens and keys stay out of logs).
QString logShape(const Action& action);

} // namespace FrontmostMenuRules

} // namespace tessarune
