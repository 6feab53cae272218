/*
 * Serves scripted desktop entries. Look-ups by id and by window class both go through entries(),
 * so they skip hidden entries and try the rest in id order.
 */
#include "Platform/Fake/FakeDesktopAppIndex.hpp"

#include <algorithm>

namespace tessarune {

std::vector<DesktopEntry> FakeDesktopAppIndex::entries() {
    std::vector<DesktopEntry> result;
    std::copy_if(scriptedEntries.begin(), scriptedEntries.end(), std::back_inserter(result),
                 [](const DesktopEntry& entry) { return !entry.hidden; });
    std::sort(result.begin(), result.end(), [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
    return result;
}

std::optional<DesktopEntry> FakeDesktopAppIndex::entry(const QString& id) {
    const QString standIn = standIns.value(id);
    std::optional<DesktopEntry> found;
    for (const DesktopEntry& entry : entries()) {
        if (entry.id == id) {
            return entry;
        }
        if (!standIn.isEmpty() && entry.id == standIn) {
            found = entry;
        }
    }
    return found;
}

WindowApplication FakeDesktopAppIndex::applicationOf(const WindowInfo& window) {
    if (auto found = applications.constFind(window.id); found != applications.constEnd()) {
        return *found;
    }
    for (const DesktopEntry& entry : entries()) {
        // Without the empty check, a window with no class would match the first entry that has no
        // StartupWMClass.
        if (!window.wmClass.isEmpty() && entry.startupWMClass == window.wmClass) {
            return WindowApplication{entry.id, std::nullopt};
        }
    }
    return {};
}

} // namespace tessarune
