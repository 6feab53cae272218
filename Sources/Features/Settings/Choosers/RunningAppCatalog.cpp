/*
 * Turns the windows on the taskbar into a sorted list with one row per application and tells views
 * when that list changes. start() counts a viewer, refreshes once and hooks the window system's
 * client-list observer; the observer calls refresh(), which replaces m_apps and emits
 * appsChanged() when something differs. Each start() needs one stop(), as the count decides when
 * the observer is dropped.
 */
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"

#include "Core/Services/Implementations/AppIdentity.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/WindowSystem.hpp"
#include "Utilities/RootInstance.hpp"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace tessarune {

RunningAppCatalog::RunningAppCatalog(WindowSystem& windows, DesktopAppIndex& index, std::optional<QString> ownKey,
                                     std::optional<qint64> ownPid, QObject* parent)
    : QObject(parent), m_windows(windows), m_index(index), m_ownKey(std::move(ownKey)), m_ownPid(ownPid) {}

RunningAppCatalog& RunningAppCatalog::shared() {
    return RootInstance<RunningAppCatalog>::get("RunningAppCatalog");
}

RunningAppCatalog::~RunningAppCatalog() {
    if (m_watching) {
        m_windows.setClientListObserver({});
    }
}

std::vector<RunningApp> RunningAppCatalog::enumerate() const {
    std::vector<RunningApp> apps;
    QSet<QString> seen;
    for (const WindowInfo& window : m_windows.taskbarWindows()) {
        if (m_ownPid && window.pid && *window.pid == *m_ownPid) {
            continue;
        }
        const WindowApplication application = m_index.applicationOf(window);
        const std::optional<QString> key = AppIdentity::key(application.desktopId, application.executablePath);
        // The first window of an application decides its row: three windows with one key give one
        // row. A window that yields no key is left out.
        if (!key || (m_ownKey && *m_ownKey == *key) || seen.contains(*key)) {
            continue;
        }
        seen.insert(*key);
        RunningApp app;
        app.key = *key;
        std::optional<DesktopEntry> entry;
        if (application.desktopId && !application.desktopId->isEmpty()) {
            entry = m_index.entry(*application.desktopId);
        }
        app.name = entry && !entry->name.isEmpty() ? entry->name : AppIdentity::displayName(*key);
        if (entry && !entry->filePath.isEmpty()) {
            app.url = entry->filePath;
            app.icon = entry->icon;
        } else if (application.executablePath && !application.executablePath->isEmpty()) {
            app.url = application.executablePath;
        }
        apps.push_back(std::move(app));
    }
    const AppNameOrder order;
    // Applications with equal names keep the order of their windows, so an unchanged window order
    // gives an unchanged list and refresh() stays silent.
    std::stable_sort(apps.begin(), apps.end(),
                     [&order](const RunningApp& a, const RunningApp& b) { return order(a.name, b.name); });
    return apps;
}

void RunningAppCatalog::refresh() {
    std::vector<RunningApp> apps = enumerate();
    if (apps != m_apps) {
        // Stored before the signal, because slots read apps() while it is being emitted.
        m_apps = std::move(apps);
        emit appsChanged();
    }
}

void RunningAppCatalog::start() {
    ++m_viewers;
    refresh();
    if (!m_watching) {
        m_watching = true;
        // The QPointer turns null when the catalog is destroyed, so a callback still held
        // elsewhere does nothing.
        QPointer<RunningAppCatalog> self(this);
        m_windows.setClientListObserver([self] {
            if (self) {
                self->refresh();
            }
        });
    }
}

void RunningAppCatalog::stop() {
    const int before = m_viewers;
    m_viewers = std::max(m_viewers - 1, 0);
    // With two viewers, before is 2 and the observer stays; with one it is 1 and the observer
    // goes. A surplus stop() leaves the count at 0.
    if (before - 1 <= 0 && m_watching) {
        m_watching = false;
        m_windows.setClientListObserver({});
    }
}

} // namespace tessarune
