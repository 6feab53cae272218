#pragma once

#include "Features/Settings/Choosers/AppChooserModel.hpp"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tessarune {

class AppCatalog;
class GlobalSettingsViewModel;
class RunningAppCatalog;

// What the excluded-applications pane decides, without widgets: its rows, built afresh from the two
// catalogs, the view model's excluded list and the search text; what a switch does to the list; and
// what coming on and leaving the screen start and stop. It keeps no list of its own. Main thread.
class ExcludedAppsModel : public QObject {
    Q_OBJECT
public:
    ExcludedAppsModel(GlobalSettingsViewModel& settings, RunningAppCatalog& running, AppCatalog& installed,
                      QObject* parent = nullptr);
    ~ExcludedAppsModel() override;

    // The list after a switch asked for `on`: every copy of the key removed (also when there was none),
    // or the key appended; absent when it is on already and nothing is to change.
    static std::optional<std::vector<QString>> toggled(const std::vector<QString>& list, const QString& key, bool on);

    ExcludedAppSections sections() const;
    // Shown when all three lists are empty; quotes the query exactly as typed.
    QString emptyText() const;
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    bool isOnScreen() const { return m_onScreen; }

    // The switches are usable: the stored settings have been read.
    bool takesEdits() const;
    // A row's switch: one edit of the stored list, for this key alone, which it does not wait for.
    void setExcluded(const QString& key, bool on);
    // The reload button: the running list at once, then a fresh scan of the installed applications.
    void reloadCatalogs();

    // The pane came on screen: follow the running applications and scan the installed ones once.
    void appeared();
    void disappeared();

signals:
    // Anything the rows, the empty state, the banner or the switches' state are drawn from has changed.
    void changed();

private:
    GlobalSettingsViewModel& m_settings;
    RunningAppCatalog& m_running;
    AppCatalog& m_installed;
    QString m_query;
    bool m_onScreen = false;
};

} // namespace tessarune
