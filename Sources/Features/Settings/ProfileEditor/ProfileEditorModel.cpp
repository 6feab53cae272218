/*
 * Decides what a profile editor shows and turns its edits into writes on the menus controller.
 * Reads go from the controller through a cached display order to the shown menu; a publish by the
 * controller drops that cache, while a selection change only announces a redraw. Edits adjust the
 * selection at once where they need to, then hand a coroutine to startDetached, so the stored
 * result arrives later through the controller's signals. Copying fills the clipboard and starts a
 * timed notice, which a newer copy or the model's destruction cancels.
 */
#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"

#include "Data/Models/Trigger.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Utilities/AppClock.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/NameOrder.hpp"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace tessarune {

namespace {

// Waits out the notice, then runs `clear`. The parameters taken by value live in the coroutine's
// frame, but `clock` is a reference and must outlive the wait.
QCoro::Task<> sleepThenClear(AppClock& clock, std::stop_token stop, QPointer<ProfileEditorModel> model,
                             std::function<void()> clear) {
    try {
        auto sleeping = clock.sleep(ProfileEditorModel::copyNoticeSeconds, stop);
        co_await sleeping;
    } catch (const CancellationError&) {
        co_return;
    }
    // `clear` may capture the bare model, so it runs only while the QPointer still finds it. The
    // stop is checked again because it can be requested after the sleep ends but before this line
    // runs.
    if (model && !stop.stop_requested()) {
        clear();
    }
}

} // namespace

ProfileEditorModel::ProfileEditorModel(MenusController& menus, std::optional<QString> bundleID,
                                       MenuSelection& selection, AppClock& clock, QObject* parent)
    : QObject(parent)
    , m_menus(&menus)
    , m_bundleID(std::move(bundleID))
    , m_selection(selection)
    , m_clock(clock) {
    connect(&menus, &MenusController::profilesChanged, this, &ProfileEditorModel::invalidate);
    connect(&menus, &MenusController::menusChanged, this, &ProfileEditorModel::invalidate);
    // The selection plays no part in the display order, so this skips `invalidate` and keeps the
    // cache.
    connect(&selection, &MenuSelection::selectedMenuIDChanged, this, &ProfileEditorModel::changed);
}

ProfileEditorModel::~ProfileEditorModel() { m_noticeStop.request_stop(); }

std::optional<Profile> ProfileEditorModel::profile() const {
    return m_menus->profile(m_bundleID);
}

// Builds the list in two passes: ids the profile lists, then the sorted rest. With `menuIDs` C, X,
// C and owned menus A, B, C named "b", "a", "c", X is unknown and the second C a repeat, so the
// result is C, B, A.
std::vector<SharedMenu> ProfileEditorModel::displayOrder(const Profile& profile, const std::vector<SharedMenu>& owned,
                                                        const NameOrder& order) {
    QHash<QUuid, const SharedMenu*> byID;
    byID.reserve(qsizetype(owned.size()));
    for (const SharedMenu& menu : owned) {
        if (!byID.contains(menu->id())) { // the first menu with an id counts
            // The map points into `owned`, which must stay unchanged until the listed menus are
            // copied out.
            byID.insert(menu->id(), &menu);
        }
    }
    std::vector<SharedMenu> result;
    result.reserve(owned.size());
    QSet<QUuid> listed;
    for (const QUuid& id : profile.menuIDs) {
        const auto found = byID.constFind(id);
        if (found != byID.constEnd() && !listed.contains(id)) {
            listed.insert(id);
            result.push_back(**found);
        }
    }
    std::vector<const SharedMenu*> unlisted;
    // Starting from the listed ids keeps those menus out of the rest; adding to it drops repeated
    // ids among the unlisted.
    QSet<QUuid> seen = listed;
    for (const SharedMenu& menu : owned) {
        if (!seen.contains(menu->id())) {
            seen.insert(menu->id());
            unlisted.push_back(&menu);
        }
    }
    std::stable_sort(unlisted.begin(), unlisted.end(), [&](const SharedMenu* a, const SharedMenu* b) {
        return order.compare((*a)->name, (*b)->name) < 0;
    });
    for (const SharedMenu* menu : unlisted) {
        result.push_back(*menu);
    }
    return result;
}

std::vector<SharedMenu> ProfileEditorModel::profileMenus() const {
    // An engaged but empty cache means "worked out, no menus", so a missing profile is not looked
    // up again until the next publish.
    if (!m_menusCache) {
        const std::optional<Profile> current = profile();
        static const NameOrder order;
        m_menusCache = current ? displayOrder(*current, m_menus->menusFor(current->id()), order)
                               : std::vector<SharedMenu>();
    }
    return *m_menusCache;
}

void ProfileEditorModel::invalidate() {
    // Reset before the signal, since listeners read the menus while handling it.
    m_menusCache.reset();
    emit changed();
}

SharedMenu ProfileEditorModel::shownMenu(const std::vector<SharedMenu>& menus, const std::optional<QUuid>& selectedID,
                                         const std::optional<QUuid>& defaultID) {
    for (const auto& wanted : {selectedID, defaultID}) {
        if (!wanted) {
            continue;
        }
        const auto found =
            std::find_if(menus.begin(), menus.end(), [&](const SharedMenu& m) { return m->id() == *wanted; });
        if (found != menus.end()) {
            return *found;
        }
    }
    return menus.empty() ? nullptr : menus.front();
}

