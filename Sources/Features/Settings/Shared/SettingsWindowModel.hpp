#pragma once

#include "Data/Models/Profile.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Features/Settings/Shared/SettingsSelection.hpp"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tessarune {

class GlobalLibraryController;
class GlobalSettingsViewModel;
class MenusController;
class SettingsNavigator;

// What the Settings window decides, without widgets: the selection with the selected menu and item
// (the profile editor works on this object as its menu selection), whether the sidebar's panel
// shows, the navigator's requests, adding and deleting application profiles, and what the sidebar
// lists. Main thread only.
class SettingsWindowModel : public MenuSelection {
    Q_OBJECT
public:
    struct Environment {
        MenusController& menus;
        GlobalLibraryController& library;
        GlobalSettingsViewModel& settings;
        SettingsNavigator& navigator;
    };

    explicit SettingsWindowModel(Environment environment, QObject* parent = nullptr);

    MenusController& menus() const { return m_env.menus; }
    // The last failed write of the profiles and menus, none once a write succeeded.
    const std::optional<QString>& menusWriteError() const;

    const SettingsSelection& selection() const { return m_selection; }
    bool sidebarVisible() const { return m_sidebarVisible; }
    qint64 lastAppliedSelectionToken() const { return m_lastAppliedToken; }

    // A click in the sidebar: the selected menu and item stay as they are.
    void select(SettingsSelection selection);
    void setSidebarVisible(bool visible);

    // The window came on screen or left it. On screen, the navigator's requests are applied as they
    // come; a request made meanwhile is applied when the window comes back.
    void setOnScreen(bool onScreen);
    bool isOnScreen() const { return m_onScreen; }
    // Where the window was when it last left the screen (its frame's top left, and its size): a
    // window made again around this model opens there.
    const std::optional<QRect>& lastPlacement() const { return m_lastPlacement; }
    void setLastPlacement(QRect placement) { m_lastPlacement = placement; }
    // Applies the navigator's request unless its token was applied already; true when it did.
    bool applyPendingProfileSelection();

    // Selects the application's profile, creating it with its starter menu first when it has none.
    // An empty name is replaced by the bundle identifier.
    QCoro::Task<> addAppProfile(QString bundleID, QString name);

    // The sidebar's lists and numbers.
    std::vector<Profile> appProfiles() const;
    // Profiles with a bundle identifier (an empty one counts), in name order as file names are
    // ordered (case ignored, digit runs by value) under `collator`; equal names keep their order.
    static std::vector<Profile> sortedAppProfiles(const std::vector<Profile>& profiles, const QCollator& collator);
    static QCollator nameCollator(const QLocale& locale = QLocale());
    static int compareNames(const QString& a, const QString& b, const QCollator& collator);
    // Menus by their profile id, counted in one pass.
    QHash<QUuid, int> menuCounts() const;
    int menuCount(const QUuid& profileID) const;
    int globalMenuCount() const;
    // The global profile's name, "グローバル" when there is none.
    QString globalTitle() const;
    int libraryCount() const;
    int excludedCount() const;
    QStringList existingBundleIDs() const;

    // Deleting an application profile: asked for, then confirmed or cancelled.
    const std::optional<Profile>& profilePendingDelete() const { return m_pendingDelete; }
    void requestDelete(const Profile& profile);
    void cancelDelete();
    // Moves the selection off the profile when it is selected, then removes it in the background.
    void confirmDelete();
    static QString deleteTitle(const QString& name);
    static QString deleteMessage(int menuCount);

signals:
    void selectionChanged();
    void sidebarVisibleChanged();
    // Profiles, menus, the library or the excluded applications changed.
    void sidebarContentChanged();
    void pendingDeleteChanged();
    // A profile's removal is stored.
    void profileDeleted(const QString& name);
    void menusWriteErrorChanged();

private:
    void setSelection(SettingsSelection selection);
    void clearMenuAndItem();
    void setPendingDelete(std::optional<Profile> profile);

    Environment m_env;
    SettingsSelection m_selection = SettingsSelection::profile(std::nullopt);
    bool m_sidebarVisible = true;
    bool m_onScreen = false;
    qint64 m_lastAppliedToken = 0;
    std::optional<Profile> m_pendingDelete;
    std::optional<QRect> m_lastPlacement;
};

} // namespace tessarune
