#include "Features/Settings/Choosers/AppCatalog.hpp"

#include "Features/Settings/Choosers/AppChooserModel.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/RootInstance.hpp"

#include <QFutureWatcher>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessarune {

AppNameOrder::AppNameOrder() {
    QLocale locale;
    // Qt 6.4 ignores the numeric mode under the C locale ("2" would sort after "10" there).
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    m_collator = QCollator(locale);
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

AppCatalog::AppCatalog(DesktopAppIndex& index, QObject* parent) : QObject(parent), m_index(index) {}

AppCatalog& AppCatalog::shared() {
    return RootInstance<AppCatalog>::get("AppCatalog");
}

std::vector<InstalledApp> AppCatalog::appsFrom(const std::vector<DesktopEntry>& entries) {
    std::vector<InstalledApp> apps;
    apps.reserve(entries.size());
    QSet<QString> seen;
    for (const DesktopEntry& entry : entries) {
        // What the desktop's launcher leaves out, the choosers leave out too.
        if (entry.noDisplay || entry.hidden || entry.id.isEmpty() || seen.contains(entry.id)) {
            continue;
        }
        seen.insert(entry.id);
        apps.push_back({entry.id, entry.name.isEmpty() ? entry.id : entry.name, entry.filePath, entry.icon});
    }
    const AppNameOrder order;
    std::stable_sort(apps.begin(), apps.end(),
                     [&order](const InstalledApp& a, const InstalledApp& b) { return order(a.name, b.name); });
    return apps;
}

void AppCatalog::loadIfNeeded() {
    if (!m_didLoad && !m_loading) {
        reload();
    }
}

void AppCatalog::refresh() {
    m_didLoad = false;
    reload();
}

void AppCatalog::reload() {
    const int generation = ++m_generation;
    setLoading(true);
    // The index reads its files off the main thread; building and sorting the rows follows on a
    // worker too, and only the result comes back here, through a watcher this catalog owns.
    auto* watcher = new QFutureWatcher<std::vector<InstalledApp>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        std::vector<InstalledApp> apps;
        try {
            apps = watcher->result();
        } catch (const std::exception& error) {
            AppLog::ui().error(QStringLiteral("The installed applications could not be read: %1")
                                   .arg(QString::fromUtf8(error.what())));
        }
        publish(generation, std::move(apps));
    });
    watcher->setFuture(m_index.freshEntries().then(QtFuture::Launch::Async, [](const std::vector<DesktopEntry>& entries) {
        return appsFrom(entries);
    }));
}

void AppCatalog::publish(int generation, std::vector<InstalledApp> apps) {
    if (generation != m_generation) {
        // A newer scan started after this one: its list stands, this one is stale.
        return;
    }
    if (apps != m_apps) {
        m_apps = std::move(apps);
        emit appsChanged();
    }
    m_didLoad = true;
    setLoading(false);
}

void AppCatalog::setLoading(bool loading) {
    if (m_loading != loading) {
        m_loading = loading;
        emit loadingChanged();
    }
}

std::vector<InstalledApp> AppCatalog::filtered(const QString& query) const {
    const QString q = AppChooserModel::normalizedQuery(query);
    if (q.isEmpty()) {
        return m_apps;
    }
    std::vector<InstalledApp> out;
    for (const InstalledApp& app : m_apps) {
        if (AppChooserModel::matches(q, app.name, app.bundleID)) {
            out.push_back(app);
        }
    }
    return out;
}

} // namespace tessarune
