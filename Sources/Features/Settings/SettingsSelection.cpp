#include "Features/Settings/SettingsSelection.hpp"

namespace tessarune {

QString SettingsSelection::paneIdentity() const {
    switch (kind) {
    case Kind::profile:
        // The panes begin with ":", which neither a desktop-entry id nor an "exec:" key does.
        return bundleID ? *bundleID : QStringLiteral("__global__");
    case Kind::library:
        return QStringLiteral(":library");
    case Kind::appearance:
        return QStringLiteral(":appearance");
    case Kind::permissions:
        return QStringLiteral(":permissions");
    case Kind::excludedApps:
        return QStringLiteral(":excludedApps");
    case Kind::about:
        return QStringLiteral(":about");
    }
    return {};
}

} // namespace tessarune
