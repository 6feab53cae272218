#pragma once

#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include <QHash>
#include <QWidget>

namespace tessarune {

class AppCatalog;
class AppChooserReloadButton;
class AppIconLoader;
class AppRowListModel;
class AppRowListView;
class ExcludedAppsModel;
class GlobalSettingsViewModel;
class ResultEmptyState;
class RunningAppCatalog;
class SearchField;
class SettingsWriteErrorBanner;

// The pane of the applications in which the ring never opens: the running applications, the other
// excluded ones and, for a search, the installed ones, each row ending in a switch that is on while
// the application is excluded. A switch edits the global settings and saves them at once; a failed
// save shows in the red banner on top. The switches take edits once the settings are read. Follows
// launches and quits while shown. From the search field or the list, Up/Down pick a row and Return
// (or Space in the list) flips its switch; the list is the rows' one Tab stop, its switches none.
class ExcludedAppsPane : public QWidget {
    Q_OBJECT
public:
    ExcludedAppsPane(GlobalSettingsViewModel& settings, RunningAppCatalog& running, AppCatalog& installed,
                     AppIconLoader& icons, QWidget* parent = nullptr);
    ~ExcludedAppsPane() override;

    ExcludedAppsModel& model() const { return *m_model; }
    // The rows as last drawn, section by section.
    const ExcludedAppSections& shownSections() const { return m_sections; }
    SearchField* searchField() const { return m_search; }
    AppChooserReloadButton* reloadButton() const { return m_reload; }
    SettingsWriteErrorBanner* banner() const { return m_banner; }
    ResultEmptyState* emptyState() const { return m_empty; }
    // Whether a section's header is listed: 0 running, 1 other excluded, 2 all applications.
    bool showsHeader(int section) const;
    // The rows, their headers and switches: the pane's one list.
    AppRowListView* list() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void placeEmptyState();

    GlobalSettingsViewModel& m_settings;
    AppIconLoader& m_icons;
    ExcludedAppsModel* m_model;
    ExcludedAppSections m_sections;
    QWidget* m_bannerBox;
    SettingsWriteErrorBanner* m_banner;
    SearchField* m_search;
    AppChooserReloadButton* m_reload;
    AppRowListModel* m_rows;
    AppRowListView* m_list;
    ResultEmptyState* m_empty;
    QHash<QString, QString> m_lettingGo; // key -> name: an exclusion let go of whose row is still shown
};

} // namespace tessarune
