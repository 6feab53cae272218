/*
 * Derives the key that identifies a window's application, and supplies a default for
 * freshEntries().
 */
#include "Platform/DesktopAppIndex.hpp"

namespace tessarune {

std::optional<QString> DesktopAppIndex::appKeyOf(const WindowInfo& window) {
    const WindowApplication application = applicationOf(window);
    return appKey(application.desktopId, application.executablePath);
}

QFuture<std::vector<DesktopEntry>> DesktopAppIndex::freshEntries() {
    // Runs entries() on the calling thread and returns an already finished future.
    return QtFuture::makeReadyFuture(entries());
}

std::optional<QString> DesktopAppIndex::appKey(const std::optional<QString>& desktopId,
                                               const std::optional<QString>& executablePath) {
    // An empty id counts as absent, so the path gets its turn: "/usr/bin/foo" gives
    // "exec:/usr/bin/foo".
    if (desktopId && !desktopId->isEmpty()) {
        return desktopId;
    }
    if (executablePath && !executablePath->isEmpty()) {
        return executablePrefix.toString() + *executablePath;
    }
    return std::nullopt;
}

} // namespace tessarune
