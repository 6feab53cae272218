/*
 * Keeps the profiles and menus in memory for the interface and brings them in line with the store.
 * An edit waits for its turn in m_section, changes the lists and announces them at once, and then
 * awaits the write. When the write fails, the lists are read back from the store, or returned to
 * their state before the edit if that read fails too, and the lost changes are named in the log.
 * The menu list sits behind a shared pointer and is copied before a change if someone else still
 * holds it, so handed-out menus stay as they were.
 */
#include "Data/Stores/MenusController.hpp"

#include "Data/Database/DatabaseConnection.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Data/Models/MenuItemEdit.hpp"
#include "Data/Models/MenuRemoval.hpp"
#include "Data/Stores/NameOrderedList.hpp"
#include "Data/Stores/StoreWriteRunner.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/RootInstance.hpp"
#include "Data/Stores/WriteFailure.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/UuidText.hpp"

#include <QPointer>

#include <algorithm>

namespace tessarune {

namespace {

// A menu's site as the store keeps it, so that what the ring compares is what a reload would give:
// normalised once, when it comes in; a site the held menu already has is not normalised again.
Menu withStoredSite(Menu menu, const std::vector<Menu>& held) {
    const auto same = std::find_if(held.begin(), held.end(), [&](const Menu& m) { return m.id() == menu.id(); });
    // Normalising is skipped when the incoming site equals the held one, which relies on held
    // menus already having the stored form. A menu with an unknown id is normalised in either
    // case.
    if (same == held.end() || same->urlDomain != menu.urlDomain) {
        menu.urlDomain = Menu::storedSite(menu.urlDomain);
    }
    return menu;
}

} // namespace

MenusController::MenusController(QObject* parent)
    : QObject(parent) {}

MenusController::~MenusController() {
    writeSeedMarks();
}

MenusController& MenusController::shared() {
    // The one the application root made.
    return RootInstance<MenusController>::get("MenusController");
}

// No store is set here, so the lists given are all there is: runWrite and readSnapshot return
// early without one.
std::unique_ptr<MenusController> MenusController::preview(std::vector<Profile> profiles, std::vector<Menu> menus) {
    auto controller = std::make_unique<MenusController>();
    controller->m_profiles = std::move(profiles);
    controller->replaceMenus(std::move(menus));
    controller->m_setupCheck.markPreview();
    // A fresh UUID in the name gives each preview its own settings, separate from those of other
    // previews.
    controller->m_seedDefaults = UserDefaults(QStringLiteral("tessarune.preview.") + uuidText(QUuid::createUuid()));
    return controller;
}

// Operations already under way keep using the previous store, because runWrite and readSnapshot
// hold their own pointer to it.
void MenusController::setup(std::shared_ptr<MenuStoring> store) {
    m_store = std::move(store);
}

// An absent list means "leave as it is", which differs from an empty one, which clears it. Lists
// equal to the held ones are dropped without a signal. The comparisons come before the moves,
// since a moved-from list can no longer be compared.
void MenusController::publish(std::optional<std::vector<Profile>> profiles, std::optional<std::vector<Menu>> menus) {
    const bool profilesChange = profiles && *profiles != m_profiles;
    const bool menusChange = menus && *menus != *m_menus;
    if (profilesChange) {
        m_profiles = std::move(*profiles);
    }
    if (menusChange) {
        replaceMenus(std::move(*menus));
    }
    announce(profilesChange, menusChange);
}

// Copy on write. If a view holds a SharedMenu, the use count is 2 or more and the edit goes to a
// fresh copy, while the view keeps the old list. With a count of 1 the list is edited in place.
// Call this before taking iterators or references for an edit, as those taken earlier may point
// into the old list.
std::vector<Menu>& MenusController::editableMenus() {
    if (m_menus.use_count() > 1) {
        m_menus = std::make_shared<std::vector<Menu>>(*m_menus);
    }
    return *m_menus;
}

// Follows the sharing rule of editableMenus but skips its copy, since the old contents would be
// overwritten anyway.
void MenusController::replaceMenus(std::vector<Menu> menus) {
    if (m_menus.use_count() > 1) {
        m_menus = std::make_shared<std::vector<Menu>>(std::move(menus));
    } else {
        *m_menus = std::move(menus);
    }
}

void MenusController::announce(bool profilesChange, bool menusChange) {
    // Both lists are in place before anyone hears of either.
    if (profilesChange) {
        emit profilesChanged();
    }
    if (menusChange) {
        emit menusChanged();
    }
}

// An unchanged text sends no signal, so two failures in a row with the same message are announced
// once. An absent text clears the error.
void MenusController::setLastWriteError(const std::optional<QString>& text) {
    if (text == m_lastWriteError) {
        return;
    }
    m_lastWriteError = text;
    emit lastWriteErrorChanged();
}

// Unlike menusChanged, this carries the whole list and does not depend on a difference: it is sent
// after an edit that has something to write and after a read, even if the menus came out equal.
void MenusController::notifyMenusChanged() {
    emit menusPublished(*m_menus);
}

// Gives the write to runStoreWrite and turns the outcome into the error text and the settling
// state. It does not touch the lists; putting them right after a failure is the work of
// writeOrRestore.
QCoro::Task<bool> MenusController::runWrite(QString label, Body body) {
    // The local copy keeps the store alive while this coroutine is suspended, even if setup
    // replaces it or the controller goes away.
    const auto store = m_store;
    if (!store) {
        co_return false;
    }
    QPointer<MenusController> self(this);
    auto writing = runStoreWrite(m_settling,
                                 {QStringLiteral("MenuStore"), label, std::chrono::milliseconds(DatabaseConnection::busyTimeoutMs),
                                  SettlingWrites::pause},
                                 [store, body = std::move(body)](std::chrono::milliseconds wait) {
                                     // Set before the body starts its task, so that the wait
                                     // already applies to this write.
                                     store->setWriteBusyWait(wait);
                                     return body(*store);
                                 });
    const StoreWriteOutcome outcome = co_await writing;
    // The controller may have been destroyed during the wait. The outcome is a local value and can
    // still be returned, but no member may be touched from here on.
    if (!self) {
        co_return outcome.stored();
    }
    // Success also clears the error of an earlier write, so the text shown describes the latest
    // write only.
    if (outcome.stored()) {
        m_settling.stored();
        setLastWriteError(std::nullopt);
    } else {
        setLastWriteError(writeFailureText(label));
        AppLog::app().error(QStringLiteral("MenuStore write failed [%1]: %2").arg(label, outcome.failure));
        m_settling.failed(QStringLiteral("menus [%1]").arg(label));
    }
    co_return outcome.stored();
}

namespace {

// Names what `held` has that `stored` does not hold the same: each profile and menu by its name and
// id, a menu with its items' titles. Action contents stay out of the log: a text to type may be a
// secret.
template <class Record, class Describe>
QStringList unstored(const std::vector<Record>& held, const std::vector<Record>& stored, Describe describe) {
    // Compares in both directions. With held {A edited, B} and stored {A, C}, A is listed because
    // it differs, B because the store lacks it, and C as "(removed)" because the removal did not
    // reach the store.
    QStringList lines;
    for (const Record& record : held) {
        const auto same = std::find_if(stored.begin(), stored.end(), [&](const Record& other) { return other.id() == record.id(); });
        if (same == stored.end() || !(*same == record)) {
            lines << describe(record);
        }
    }
    for (const Record& record : stored) {
        if (std::none_of(held.begin(), held.end(), [&](const Record& other) { return other.id() == record.id(); })) {
            lines << describe(record) + QStringLiteral(" (removed)");
        }
    }
    return lines;
}

QString describeProfile(const Profile& profile) {
    return QStringLiteral("profile \"%1\" %2").arg(profile.name, uuidText(profile.id()));
}

QString describeMenu(const Menu& menu) {
    QStringList titles;
    for (const MenuItem& item : menu.items) {
        titles << QLatin1Char('"') + item.title + QLatin1Char('"');
    }
    return QStringLiteral("menu \"%1\" %2 site %3 items [%4]")
        .arg(menu.name, uuidText(menu.id()), menu.urlDomain.value_or(QStringLiteral("-")), titles.join(QStringLiteral(", ")));
}

} // namespace

// Runs the write for a change that is already visible in the lists and undoes the display if it
// fails. The result says whether the write was stored, not whether the restoring worked.
QCoro::Task<bool> MenusController::writeOrRestore(QString label, Body body, std::optional<Published> before) {
    QPointer<MenusController> self(this);
    auto writing = runWrite(label, std::move(body));
    const bool succeeded = co_await writing;
    // With the controller gone there are no lists left to restore.
    if (succeeded || !self) {
        co_return succeeded;
    }
    // The published change is not stored: show what is, and say what is lost.
    const std::vector<Profile> heldProfiles = m_profiles;
    // Holding the pointer is enough to keep the unsaved menus: it raises the use count, so
    // replaceMenus below makes a new list instead of overwriting this one. The profiles have no
    // such sharing and are copied.
    const MenusSnapshot heldMenus = m_menus;
    // With true, a list that cannot be read stays as displayed for now; otherwise it would be
    // emptied before the fallback below could act.
    auto reading = readSnapshot(true);
    const ReadLists read = co_await reading;
    // Falls back list by list. If the menus were read but the profiles were not, the profiles
    // return to their state before the edit, and the menus are passed as absent so that the fresh
    // ones are not overwritten.
    if (self && before && (!read.profiles || !read.menus)) {
        // The store cannot say what it holds: it holds what it held before this edit.
        publish(read.profiles ? std::nullopt : std::optional(std::move(before->profiles)),
                read.menus ? std::nullopt : std::optional(std::move(before->menus)));
        notifyMenusChanged();
    }
    if (self) {
        // Compared after the lists are restored, so the difference is exactly what disappears from
        // view. It is empty if the store turns out to hold the change after all.
        const QStringList lost = unstored(heldProfiles, m_profiles, describeProfile) + unstored(*heldMenus, *m_menus, describeMenu);
        if (!lost.isEmpty()) {
            AppLog::data().error(QStringLiteral("MenuStore [%1] not stored: %2").arg(label, lost.join(QStringLiteral("; "))));
            m_settling.nameLast(lost);
        }
    }
    co_return false;
}

// Publishes what the store holds and reports which lists it could read. It does not enter
// m_section itself; load and edit hold a turn around it, and entering again from there would mean
// queueing behind themselves.
QCoro::Task<MenusController::ReadLists> MenusController::readSnapshot(bool keepOnFailure) {
    const auto store = m_store;
    // Both flags are false here and the held lists stay untouched.
    if (!store) {
        co_return ReadLists{};
    }
    QPointer<MenusController> self(this);
    MenuSnapshot snapshot;
    try {
        auto reading = store->snapshot();
        snapshot = co_await reading;
    } catch (const std::exception& error) {
        // A thrown error concerns the read as a whole, so both lists count as unreadable with the
        // same reason. Failures of a single list arrive inside the snapshot instead.
        snapshot.profilesError = snapshot.menusError = errorDescription(error);
    }
    if (!self) {
        co_return ReadLists{};
    }
    if (!snapshot.profiles) {
        AppLog::data().error(QStringLiteral("MenuStore: the profiles cannot be read: %1").arg(snapshot.profilesError));
    }
    if (!snapshot.menus) {
        AppLog::data().error(QStringLiteral("MenuStore: the menus cannot be read: %1").arg(snapshot.menusError));
    }
    // Taken before the empty lists are filled in below; afterwards an unreadable list would look
    // like one that was read and found empty.
    const ReadLists read{snapshot.profiles.has_value(), snapshot.menus.has_value()};
    m_snapshotComplete = read.profiles && read.menus;
    // A first load shows unreadable lists as empty, whereas a reload after a failed write leaves
    // them absent, so publish keeps what is displayed.
    if (!keepOnFailure) {
        if (!snapshot.profiles) {
            snapshot.profiles.emplace();
        }
        if (!snapshot.menus) {
            snapshot.menus.emplace();
        }
    }
    publish(std::move(snapshot.profiles), std::move(snapshot.menus));
    notifyMenusChanged();
    co_return read;
}

QCoro::Task<> MenusController::load() {
    if (!ready("load")) {
        co_return;
    }
    // The turn is held in a local until the coroutine ends, so no edit can change the lists
    // between the read and its publication.
    auto entering = m_section.enterFor(this);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn) {
        co_return;
    }
    auto reading = readSnapshot(false);
    co_await reading;
}

