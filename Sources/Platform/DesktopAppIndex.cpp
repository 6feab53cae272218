#include "Platform/DesktopAppIndex.hpp"

namespace tessarune {

std::optional<QString> DesktopAppIndex::appKeyOf(const WindowInfo& window) {
    const WindowApplication application = applicationOf(window);
    if (application.desktopId && !application.desktopId->isEmpty()) {
        return application.desktopId;
    }
    if (application.executablePath && !application.executablePath->isEmpty()) {
        return executablePrefix.toString() + *application.executablePath;
    }
    return std::nullopt;
}

} // namespace tessarune
