#pragma once

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "Data/Models/Trigger.hpp"
#include "Data/Stores/MenuStoring.hpp"
#include "Data/Stores/SetupCheck.hpp"
#include "Utilities/SerialSection.hpp"
#include "Utilities/SettlingWrites.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class BoardStoring;
class KeyCombo;
struct MenuItemEdit;

// How opening menus.store at start-up went.
struct MenusContainerOpening {
    std::shared_ptr<const DatabaseContainer> container; // null when none could be opened
    bool recoveredFromCorruption = false;                // the unreadable store files were set aside
    QStringList backups;                                 // where they went
    QString failure;                                     // why there is no container
};

// The one view of profiles and menus for the ring runtime and the Settings window: a snapshot of the
// store, look-ups on it, and every change as an operation. Changes take turns (one serial section):
// each applies to the snapshot as the changes before it left it, publishes the result at once (signals
// and the one listener), then awaits the store. A failed write sets `lastWriteError` (and logs one
// line) and reads back what the store holds; a successful one clears it and reads nothing. Profiles
// and menus are read in one store read and published together. Main thread only. Without a store
// every operation does nothing (logged once, unless it is a preview).
//
// It also seeds the starter profiles and menus, turns the older boards into menus once, and opens
// the menus store file.
class MenusController : public QObject {
    Q_OBJECT

public:
    // True while an edit is under way or waits for its turn.
    bool editing() const { return m_section.busy(); }
    // The quit lets the edits settle until `deadline`: each write waits for the store as long as the
    // deadline allows, and one refused because another program holds the store is made again, after a
    // pause, while time is left. `failedWrites` names each write that failed since the last one stored.
    // The store waits for another program's hold no longer than that, reads and writes alike.
    void settleWritesUntil(QDeadlineTimer deadline) {
        m_settling.until(deadline);
        if (m_store) {
            m_store->setWaitDeadline(deadline);
        }
    }
    const QStringList& failedWrites() const { return m_settling.failures(); }
    using IDProvider = std::function<QUuid()>;
    // Maps the identifier of an application as the starter content names it to the one to store.
    using AppIDResolver = std::function<QString(const QString&)>;

    explicit MenusController(QObject* parent = nullptr);
    ~MenusController() override;

    static MenusController& shared();
    // A controller filled with the given data, with no store and a throw-away marker database.
    static std::unique_ptr<MenusController> preview(std::vector<Profile> profiles, std::vector<Menu> menus);

    const std::vector<Profile>& profiles() const { return m_profiles; }
    // The menus as the last publish left them. Held across a publish, the vector may be a snapshot
    // nobody keeps any more: take menusSnapshot() to keep one.
    const std::vector<Menu>& menus() const { return *m_menus; }
    // The same menus, kept as they are for as long as the holder keeps them: a change never edits a
    // snapshot someone holds, it publishes a new one.
    using MenusSnapshot = std::shared_ptr<const std::vector<Menu>>;
    MenusSnapshot menusSnapshot() const { return m_menus; }
    const std::optional<QString>& lastWriteError() const { return m_lastWriteError; }
    const UserDefaults& seedDefaults() const { return m_seedDefaults; }
    void setSeedDefaults(UserDefaults defaults) { m_seedDefaults = std::move(defaults); }

    void setup(std::shared_ptr<MenuStoring> store);
    bool hasStore() const { return m_store != nullptr; }

    QCoro::Task<> load();

