/*
 * Joins the running applications, the installed ones and the stored exclusions into the pane's
 * rows, and turns a switch into an edit of the stored list. Signals from all three sources are
 * merged into changed(), upon which the listener asks for sections() again. The running catalog is
 * followed between appeared() and disappeared(), with the on-screen flag keeping start and stop
 * paired.
 */
#include "Features/Settings/Panes/ExcludedAppsModel.hpp"

#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <algorithm>

namespace tessarune {

ExcludedAppsModel::ExcludedAppsModel(GlobalSettingsViewModel& settings, RunningAppCatalog& running,
                                     AppCatalog& installed, QObject* parent)
    : QObject(parent), m_settings(settings), m_running(running), m_installed(installed) {
    connect(&m_running, &RunningAppCatalog::appsChanged, this, &ExcludedAppsModel::changed);
    connect(&m_installed, &AppCatalog::appsChanged, this, &ExcludedAppsModel::changed);
    connect(&m_settings, &GlobalSettingsViewModel::excludedBundleIDsChanged, this, &ExcludedAppsModel::changed);
    connect(&m_settings, &GlobalSettingsViewModel::lastWriteErrorChanged, this, &ExcludedAppsModel::changed);
    connect(&m_settings, &GlobalSettingsViewModel::loaded, this, &ExcludedAppsModel::changed);
}

// Stops the catalog if the pane goes without disappearing first, so the catalog must outlive this
// model.
ExcludedAppsModel::~ExcludedAppsModel() {
    if (m_onScreen) {
        m_running.stop();
    }
}

// For [a, b, a], switching a off gives [b], while switching b on gives nothing to do. A new key
// goes to the end, so the order of the others is kept.
std::optional<std::vector<QString>> ExcludedAppsModel::toggled(const std::vector<QString>& list, const QString& key,
                                                                bool on) {
    std::vector<QString> copy = list;
    if (!on) {
        copy.erase(std::remove(copy.begin(), copy.end(), key), copy.end());
        return copy;
    }
    if (std::find(copy.begin(), copy.end(), key) != copy.end()) {
        return std::nullopt;
    }
    copy.push_back(key);
    return copy;
}

ExcludedAppSections ExcludedAppsModel::sections() const {
    const std::vector<QString>& excluded = m_settings.excludedBundleIDs();
    return AppChooserModel::excludedSections(m_running.apps(), QStringList(excluded.begin(), excluded.end()),
                                             m_installed.apps(), m_query);
}

QString ExcludedAppsModel::emptyText() const {
    if (m_query.isEmpty()) {
        return loc("開いているアプリがありません");
    }
    // The query goes in through a single arg() call, so a "%1" typed by the user is not replaced
    // in turn.
    return loc("「%1」に一致するアプリがありません").arg(m_query);
}

void ExcludedAppsModel::setQuery(const QString& query) {
    // An unchanged query is dropped here, which spares the listeners a needless rebuild.
    if (query != m_query) {
        m_query = query;
        emit changed();
    }
}

bool ExcludedAppsModel::takesEdits() const {
    return m_settings.isLoaded();
}

void ExcludedAppsModel::setExcluded(const QString& key, bool on) {
    // Tested on the shown list first. Switching off always yields a list, so it goes on to the
    // store even when the key is not shown as excluded.
    if (!toggled(m_settings.excludedBundleIDs(), key, on)) {
        return;
    }
    // The switch of this one key, applied to the list as stored when the store runs it.
    auto changing = m_settings.edit([key, on](GlobalSettings& settings) {
        // Asked again because the stored list may differ from the shown one; if the key is already
        // there, the list is left alone. The lambda holds copies of `key` and `on` and no pointer
        // to this model.
        if (std::optional<std::vector<QString>> list = toggled(settings.excludedBundleIDs, key, on)) {
            settings.excludedBundleIDs = std::move(*list);
        }
    });
    startDetached(&m_settings, std::move(changing), QStringLiteral("Saving the excluded applications"));
}

void ExcludedAppsModel::reloadCatalogs() {
    m_running.refresh();
    m_installed.refresh();
}

// The flag makes repeated calls harmless: a pane may report itself shown again without having
// disappeared. The installed applications have no counterpart in disappeared(), since they are
// loaded and not followed.
void ExcludedAppsModel::appeared() {
    if (m_onScreen) {
        return;
    }
    m_onScreen = true;
    m_running.start();
    m_installed.loadIfNeeded();
}

void ExcludedAppsModel::disappeared() {
    if (!m_onScreen) {
        return;
    }
    m_onScreen = false;
    m_running.stop();
}

} // namespace tessarune
