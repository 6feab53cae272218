/*
 * Holds the Settings window's selection and derives the sidebar's content from the stores on each
 * call, keeping no copy of it. Changes in the profiles, menus, library and exclusions come out as
 * a single signal, after which listeners read the lists again. Requests from the navigator are
 * recognised by their token and wait while the window is off screen. Adding and deleting a profile
 * run asynchronously through the menus controller, so the code after them checks what still holds
 * once they finish.
 */
#include "Features/Settings/Shared/SettingsWindowModel.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Shared/SettingsNavigator.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <QPointer>

#include <algorithm>

namespace tessarune {

SettingsWindowModel::SettingsWindowModel(Environment environment, QObject* parent)
    : MenuSelection(parent)
    , m_env(environment) {
    // A request made off screen is dropped here but not lost: the navigator keeps it, and
    // setOnScreen() applies it later.
    connect(&m_env.navigator, &SettingsNavigator::selectionTokenChanged, this, [this] {
        if (m_onScreen) {
            applyPendingProfileSelection();
        }
    });
    connect(&m_env.menus, &MenusController::profilesChanged, this, &SettingsWindowModel::sidebarContentChanged);
    connect(&m_env.menus, &MenusController::menusChanged, this, &SettingsWindowModel::sidebarContentChanged);
    connect(&m_env.menus, &MenusController::lastWriteErrorChanged, this, &SettingsWindowModel::menusWriteErrorChanged);
    connect(&m_env.library, &GlobalLibraryController::libraryChanged, this, &SettingsWindowModel::sidebarContentChanged);
    connect(&m_env.settings, &GlobalSettingsViewModel::excludedBundleIDsChanged, this,
            &SettingsWindowModel::sidebarContentChanged);
}

const std::optional<QString>& SettingsWindowModel::menusWriteError() const {
    return m_env.menus.lastWriteError();
}

void SettingsWindowModel::setSelection(SettingsSelection selection) {
    // An equal selection emits nothing, so clicking the selected row again causes no refresh.
    if (selection == m_selection) {
        return;
    }
    m_selection = std::move(selection);
    emit selectionChanged();
}

void SettingsWindowModel::clearMenuAndItem() {
    setSelectedMenuID(std::nullopt);
    setSelectedItemID(std::nullopt);
}

void SettingsWindowModel::select(SettingsSelection selection) {
    setSelection(std::move(selection));
}

void SettingsWindowModel::setSidebarVisible(bool visible) {
    if (visible != m_sidebarVisible) {
        m_sidebarVisible = visible;
        emit sidebarVisibleChanged();
    }
}

void SettingsWindowModel::setOnScreen(bool onScreen) {
    // The flag is set first, so that a request made by a listener during the call below is applied
    // as well.
    m_onScreen = onScreen;
    if (onScreen) {
        applyPendingProfileSelection();
    }
}

bool SettingsWindowModel::applyPendingProfileSelection() {
    const qint64 token = m_env.navigator.selectionToken();
    // Both counters start at 0 by default, so nothing is applied before the first request. Testing
    // for inequality rather than order keeps this right when the token wraps.
    if (token == m_lastAppliedToken) {
        return false;
    }
    // Recorded before any signal goes out: a listener that calls back in finds the request applied
    // and gets false.
    m_lastAppliedToken = token;
    // Cleared before the selection moves, so listeners to selectionChanged() don't meet the new
    // profile with the old one's menu and item.
    clearMenuAndItem();
    setSelection(SettingsSelection::profile(m_env.navigator.pendingBundleID()));
    return true;
}

QCoro::Task<> SettingsWindowModel::addAppProfile(QString bundleID, QString name) {
    // The model can be destroyed while the write is awaited; the pointer then reads null and no
    // member is touched.
    QPointer<SettingsWindowModel> self(this);
    // Only an empty name is replaced; a name of blanks is the user's.
    const QString profileName = name.isEmpty() ? bundleID : name;
    auto adding = m_env.menus.addAppProfile(bundleID, profileName);
    co_await adding;
    if (!self) {
        co_return;
    }
    // Selected also when the write failed: the profile editor shows a missing profile as such.
    clearMenuAndItem();
    setSelection(SettingsSelection::profile(bundleID));
}

QCollator SettingsWindowModel::nameCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

namespace {

// The next run of digits or of other characters from `from`.
QStringView nextRun(QStringView text, qsizetype from) {
    const bool digits = text.at(from).isDigit();
    qsizetype end = from + 1;
    while (end < text.size() && text.at(end).isDigit() == digits) {
        ++end;
    }
    return text.mid(from, end - from);
}

// Compares without converting to a number, so runs of any length can't overflow. With leading
// zeros gone, the longer run is the larger: "10" beats "9" by 2 digits to 1, and "007" equals "7".
int compareDigitRuns(QStringView a, QStringView b) {
    auto significant = [](QStringView run) {
        qsizetype zeros = 0;
        // The last digit is kept even when it is zero, so "000" becomes "0" and not an empty run.
        while (zeros + 1 < run.size() && run.at(zeros).digitValue() == 0) {
            ++zeros;
        }
        return run.mid(zeros);
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).digitValue() != b.at(i).digitValue()) {
            return a.at(i).digitValue() < b.at(i).digitValue() ? -1 : 1;
        }
    }
    return 0;
}

} // namespace