// The common path of the edits below. Apply changes the lists, announces them and returns the
// store call to make; this function supplies the turn, the state to fall back on and the write.
// True means that the write was stored.
QCoro::Task<bool> MenusController::edit(const char* operation, QString label, Apply apply) {
    if (!ready(operation)) {
        co_return false;
    }
    auto entering = m_section.enterFor(this);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn) {
        co_return false;
    }
    // Taken after the turn is granted, so it includes the results of earlier edits, and before
    // apply runs, so it lacks this one.
    Published before{m_profiles, *m_menus};
    // Apply runs without suspending, so it sees and changes one consistent state. When it returns
    // nothing, no write and no restore follow, so it must leave the lists untouched in that case.
    std::optional<Body> body = apply();
    if (!body) {
        co_return false;
    }
    notifyMenusChanged();
    // The turn stays held through the write and a possible restore. The next edit therefore starts
    // from a settled state and cannot be undone by this one's fallback.
    auto writing = writeOrRestore(std::move(label), std::move(*body), std::move(before));
    const bool written = co_await writing;
    co_return written;
}

// Returns the profile even when the write failed; absent means just that the controller was not
// ready. A failed write shows in the last write error and in the restored list.
QCoro::Task<std::optional<Profile>> MenusController::addProfile(Profile profile) {
    if (!ready("addProfile")) {
        co_return std::nullopt;
    }
    auto editing = edit("addProfile", L("プロファイル作成"), [this, profile]() -> std::optional<Body> {
        announce(upsertInNameOrder(m_profiles, profile), false);
        // The body owns its copy of the profile, because it runs after apply has returned and its
        // captures are gone.
        return [profile](MenuStoring& s) { return s.addProfile(profile); };
    });
    co_await editing;
    co_return profile;
}

