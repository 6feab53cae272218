/*
 * Turns a selection into strings: a fixed name for each kind, and the detail pane's identity built
 * from it.
 */
#include "Features/Settings/Shared/SettingsSelection.hpp"

namespace tessarune {

QString SettingsSelection::kindName(Kind kind) {
    switch (kind) {
    case Kind::profile:
        return QStringLiteral("profile");
    case Kind::library:
        return QStringLiteral("library");
    case Kind::appearance:
        return QStringLiteral("appearance");
    case Kind::permissions:
        return QStringLiteral("permissions");
    case Kind::excludedApps:
        return QStringLiteral("excludedApps");
    case Kind::about:
        return QStringLiteral("about");
    }
    // Reached only by a value outside the enumeration; the switch has no default case, so
    // compilers can warn about an unhandled kind.
    return {};
}

QString SettingsSelection::paneIdentity() const {
    if (kind == Kind::profile) {
        return bundleID ? *bundleID : QStringLiteral("__global__");
    }
    // The panes begin with ":", which neither a desktop-entry id nor an "exec:" key does.
    return QLatin1Char(':') + kindName(kind);
}

} // namespace tessarune
