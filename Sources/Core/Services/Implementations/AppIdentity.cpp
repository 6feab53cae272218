/*
 * Takes application keys apart and names them for display, while building a key is left to
 * DesktopAppIndex.
 */
#include "Core/Services/Implementations/AppIdentity.hpp"

#include "Platform/DesktopAppIndex.hpp"

namespace tessarune::AppIdentity {

std::optional<QString> key(const std::optional<QString>& bundleID, const std::optional<QString>& executablePath) {
    return DesktopAppIndex::appKey(bundleID, executablePath);
}

std::optional<QString> executablePath(const QString& key) {
    if (!key.startsWith(executablePrefix)) {
        return std::nullopt;
    }
    return key.mid(executablePrefix.size());
}

// "exec:/usr/bin/tool" gives "tool". A path that is empty or ends in a slash has no file name, so
// the whole key is returned.
QString displayName(const QString& key) {
    if (const std::optional<QString> path = executablePath(key)) {
        const QString fileName = path->section(u'/', -1);
        if (!fileName.isEmpty()) {
            return fileName;
        }
    }
    return key;
}

} // namespace tessarune::AppIdentity
