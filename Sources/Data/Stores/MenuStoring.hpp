#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"

#include <QDeadlineTimer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

namespace tessarune {

// Profiles and menus as read together. A list that could not be read is absent, with the reason.
struct MenuSnapshot {
    std::optional<std::vector<Profile>> profiles;
    std::optional<std::vector<Menu>> menus;
    QString profilesError;
    QString menusError;
};

// What the menus controller needs of the menu store. Every operation is awaited and may throw the
// store's error; a missing record is no error (look-ups give absent, removals do nothing, updates
// insert). Each write is one transaction: when it fails, nothing of it is stored.
class MenuStoring {
public:
    virtual ~MenuStoring() = default;
    // How long each write from now on waits at most for another program's hold on the store.
    virtual void setWriteBusyWait(std::chrono::milliseconds wait) = 0;
    // From now on no statement waits for such a hold past `deadline` (the quit's settle), whatever
    // the write's busy wait, so an attempt begun near the end does not outlast it.
    virtual void setWaitDeadline(QDeadlineTimer /*deadline*/) {}

    virtual QCoro::Task<> addProfile(Profile profile) = 0;
    virtual QCoro::Task<> updateProfile(Profile profile) = 0;
    // Several profiles in one transaction.
    virtual QCoro::Task<> addProfiles(std::vector<Profile> profiles) = 0;
    // Sorted by name as file names are listed.
    virtual QCoro::Task<std::vector<Profile>> allProfiles() = 0;
    virtual QCoro::Task<std::optional<Profile>> profile(QUuid id) = 0;
    // The profile of that application (no identifier: the global profile); of several, the one whose
    // id text sorts first.
    virtual QCoro::Task<std::optional<Profile>> profileForBundleID(std::optional<QString> bundleID) = 0;
    // The profile and every menu whose profileID is its id.
    virtual QCoro::Task<> removeProfile(QUuid id) = 0;

    // Both lists in one read, as one saved state.
    virtual QCoro::Task<MenuSnapshot> snapshot() = 0;
    // Profiles together with their menus in one transaction: either all are stored or none.
    virtual QCoro::Task<> addProfilesAndMenus(std::vector<Profile> profiles, std::vector<Menu> menus) = 0;

    virtual QCoro::Task<> addMenu(Menu menu) = 0;
    virtual QCoro::Task<> updateMenu(Menu menu) = 0;
    // Several menus in one transaction.
    virtual QCoro::Task<> addMenus(std::vector<Menu> menus) = 0;
    virtual QCoro::Task<std::vector<Menu>> allMenus() = 0;
    virtual QCoro::Task<std::optional<Menu>> menu(QUuid id) = 0;
    virtual QCoro::Task<std::vector<Menu>> menusFor(QUuid profileID) = 0;
    // The menu, the items of other menus that open it, and its place in every profile.
    virtual QCoro::Task<> removeMenu(QUuid id) = 0;
};

} // namespace tessarune