// A profile that is not in the list is inserted, which matches what the store does on an update.
QCoro::Task<> MenusController::updateProfile(Profile profile) {
    auto editing = edit("updateProfile", L("プロファイル更新"), [this, profile = std::move(profile)]() -> std::optional<Body> {
        announce(upsertInNameOrder(m_profiles, profile), false);
        return [profile](MenuStoring& s) { return s.updateProfile(profile); };
    });
    co_await editing;
}

// The store is asked to remove the profile even if it is not in the list, for example after a load
// that could not read the profiles. In that case the held menus are left alone.
QCoro::Task<> MenusController::removeProfile(QUuid id) {
    auto editing = edit("removeProfile", L("プロファイル削除"), [this, id]() -> std::optional<Body> {
        // The store removes its menus only with the profile itself.
        if (std::erase_if(m_profiles, [&](const Profile& p) { return p.id() == id; }) > 0) {
            announce(true, std::erase_if(editableMenus(), [&](const Menu& m) { return m.profileID == id; }) > 0);
        }
        return [id](MenuStoring& s) { return s.removeProfile(id); };
    });
    co_await editing;
}

QCoro::Task<MenusController::AppProfileOutcome> MenusController::addAppProfile(QString bundleID, QString name) {
    if (!ready("addAppProfile")) {
        co_return AppProfileOutcome::noStore;
    }
    QPointer<MenusController> self(this);
    std::optional<AppProfileOutcome> outcome;
    // The outcome is captured by reference. That holds because it lives in this coroutine, which
    // waits for the edit to end before it goes on.
    auto editing = edit("addAppProfile", L("プロファイル作成"),
                        [this, bundleID, name, &outcome]() -> std::optional<Body> {
        // Decided on the latest snapshot, so a second pick of the same application finds the first.
        if (profile(bundleID)) {
            outcome = AppProfileOutcome::existed;
            return std::nullopt;
        }
        // The result must contain at least one menu, as the first one is put in the list below.
        // The store call receives the complete result.
        SeedResult made = makeAppProfile(bundleID, name);
        const bool profilesChange = upsertInNameOrder(m_profiles, made.profile);
        const bool menusChange = upsertInNameOrder(editableMenus(), made.menus.front());
        announce(profilesChange, menusChange);
        outcome = AppProfileOutcome::created;
        return [made = std::move(made)](MenuStoring& s) { return s.addProfilesAndMenus({made.profile}, made.menus); };
    });
    co_await editing;
    // Needed because the check below reads the profile list, a member of the controller.
    if (!self) {
        co_return AppProfileOutcome::failed;
    }
    // A failed write puts the lists back, so an outcome of "created" may no longer be true by now.
    // Looking the profile up again settles it.
    if (outcome == AppProfileOutcome::created && !profile(bundleID)) {
        co_return AppProfileOutcome::failed; // read back without it
    }
    // Still unset if the edit ended before apply ran, for instance when no turn was granted; that
    // counts as failed.
    co_return outcome.value_or(AppProfileOutcome::failed);
}