SharedMenu ProfileEditorModel::selectedMenu() const {
    const std::optional<Profile> current = profile();
    return shownMenu(profileMenus(), m_selection.selectedMenuID(), current ? current->defaultMenuID : std::nullopt);
}

QString ProfileEditorModel::profileName() const {
    const std::optional<Profile> current = profile();
    return current ? current->name : L("グローバル");
}

// "  Hi \n" is stored as "Hi"; " \n" gives no label at all.
std::optional<QString> ProfileEditorModel::storedCoreLabel(const QString& typed) {
    // White space and line breaks at both ends, the Unicode separators included.
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

void ProfileEditorModel::select(const QUuid& menuID) {
    m_selection.setSelectedMenuID(menuID);
    // The selected item belonged to the menu shown before, so it does not carry over.
    m_selection.setSelectedItemID(std::nullopt);
}

void ProfileEditorModel::addMenu(const QString& name, MenuType type, const std::optional<TriggerKind>& triggerKind) {
    const std::optional<Profile> current = profile();
    if (!current) {
        return;
    }
    Menu menu(QUuid::createUuid(), current->id(), name, type);
    if (triggerKind) {
        menu.triggers.push_back(Trigger(QUuid::createUuid(), *triggerKind, OperationMode::releaseOrClick));
    }
    // Must come before the move below empties `menu`. Until the new menu is in the profile's list,
    // `shownMenu` does not find this id and falls back to the default or first menu.
    select(menu.id());
    startDetached(m_menus, m_menus->addMenuToProfile(std::move(menu)), QStringLiteral("Adding a menu"));
}

void ProfileEditorModel::deleteMenu(const QUuid& menuID, std::function<void(const QString& name)> deleted) {
    if (profileMenus().size() < 2) {
        return; // a profile's last menu stays
    }
    // Looked up before the removal, because the name is needed for `deleted` once the menu is
    // gone.
    const SharedMenu menu = m_menus->sharedMenu(menuID);
    if (m_selection.selectedMenuID() == menuID) {
        m_selection.setSelectedMenuID(std::nullopt);
    }
    m_selection.setSelectedItemID(std::nullopt);
    // The completion captures the controller rather than the model, so it does not depend on the
    // model still existing.
    startDetached(m_menus, m_menus->removeMenu(menuID), QStringLiteral("Deleting a menu"),
                  [menus = m_menus, menuID, name = menu ? menu->name : QString(), deleted = std::move(deleted)] {
                      // A refused write keeps the menu.
                      if (deleted && !menus->sharedMenu(menuID)) {
                          deleted(name);
                      }
                  });
}

void ProfileEditorModel::setRingEntry(RingEntryMode mode) {
    const std::optional<Profile> current = profile();
    if (!current) {
        return;
    }
    startDetached(m_menus, m_menus->changeProfile(current->id(), [mode](Profile& p) {
        p.ringEntry = mode;
        return true;
    }), QStringLiteral("Setting the ring entry"));
}

void ProfileEditorModel::setCoreLabel(const QString& text) {
    const std::optional<Profile> current = profile();
    if (!current) {
        return;
    }
    // The label is trimmed now, when the lambda is made; an empty result clears the stored label.
    startDetached(m_menus, m_menus->changeProfile(current->id(), [label = storedCoreLabel(text)](Profile& p) {
        p.coreLabel = label;
        return true;
    }), QStringLiteral("Setting the centre label"));
}

bool ProfileEditorModel::copySelectedMenu() {
    // The list marks the shown menu as the selected one, so that is the one copied.
    const SharedMenu shown = selectedMenu();
    if (!shown) {
        return false;
    }
    // The clipboard gets a reference by id, not the menu's contents.
    setCopied(MenuClipboard::menuRef(shown->id()), shown->name);
    return true;
}

void ProfileEditorModel::setCopied(MenuClipboard content, const QString& name) {
    m_clipboard = std::move(content);
    m_copyNotice = CopyNotice::make(name);
    // Needs `m_copyNotice` already set, as the timer reads its id.
    startNoticeTimer();
    emit copyNoticeChanged();
}

void ProfileEditorModel::startNoticeTimer() {
    // A new notice restarts the wait, so the toast goes 1.8 s after the last copy.
    m_noticeStop.request_stop();
    // A stopped source cannot be reused, so each wait gets its own. Copies at 0 s and 1 s cancel
    // the first wait and clear the notice at 2.8 s.
    m_noticeStop = std::stop_source();
    const QUuid id = m_copyNotice->id;
    QPointer<ProfileEditorModel> self(this);
    startDetached(this, sleepThenClear(m_clock, m_noticeStop.get_token(), self, [this, id] {
        // The id check keeps a wait from clearing a notice other than its own.
        if (m_copyNotice && m_copyNotice->id == id) {
            m_copyNotice.reset();
            emit copyNoticeChanged();
        }
    }), QStringLiteral("Clearing the copy notice"));
}

} // namespace tessarune
