#pragma once

#include <QString>

#include <optional>

namespace tessarune {

// What the Settings window shows on its right: one profile (absent bundle identifier: the global
// profile) or one of the window-wide panes.
struct SettingsSelection {
    enum class Kind { profile, library, appearance, permissions, excludedApps, about };

    Kind kind = Kind::profile;
    std::optional<QString> bundleID; // profiles only

    static SettingsSelection profile(std::optional<QString> bundleID) { return {Kind::profile, std::move(bundleID)}; }
    static SettingsSelection pane(Kind kind) { return {kind, std::nullopt}; }

    bool operator==(const SettingsSelection&) const = default;

    // Who the detail pane is: a new identity builds a new pane, the same one keeps it. The global
    // profile is "__global__", an application's profile its bundle identifier.
    QString paneIdentity() const;
    // "profile", "library", "appearance", "permissions", "excludedApps" or "about".
    static QString kindName(Kind kind);
};

} // namespace tessarune