QCoro::Task<std::optional<Menu>> MenusController::addMenu(Menu menu) {
    if (!ready("addMenu")) {
        co_return std::nullopt;
    }
    // Done before the edit starts so that the menu returned to the caller has the same site as the
    // one in the list and in the store.
    menu = withStoredSite(std::move(menu), *m_menus);
    auto editing = edit("addMenu", L("メニュー作成"), [this, menu]() -> std::optional<Body> {
        announce(false, upsertInNameOrder(editableMenus(), menu));
        return [menu](MenuStoring& s) { return s.addMenu(menu); };
    });
    co_await editing;
    co_return menu;
}

// Stores the menu together with its entry in the owning profile. The result is false if that
// profile is not in the list or the write failed.
QCoro::Task<bool> MenusController::addMenuToProfile(Menu menu) {
    menu = withStoredSite(std::move(menu), *m_menus);
    auto editing = edit("addMenuToProfile", L("メニュー作成"), [this, menu]() -> std::optional<Body> {
        const auto owner = std::find_if(m_profiles.begin(), m_profiles.end(),
                                        [&](const Profile& p) { return p.id() == menu.profileID; });
        if (owner == m_profiles.end()) {
            return std::nullopt;
        }
        // A copy, because the insertion into the sorted list may move elements and leave the
        // iterator pointing elsewhere.
        Profile entered = *owner;
        // Keeps the id unique in the profile: with menuIDs [A], adding B gives [A, B], and adding
        // B again leaves [A, B].
        if (std::find(entered.menuIDs.begin(), entered.menuIDs.end(), menu.id()) == entered.menuIDs.end()) {
            entered.menuIDs.push_back(menu.id());
        }
        const bool profilesChange = upsertInNameOrder(m_profiles, entered);
        const bool menusChange = upsertInNameOrder(editableMenus(), menu);
        announce(profilesChange, menusChange);
        return [entered = std::move(entered), menu](MenuStoring& s) { return s.addProfilesAndMenus({entered}, {menu}); };
    });
    const bool written = co_await editing;
    co_return written;
}