    // The add operations return their argument, absent when there is no store.
    QCoro::Task<std::optional<Profile>> addProfile(Profile profile);
    QCoro::Task<> updateProfile(Profile profile);
    QCoro::Task<> removeProfile(QUuid id);
    // The profile of an application with its starter menu, unless that application has one already
    // when this change's turn comes: both in one write, so neither is ever stored without the other.
    enum class AppProfileOutcome { existed, created, failed, noStore };
    QCoro::Task<AppProfileOutcome> addAppProfile(QString bundleID, QString name);
    QCoro::Task<std::optional<Menu>> addMenu(Menu menu);
    // A new menu, with the triggers it carries, entered at the end of its profile's list: all in one
    // write, so a menu is never stored unlisted or without the trigger it was made with. Nothing is
    // written when the profile is gone when this change's turn comes. Answers whether it was stored.
    QCoro::Task<bool> addMenuToProfile(Menu menu);
    // One change of one profile, applied to it as the latest snapshot holds it when the change's turn
    // comes, so edits started close together never undo each other. Nothing is written when the
    // profile is gone or `change` answers false.
    using ProfileChange = std::function<bool(Profile&)>;
    QCoro::Task<> changeProfile(QUuid profileID, ProfileChange change);
    QCoro::Task<> updateMenu(Menu menu);
    // One change of one menu, applied to the menu as the latest snapshot holds it when the change's
    // turn comes, so that edits started close together never undo each other. Nothing is written when
    // the menu is gone or `change` answers false.
    using MenuChange = std::function<bool(Menu&)>;
    QCoro::Task<> changeMenu(QUuid menuID, MenuChange change);
    QCoro::Task<> removeMenu(QUuid id);
    // Applies an item editor's fields to the item with that id in the menu as it stands when this
    // change's turn comes; the item keeps its slot. A menu or item that is gone by then is left alone.
    QCoro::Task<> commitItem(QUuid menuID, MenuItemEdit edit);
    // Replaces the trigger with the same id in place, else appends it.
    QCoro::Task<> addTrigger(Trigger trigger, QUuid menuID);
    QCoro::Task<> setOperationMode(OperationMode mode, QUuid triggerID, QUuid menuID);
    QCoro::Task<> removeTrigger(QUuid triggerID, QUuid menuID);

    // No identifier: the first global profile of the snapshot. An identifier: of the profiles of that
    // application (exact match), the one whose id text sorts first.
    std::optional<Profile> profile(const std::optional<QString>& bundleID) const;
    std::optional<Menu> menu(const QUuid& id) const;
    // The menu in the snapshot, never copied, whatever it holds.
    SharedMenu sharedMenu(const QUuid& id) const;
    // By the menus' own profileID, in snapshot order.
    std::vector<SharedMenu> menusFor(const QUuid& profileID) const;
    int menuCountFor(const QUuid& profileID) const;

    // Seed markers: "seed." + what + ".v2", only ever set to true.
    struct SeedKey {
        static QString bootstrap();
        static QString globalTrigger();
        static QString browser(const QString& bundleID);
        static QString app(const QString& bundleID);
    };
    static const QString arcBundleID;

    bool hasSeeded(const QString& key) const;
    // False when the marker could not be written; true while markers are held.
    bool markSeeded(const QString& key);
    // Markers set from now on are kept in memory until `writeSeedMarks`, so that a launch binds its
    // triggers without waiting on the disk. One lost to a crash before then is set again at the next
    // launch by the check of its own step.
    void holdSeedMarks();
    // Writes the held markers in one write and stops holding them; false when that write failed.
    bool writeSeedMarks();

    struct SeedResult {
        Profile profile;
        std::vector<Menu> menus;
    };
    static QUuid randomID();
    static QString sameAppID(const QString& bundleID) { return bundleID; }

    static SeedResult makeDefaultProfile(const std::vector<Trigger>& triggers, const IDProvider& idProvider = randomID,
                                         const AppIDResolver& appID = sameAppID);
    static SeedResult makeBrowserStarter(const QString& bundleID, const QString& name, const LurelIcon& icon,
                                         const IDProvider& idProvider = randomID);
    static SeedResult makeArcStarter(const IDProvider& idProvider = randomID);
    // A per-application profile whose one empty ring "Main Menu" is its default menu.
    static SeedResult makeAppProfile(const QString& bundleID, const QString& name,
                                     const IDProvider& idProvider = randomID);
    static SeedResult makeMediaAppStarter(const QString& bundleID, const QString& name, const LurelIcon& icon,
                                          const IDProvider& idProvider = randomID);

    // Each reports true only when every write it made succeeded. A starter's marker is set once it is
    // stored or its application already has a profile; a profile list that cannot be read seeds nothing.
    QCoro::Task<bool> seedDefaultIfEmpty(std::vector<Trigger> globalTriggers, AppIDResolver appID = sameAppID);
    QCoro::Task<bool> seedBrowserStarterIfNeeded(QString bundleID, QString name);
    QCoro::Task<bool> seedArcStarterIfNeeded();
    QCoro::Task<bool> seedMediaAppStarterIfNeeded(QString bundleID, QString name, LurelIcon icon);
    QCoro::Task<bool> ensureGlobalMainMenuHasTrigger(std::vector<Trigger> triggers);

