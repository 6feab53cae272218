#pragma once

#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessarune {

// One row of an application chooser.
struct AppRowItem {
    QString key; // application key or desktop-entry id
    QString name;
    std::optional<QString> url; // what the row's icon is found by: a desktop entry's file or an executable
    bool isOn = false;          // excluded, or already has a profile
    QString icon;               // the entry's Icon= when known

    bool operator==(const AppRowItem&) const = default;
};

// The three lists of the excluded-applications pane.
struct ExcludedAppSections {
    std::vector<AppRowItem> running;
    std::vector<AppRowItem> otherExcluded;
    std::vector<AppRowItem> searchResults;

    bool operator==(const ExcludedAppSections&) const = default;
};

// The rows of the application choosers, built from the catalogs' lists; pure.
namespace AppChooserModel {

// Blanks trimmed from both ends, lower-cased, in canonical form.
QString normalizedQuery(const QString& query);
// A blank query matches everything; else the lower-cased name, failing that the key, contains it.
bool matches(const QString& normalizedQuery, const QString& name, const QString& key);

ExcludedAppSections excludedSections(const std::vector<RunningApp>& running, const QStringList& excluded,
                                     const std::vector<InstalledApp>& installed, const QString& query);
std::vector<AppRowItem> profileCandidates(const std::vector<RunningApp>& running,
                                          const QStringList& existingProfileBundleIDs, const QString& query);
// The installed applications for a non-blank search that are not running, marked when a profile
// exists; empty for a blank search.
std::vector<AppRowItem> installedCandidates(const std::vector<RunningApp>& running,
                                            const std::vector<InstalledApp>& filteredInstalled,
                                            const QStringList& existingProfileBundleIDs, const QString& query);

// What the application grid shows: the loading state only while the first scan runs, else the
// empty result or the cells.
enum class GridContent { loading, empty, grid };
GridContent gridContent(bool isLoading, bool catalogEmpty, bool filteredEmpty);
// The grid's empty text: "no applications" for an empty query, else the query quoted as typed.
QString gridEmptyText(const QString& query);
// The profile picker's empty text, shown when neither section has a row.
QString profilePickerEmptyText(const QString& query);

} // namespace AppChooserModel

} // namespace tessarune