// The caller passes a change instead of a finished profile, so it is applied to the state at its
// turn and not to an older copy.
QCoro::Task<> MenusController::changeProfile(QUuid profileID, ProfileChange change) {
    auto editing = edit("changeProfile", L("プロファイル更新"),
                        [this, profileID, change = std::move(change)]() -> std::optional<Body> {
        const auto found = std::find_if(m_profiles.begin(), m_profiles.end(),
                                        [&](const Profile& p) { return p.id() == profileID; });
        if (found == m_profiles.end()) {
            return std::nullopt;
        }
        Profile changed = *found;
        // The change works on a copy, so when it returns false whatever it did to that copy is
        // discarded and nothing is announced or written.
        if (!change(changed)) {
            return std::nullopt;
        }
        announce(upsertInNameOrder(m_profiles, changed), false);
        return [changed = std::move(changed)](MenuStoring& s) { return s.updateProfile(changed); };
    });
    co_await editing;
}

QCoro::Task<> MenusController::updateMenu(Menu menu) {
    // The lambda is mutable because it replaces its captured menu. The comparison with the held
    // site happens inside the turn, against the list as earlier edits left it.
    auto editing = edit("updateMenu", L("メニュー更新"), [this, menu = std::move(menu)]() mutable -> std::optional<Body> {
        menu = withStoredSite(std::move(menu), *m_menus);
        announce(false, upsertInNameOrder(editableMenus(), menu));
        return [menu](MenuStoring& s) { return s.updateMenu(menu); };
    });
    co_await editing;
}

