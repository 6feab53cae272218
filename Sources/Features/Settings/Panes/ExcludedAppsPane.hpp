#pragma once

#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include <QHash>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tessarune {

class AppCatalog;
class AppChooserReloadButton;
class AppChooserRow;
class AppRowKeys;
class AppChooserSectionHeader;
class AppChooserToggle;
class AppIconLoader;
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
    AppChooserRow* row(const QString& key) const { return m_rows.value(key, nullptr); }
    AppChooserToggle* toggle(const QString& key) const;
    SearchField* searchField() const { return m_search; }
    AppChooserReloadButton* reloadButton() const { return m_reload; }
    SettingsWriteErrorBanner* banner() const { return m_banner; }
    ResultEmptyState* emptyState() const { return m_empty; }
    AppChooserSectionHeader* header(int section) const; // 0 running, 1 other excluded, 2 all applications
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    AppChooserRow* rowFor(const AppRowItem& item);

    GlobalSettingsViewModel& m_settings;
    AppIconLoader& m_icons;
    ExcludedAppsModel* m_model;
    ExcludedAppSections m_sections;
    QHash<QString, AppChooserRow*> m_rows; // by key, reused across rebuilds
    QWidget* m_bannerBox;
    SettingsWriteErrorBanner* m_banner;
    SearchField* m_search;
    AppChooserReloadButton* m_reload;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    AppChooserSectionHeader* m_headers[3];
    ResultEmptyState* m_empty;
    AppRowKeys* m_keys = nullptr;
};

} // namespace tessarune
