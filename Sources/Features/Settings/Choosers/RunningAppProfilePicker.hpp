#pragma once

#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace tessarune {

class AppCatalog;
class AppChooserReloadButton;
class AppIconLoader;
class AppRowListModel;
class AppRowListView;
class RunningAppCatalog;
class SearchField;

// The chooser of the application for a new per-application profile: the running applications, and
// for a search also the matching installed ones that are not running. Rows of applications that
// already have a profile are marked; a click on any row, or Return on the row the arrow keys reached,
// reports its key and name. It never closes itself. Follows launches and quits while shown.
class RunningAppProfilePicker : public QWidget {
    Q_OBJECT
public:
    RunningAppProfilePicker(RunningAppCatalog& running, AppCatalog& installed, AppIconLoader& icons,
                            QStringList existingBundleIDs, QWidget* parent = nullptr);
    ~RunningAppProfilePicker() override;

    const std::vector<AppRowItem>& runningRows() const { return m_runningRows; }
    const std::vector<AppRowItem>& installedRows() const { return m_installedRows; }
    SearchField* searchField() const { return m_search; }
    AppChooserReloadButton* reloadButton() const { return m_reload; }
    QLabel* emptyLabel() const { return m_empty; }
    // The rows under their headers.
    AppRowListView* list() const { return m_list; }

signals:
    void picked(const QString& key, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // The empty text across the top of the list's viewport, as wide as it is now.
    void placeEmptyText();

    RunningAppCatalog& m_running;
    AppCatalog& m_installed;
    AppIconLoader& m_icons;
    QStringList m_existing;
    bool m_started = false;
    std::vector<AppRowItem> m_runningRows;
    std::vector<AppRowItem> m_installedRows;
    SearchField* m_search;
    AppChooserReloadButton* m_reload;
    AppRowListModel* m_rows;
    AppRowListView* m_list;
    QLabel* m_empty;
};

} // namespace tessarune