QCoro::Task<> MenusController::changeMenu(QUuid menuID, MenuChange change) {
    auto changing = changeMenuAs("changeMenu", menuID, std::move(change));
    co_await changing;
}

// Applies a change to the menu as it is when the turn comes. If one queued edit renames a menu and
// the next removes a trigger, the second starts from the renamed menu and both survive.
QCoro::Task<> MenusController::changeMenuAs(const char* operation, QUuid menuID, MenuChange change) {
    auto editing = edit(operation, L("メニュー更新"),
                        [this, menuID, change = std::move(change)]() -> std::optional<Body> {
        std::optional<Menu> changed = menu(menuID);
        // A missing menu or a refused change ends the edit here, before the held list is touched.
        if (!changed || !change(*changed)) {
            return std::nullopt;
        }
        changed = withStoredSite(std::move(*changed), *m_menus);
        announce(false, upsertInNameOrder(editableMenus(), *changed));
        return [menu = std::move(*changed)](MenuStoring& s) { return s.updateMenu(menu); };
    });
    co_await editing;
}

// The held lists change only if the menu is known, but the store is asked in either case, so a
// menu missing from the lists can still be removed there.
QCoro::Task<> MenusController::removeMenu(QUuid id) {
    auto editing = edit("removeMenu", L("メニュー削除"), [this, id]() -> std::optional<Body> {
        if (menu(id)) {
            // As the store does it: the menu, the items that open it, and its place in every profile.
            std::vector<Menu>& menus = editableMenus();
            std::erase_if(menus, [&](const Menu& m) { return m.id() == id; });
            for (Menu& other : menus) {
                MenuRemoval::dropItemsOpening(other, id);
            }
            bool profilesChange = false;
            for (Profile& profile : m_profiles) {
                // The |= operator does not short-circuit, so the remaining profiles are still
                // visited after the first one has changed. Writing it with || and the flag first
                // would skip them.
                profilesChange |= MenuRemoval::forgetMenu(profile, id);
            }
            announce(profilesChange, true);
        }
        return [id](MenuStoring& s) { return s.removeMenu(id); };
    });
    co_await editing;
}

// The edit is tried on the items in order and stops at the first one that accepts it. If none
// does, the change is refused and nothing is written.
QCoro::Task<> MenusController::commitItem(QUuid menuID, MenuItemEdit change) {
    auto changing = changeMenuAs("commitItem", menuID, [change = std::move(change)](Menu& menu) {
        return std::any_of(menu.items.begin(), menu.items.end(), [&](MenuItem& item) { return change.applyTo(item); });
    });
    co_await changing;
}

