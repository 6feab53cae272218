#pragma once

#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessarune {

class AppCatalog;
class AppChooserReloadButton;
class AppChooserRow;
class AppRowKeys;
class AppChooserSectionHeader;
class AppIconLoader;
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
    AppChooserRow* row(const QString& key) const { return m_rows.value(key, nullptr); }
    SearchField* searchField() const { return m_search; }
    AppChooserReloadButton* reloadButton() const { return m_reload; }
    QLabel* emptyLabel() const { return m_empty; }
    AppChooserSectionHeader* installedHeader() const { return m_installedHeader; }
    QScrollArea* scrollArea() const { return m_scroll; }

signals:
    void picked(const QString& key, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    AppChooserRow* rowFor(const AppRowItem& item);

    RunningAppCatalog& m_running;
    AppCatalog& m_installed;
    AppIconLoader& m_icons;
    QStringList m_existing;
    bool m_started = false;
    std::vector<AppRowItem> m_runningRows;
    std::vector<AppRowItem> m_installedRows;
    QHash<QString, AppChooserRow*> m_rows; // by key, reused across rebuilds
    SearchField* m_search;
    AppRowKeys* m_keys = nullptr;
    AppChooserReloadButton* m_reload;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    AppChooserSectionHeader* m_runningHeader;
    AppChooserSectionHeader* m_installedHeader;
    QLabel* m_empty;
};

} // namespace tessarune
