#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "TessaruneApp/RingRuntime.hpp"

#include <functional>
#include <optional>

namespace tessarune {

class Action;

// Which menu a trigger opens for the application in front: pure rules over the profile and menu
// snapshots, in the controller's order (first match wins).
namespace FrontmostMenuRules {

struct Browsers {
    std::function<bool(const std::optional<QString>& appKey)> isKnownBrowser;
    // The current site's domain; absent when it cannot be read.
    std::function<std::optional<QString>(const QString& appKey)> domain;
};

// The frontmost application's own menu (for a known browser, the menu of the current site first).
std::optional<FrontmostMenu> resolve(const std::optional<QString>& appKey, const std::vector<Profile>& profiles,
                                     const std::vector<Menu>& menus, const Browsers& browsers);

// The resolved menu when the application's profile (as `profileForKey` picks it) opens directly.
std::optional<QUuid> override(const std::optional<FrontmostMenu>& resolved, const std::optional<QString>& appKey,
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