// The trigger edits read the menu when their turn comes, so edits of one menu never undo each other.

QCoro::Task<> MenusController::addTrigger(Trigger trigger, QUuid menuID) {
    auto changing = changeMenuAs("addTrigger", menuID, [trigger = std::move(trigger)](Menu& menu) {
        // A trigger whose id is already present is replaced in its place, so the order stays and
        // no id appears twice.
        const auto it = std::find_if(menu.triggers.begin(), menu.triggers.end(),
                                     [&](const Trigger& t) { return t.id() == trigger.id(); });
        if (it != menu.triggers.end()) {
            *it = trigger;
        } else {
            menu.triggers.push_back(trigger);
        }
        return true; // written also when it was there already
    });
    co_await changing;
}

QCoro::Task<> MenusController::setOperationMode(OperationMode mode, QUuid triggerID, QUuid menuID) {
    auto changing = changeMenuAs("setOperationMode", menuID, [mode, triggerID](Menu& menu) {
        const auto it = std::find_if(menu.triggers.begin(), menu.triggers.end(),
                                     [&](const Trigger& t) { return t.id() == triggerID; });
        // A trigger that is gone or already in this mode needs no write, so the edit ends without
        // a signal.
        if (it == menu.triggers.end() || it->operationMode() == mode) {
            return false;
        }
        it->setOperationMode(mode);
        return true;
    });
    co_await changing;
}

QCoro::Task<> MenusController::removeTrigger(QUuid triggerID, QUuid menuID) {
    auto changing = changeMenuAs("removeTrigger", menuID, [triggerID](Menu& menu) {
        // Removing a trigger that is not there counts as no change and causes no write.
        return std::erase_if(menu.triggers, [&](const Trigger& t) { return t.id() == triggerID; }) > 0;
    });
    co_await changing;
}

// Without an identifier this finds the first profile that has none, the global one. With an
// identifier it scans the whole list, because several profiles may name the same application and
// the smallest id text decides.
std::optional<Profile> MenusController::profile(const std::optional<QString>& bundleID) const {
    if (!bundleID) {
        const auto it = std::find_if(m_profiles.begin(), m_profiles.end(),
                                     [](const Profile& p) { return !p.appBundleID.has_value(); });
        return it == m_profiles.end() ? std::nullopt : std::optional(*it);
    }
    const Profile* best = nullptr;
    for (const Profile& p : m_profiles) {
        if (p.appBundleID == bundleID && (!best || uuidText(p.id()) < uuidText(best->id()))) {
            best = &p;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

std::optional<Menu> MenusController::menu(const QUuid& id) const {
    const auto it = std::find_if(m_menus->begin(), m_menus->end(), [&](const Menu& m) { return m.id() == id; });
    return it == m_menus->end() ? std::nullopt : std::optional(*it);
}

// The pointer refers to one menu but shares ownership of the whole list, so no menu is copied and
// the list lives as long as the pointer. A later edit then works on a new list, and the holder
// keeps seeing the old state until it asks again.
SharedMenu MenusController::sharedMenu(const QUuid& id) const {
    const auto it = std::find_if(m_menus->begin(), m_menus->end(), [&](const Menu& m) { return m.id() == id; });
    return it == m_menus->end() ? nullptr : SharedMenu(m_menus, &*it);
}

// The results come in the order of the held list, and each of them keeps that list alive. An
// unknown profile gives an empty vector.
std::vector<SharedMenu> MenusController::menusFor(const QUuid& profileID) const {
    std::vector<SharedMenu> out;
    for (const Menu& menu : *m_menus) {
        if (menu.profileID == profileID) {
            out.emplace_back(m_menus, &menu);
        }
    }
    return out;
}

// Counts without creating shared pointers, so asking for a number does not make the next edit copy
// the list.
int MenusController::menuCountFor(const QUuid& profileID) const {
    return int(std::count_if(m_menus->begin(), m_menus->end(), [&](const Menu& m) { return m.profileID == profileID; }));
}

} // namespace tessarune