    // Once per installation: the boards become profiles and menus when the menus store holds no
    // profile. The marker is set when that is done or there was nothing to do; a store that cannot be
    // read is tried again at the next launch.
    QCoro::Task<bool> migrateIfNeeded(BoardStoring& boards, std::vector<Trigger> globalTriggers);

    // menus.store in the program's folder. Throws StoreLocationError or DatabaseError.
    static std::shared_ptr<const DatabaseContainer> makeLiveContainer();
    // Opens menus.store; a file that is not a readable store of ours is set aside (never over an
    // earlier backup) and a new one made. A busy store or a folder that cannot be made is reported.
    static MenusContainerOpening makeLiveContainerRecovering();

signals:
    void profilesChanged();
    void menusChanged();
    // Each edit, load and seeding step that published menus, even when they compare equal.
    void menusPublished(const std::vector<tessarune::Menu>& menus);
    void lastWriteErrorChanged();

private:
    using Body = std::function<QCoro::Task<>(MenuStoring&)>;
    // Runs inside the turn, on the latest snapshot: publishes its change and gives the write, or
    // nothing when there is nothing to write.
    using Apply = std::function<std::optional<Body>()>;

    // An edit: waits for its turn, applies, calls the listener, writes, restores on failure.
    // Answers whether a write was made and succeeded.
    QCoro::Task<bool> edit(const char* operation, QString label, Apply apply);
    // changeMenu under the name `operation` in the log.
    QCoro::Task<> changeMenuAs(const char* operation, QUuid menuID, MenuChange change);

    // The following run inside a turn only.
    // True when the body succeeded; records the outcome in `lastWriteError` and the log.
    QCoro::Task<bool> runWrite(QString label, Body body);
    // The lists as published before an edit applied: copies, so the edit still changes an unheld
    // snapshot in place.
    struct Published {
        std::vector<Profile> profiles;
        std::vector<Menu> menus;
    };
    // runWrite, then on failure the snapshot is read back from the store; a list that cannot be read
    // back is put back as it was `before` the edit, so a failed edit never stays applied.
    QCoro::Task<bool> writeOrRestore(QString label, Body body, std::optional<Published> before = std::nullopt);
    // Answers whether both lists were read.
    struct ReadLists {
        bool profiles = false;
        bool menus = false;
    };
    QCoro::Task<ReadLists> readSnapshot(bool keepOnFailure);
    // The profiles of the store, or absent (logged) when they cannot be read.
    QCoro::Task<std::optional<std::vector<Profile>>> readProfilesForSeeding(QString step);
    // The profiles with their menus, in one transaction; once they are in, `seededKey` (when given)
    // is marked as seeded.
    QCoro::Task<bool> writeProfilesWithMenus(std::vector<Profile> profiles, std::vector<Menu> menus, QString label,
                                             std::optional<QString> seededKey = std::nullopt);
    // How a seeding or migration step ends: the snapshot read from the store when the step wrote or
    // the last read was not whole; answers `wrote`.
    QCoro::Task<bool> readBackAfterSeeding(bool wrote);
    QCoro::Task<bool> seedStarterIfNeeded(QString key, QString bundleID, SeedResult seed, QString label);

    void notifyMenusChanged();
    // Sets what is given, then signals; both lists change before either signal.
    void publish(std::optional<std::vector<Profile>> profiles, std::optional<std::vector<Menu>> menus);
    // Signals the lists an edit changed in place.
    void announce(bool profilesChange, bool menusChange);
    void setLastWriteError(const std::optional<QString>& text);
    // The menus to change in place; while a snapshot is held elsewhere, a copy of it first.
    std::vector<Menu>& editableMenus();
    void replaceMenus(std::vector<Menu> menus);
    bool ready(const char* operation) { return m_setupCheck.passes(m_store != nullptr, operation); }

    std::vector<Profile> m_profiles;
    std::shared_ptr<std::vector<Menu>> m_menus = std::make_shared<std::vector<Menu>>();
    std::optional<QString> m_lastWriteError;
    UserDefaults m_seedDefaults;
    bool m_holdingSeedMarks = false;
    QStringList m_heldSeedMarks;
    std::shared_ptr<MenuStoring> m_store;
    bool m_snapshotComplete = false; // the last load or reload read both lists
    SettlingWrites m_settling;
    SerialSection m_section;
    SetupCheck m_setupCheck{"MenusController"};
};

} // namespace tessarune
