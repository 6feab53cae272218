/*
 * Turns the lists of running and installed applications into chooser rows. The query and the texts
 * it is compared with are folded alike, so case and Unicode composition do not affect a match. In
 * the excluded pane the sections are filled in order, and a set of keys already listed keeps an
 * application from reappearing in a later one. The last functions choose which state a grid shows
 * and the words for an empty one.
 */
#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include "Core/Services/Implementations/AppIdentity.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QHash>
#include <QSet>

namespace tessarune::AppChooserModel {

QString normalizedQuery(const QString& query) {
    // Composition comes last because lower-casing can itself leave a combining mark: "İ" becomes
    // "i" followed by a dot above.
    return nfc(trimBlanks(query).toLower());
}

bool matches(const QString& q, const QString& name, const QString& key) {
    if (q.isEmpty()) {
        return true;
    }
    return nfc(name.toLower()).contains(q) || nfc(key.toLower()).contains(q);
}

ExcludedAppSections excludedSections(const std::vector<RunningApp>& running, const QStringList& excluded,
                                     const std::vector<InstalledApp>& installed, const QString& query) {
    const QString q = normalizedQuery(query);
    const QSet<QString> excludedSet(excluded.begin(), excluded.end());
    // Keys that already have a row. A running application that fails the match is not entered, so
    // it can still turn up below under its installed name.
    QSet<QString> shown;
    ExcludedAppSections sections;
    for (const RunningApp& app : running) {
        if (matches(q, app.name, app.key)) {
            shown.insert(app.key);
            sections.running.push_back({app.key, app.name, app.url, excludedSet.contains(app.key), app.icon});
        }
    }
    QHash<QString, const InstalledApp*> byID;
    for (const InstalledApp& app : installed) {
        // The first entry wins when two share an id. The pointers stay good because installed is
        // not changed while the map lives.
        if (!byID.contains(app.bundleID)) {
            byID.insert(app.bundleID, &app);
        }
    }
    for (const QString& id : excluded) {
        // An empty key names no application: it stays in the list but gets no row.
        if (id.isEmpty() || shown.contains(id)) {
            continue;
        }
        const InstalledApp* app = byID.value(id, nullptr);
        const QString name = app != nullptr ? app->name : AppIdentity::displayName(id);
        if (!matches(q, name, id)) {
            continue;
        }
        // Also makes an id that stands twice in excluded give one row.
        shown.insert(id);
        std::optional<QString> url;
        if (app != nullptr) {
            url = app->url;
        } else {
            url = AppIdentity::executablePath(id);
        }
        sections.otherExcluded.push_back({id, name, url, true, app != nullptr ? app->icon : QString()});
    }
    if (q.isEmpty()) {
        return sections;
    }
    for (const InstalledApp& app : installed) {
        // An excluded application that matched under its listed name is in shown by now, hence the
        // fixed false below.
        if (shown.contains(app.bundleID) || !matches(q, app.name, app.bundleID)) {
            continue;
        }
        shown.insert(app.bundleID);
        sections.searchResults.push_back({app.bundleID, app.name, app.url, false, app.icon});
    }
    return sections;
}

std::vector<AppRowItem> profileCandidates(const std::vector<RunningApp>& running,
                                          const QStringList& existingProfileBundleIDs, const QString& query) {
    const QString q = normalizedQuery(query);
    const QSet<QString> existing(existingProfileBundleIDs.begin(), existingProfileBundleIDs.end());
    std::vector<AppRowItem> rows;
    for (const RunningApp& app : running) {
        if (matches(q, app.name, app.key)) {
            rows.push_back({app.key, app.name, app.url, existing.contains(app.key), app.icon});
        }
    }
    return rows;
}

std::vector<AppRowItem> installedCandidates(const std::vector<RunningApp>& running,
                                            const std::vector<InstalledApp>& filteredInstalled,
                                            const QStringList& existingProfileBundleIDs, const QString& query) {
    std::vector<AppRowItem> rows;
    // The entries are not matched here: filteredInstalled must come already filtered, and the
    // query only decides whether there are rows at all.
    if (normalizedQuery(query).isEmpty()) {
        return rows;
    }
    QSet<QString> runningKeys;
    // Keys are taken whether or not the application matches the query, so a running one gets no
    // row here even when profileCandidates filtered it out.
    for (const RunningApp& app : running) {
        runningKeys.insert(app.key);
    }
    const QSet<QString> existing(existingProfileBundleIDs.begin(), existingProfileBundleIDs.end());
    for (const InstalledApp& app : filteredInstalled) {
        if (!runningKeys.contains(app.bundleID)) {
            rows.push_back({app.bundleID, app.name, app.url, existing.contains(app.bundleID), app.icon});
        }
    }
    return rows;
}

GridContent gridContent(bool isLoading, bool catalogEmpty, bool filteredEmpty) {
    // A reload over a filled catalog does not go back to loading: with 40 entries and no match,
    // the result is empty.
    if (isLoading && catalogEmpty) {
        return GridContent::loading;
    }
    return filteredEmpty ? GridContent::empty : GridContent::grid;
}

QString gridEmptyText(const QString& query) {
    if (query.isEmpty()) {
        return loc("アプリが見つかりません");
    }
    return loc("「%1」に一致するアプリがありません").arg(query);
}

QString profilePickerEmptyText(const QString& query) {
    if (query.isEmpty()) {
        return loc("開いているアプリがありません");
    }
    return loc("「%1」に一致するアプリがありません").arg(query);
}

} // namespace tessarune::AppChooserModel