// Walks both names run by run until one pair differs. "Item 2" and "Item 10" tie on "Item ", then
// 2 against 10 gives -1, where plain text order would put "10" first.
int SettingsWindowModel::compareNames(const QString& a, const QString& b, const QCollator& collator) {
    // Digit runs by value in every locale: the C locale's collator has no numeric mode.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView runA = nextRun(a, i);
        const QStringView runB = nextRun(b, j);
        // A digit run against a text run goes to the collator, as only two digit runs have values
        // to compare.
        const int order = runA.front().isDigit() && runB.front().isDigit() ? compareDigitRuns(runA, runB)
                                                                           : collator.compare(runA, runB);
        if (order != 0) {
            return order;
        }
        // The positions advance separately because equal runs can differ in length, as "07" and
        // "7" do.
        i += runA.size();
        j += runB.size();
    }
    // When all shared runs tie, the name with text left over comes later: "App" before "App2". An
    // empty name precedes the others.
    return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

std::vector<Profile> SettingsWindowModel::sortedAppProfiles(const std::vector<Profile>& profiles,
                                                            const QCollator& collator) {
    std::vector<Profile> out;
    std::copy_if(profiles.begin(), profiles.end(), std::back_inserter(out),
                 [](const Profile& p) { return p.appBundleID.has_value(); });
    // Names such as "a1" and "a01" compare as equal, so the sort has to be stable to keep their
    // stored order.
    std::stable_sort(out.begin(), out.end(),
                     [&](const Profile& a, const Profile& b) { return compareNames(a.name, b.name, collator) < 0; });
    return out;
}

std::vector<Profile> SettingsWindowModel::appProfiles() const {
    return sortedAppProfiles(m_env.menus.profiles(), nameCollator());
}

QHash<QUuid, int> SettingsWindowModel::menuCounts() const {
    QHash<QUuid, int> counts;
    for (const Menu& menu : m_env.menus.menus()) {
        // A missing key starts at 0. Profiles without menus get no entry, so readers must treat
        // absence as zero.
        ++counts[menu.profileID];
    }
    return counts;
}

int SettingsWindowModel::menuCount(const QUuid& profileID) const {
    return m_env.menus.menuCountFor(profileID);
}

int SettingsWindowModel::globalMenuCount() const {
    // An absent identifier asks for the global profile, which may not exist.
    const std::optional<Profile> global = m_env.menus.profile(std::nullopt);
    return global ? menuCount(global->id()) : 0;
}

QString SettingsWindowModel::globalTitle() const {
    const std::optional<Profile> global = m_env.menus.profile(std::nullopt);
    return global ? global->name : L("グローバル");
}

int SettingsWindowModel::libraryCount() const {
    const GlobalLibrary& library = m_env.library.library();
    return static_cast<int>(library.savedTriggers.size() + library.savedActions.size());
}

int SettingsWindowModel::excludedCount() const {
    return static_cast<int>(m_env.settings.excludedBundleIDs().size());
}

QStringList SettingsWindowModel::existingBundleIDs() const {
    QStringList ids;
    for (const Profile& profile : appProfiles()) {
        ids << *profile.appBundleID;
    }
    return ids;
}

void SettingsWindowModel::setPendingDelete(std::optional<Profile> profile) {
    // Only presence and id count as a change. The same profile with other contents replaces the
    // stored one silently. The second dereference is reached only when both hold a value.
    const bool changed = profile.has_value() != m_pendingDelete.has_value() ||
                         (profile && profile->id() != m_pendingDelete->id());
    m_pendingDelete = std::move(profile);
    if (changed) {
        emit pendingDeleteChanged();
    }
}

void SettingsWindowModel::requestDelete(const Profile& profile) {
    setPendingDelete(profile);
}

void SettingsWindowModel::cancelDelete() {
    setPendingDelete(std::nullopt);
}

void SettingsWindowModel::confirmDelete() {
    if (!m_pendingDelete) {
        return;
    }
    // A copy, because clearing the pending profile below empties the optional it comes from.
    const Profile profile = *m_pendingDelete;
    // The selection falls back to the global profile before the removal starts, so it doesn't
    // point at a profile that is going away.
    if (m_selection == SettingsSelection::profile(profile.appBundleID)) {
        setSelection(SettingsSelection::profile(std::nullopt));
    }
    setPendingDelete(std::nullopt);
    startDetached(this, m_env.menus.removeProfile(profile.id()), QStringLiteral("Removing a profile"), [this, profile] {
        // A refused write keeps the profile.
        const std::vector<Profile>& profiles = m_env.menus.profiles();
        // Success is judged by the id being gone from the list, so profileDeleted() isn't emitted
        // for a profile that is still there.
        if (std::none_of(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id() == profile.id(); })) {
            emit profileDeleted(profile.name);
        }
    });
}

QString SettingsWindowModel::deleteTitle(const QString& name) {
    return L("「%1」を削除しますか？").arg(name);
}

QString SettingsWindowModel::deleteMessage(int menuCount) {
    // Without menus the text leaves out the count and only warns that the deletion can't be
    // undone.
    if (menuCount <= 0) {
        return L("元に戻せません。");
    }
    return L("このプロファイルのメニュー %1 枚も一緒に消えます。元に戻せません。").arg(menuCount);
}

} // namespace tessarune
