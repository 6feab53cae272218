/*
 * Gives the menus store its starter content at launch and remembers in the defaults which steps
 * are finished. The builders make a profile and its menus purely in memory; the coroutines decide
 * whether they are wanted and store them. A step waits for its turn in m_section and tests the
 * controller again after each suspension it continues from, since the controller may be gone by
 * then. Seed markers are set after a successful write, or when the step finds nothing to do, so a
 * failed read or write leaves the step open for the next launch.
 */
#include "Utilities/Logging/AppLog.hpp"
#include "Data/Models/MacroStep.hpp"
#include "Data/Stores/MenuMigration.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/NameOrderedList.hpp"
#include "Data/Stores/WriteFailure.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Utilities/JsonReader.hpp"
#include "Utilities/Localization.hpp"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace tessarune {

namespace {

constexpr uint64_t command = EventFlags::maskCommand;
constexpr uint64_t shift = EventFlags::maskShift;

// A starter keystroke item in ring slot `order`.
MenuItem keyItem(int64_t order, const char* title, const char* symbol, uint16_t keyCode, uint64_t modifiers) {
    // QT_TRID_NOOP at the callers only marks the text for translation and hands it on unchanged;
    // the lookup happens here. The item therefore keeps the title in the language in use when it
    // was seeded.
    return MenuItem(QUuid::createUuid(), L(title), LurelIcon::sfSymbol(QString::fromUtf8(symbol)),
                    Action::keystroke(KeyCombo(keyCode, modifiers)), order);
}

// One app ID serves both the icon and the launch action, so the two cannot point at different
// apps.
MenuItem appItem(int64_t order, const char* title, const QString& appID) {
    return MenuItem(QUuid::createUuid(), L(title), LurelIcon::appIcon(appID), Action::appLaunch(appID),
                    order);
}

MenuItem symbolItem(int64_t order, const char* title, const char* symbol, Action action) {
    return MenuItem(QUuid::createUuid(), L(title), LurelIcon::sfSymbol(QString::fromUtf8(symbol)),
                    std::move(action), order);
}

// A profile whose one ring is also its default menu.
MenusController::SeedResult singleMenuStarter(const QString& bundleID, const QString& name, const LurelIcon& icon,
                                              const MenusController::IDProvider& idProvider, const char* menuName,
                                              const char* menuSymbol, std::vector<MenuItem> items,
                                              std::optional<QString> urlDomain) {
    // The profile takes the first ID and the menu the second. A provider that hands out a fixed
    // sequence depends on this order, and the menu needs both IDs at once.
    const QUuid profileID = idProvider();
    const QUuid menuID = idProvider();
    Menu menu(menuID, profileID, L(menuName), MenuType::pie, LurelIcon::sfSymbol(QString::fromUtf8(menuSymbol)),
              std::move(items), {}, std::move(urlDomain));
    Profile profile(profileID, name, bundleID, icon, {menuID}, menuID);
    return {std::move(profile), {std::move(menu)}};
}

} // namespace

// Goes into both the profile and its seed marker, so a changed value makes Arc look like a browser
// that was not seeded yet.
const QString MenusController::arcBundleID = QStringLiteral("company.thebrowser.Browser");

// The text itself is what the defaults keep. Changing it makes hasSeeded answer false where the
// step was already done, and the step then runs again.
QString MenusController::SeedKey::bootstrap() {
    return QStringLiteral("seed.bootstrap.v2");
}

QString MenusController::SeedKey::globalTrigger() {
    return QStringLiteral("seed.globalTrigger.v2");
}

// For the Arc bundle ID this gives "seed.browser.company.thebrowser.Browser.v2". Each browser has
// its own marker, so seeding one leaves the others open.
QString MenusController::SeedKey::browser(const QString& bundleID) {
    return QStringLiteral("seed.browser.") + bundleID + QStringLiteral(".v2");
}

// The prefix differs from the browser one, so the same bundle ID has two independent markers.
QString MenusController::SeedKey::app(const QString& bundleID) {
    return QStringLiteral("seed.app.") + bundleID + QStringLiteral(".v2");
}

// A held mark counts as set before it reaches the defaults, so a step marked earlier in this
// launch is not repeated. A key without a stored value counts as not seeded.
bool MenusController::hasSeeded(const QString& key) const {
    return m_heldSeedMarks.contains(key) || m_seedDefaults.boolValue(key).value_or(false);
}

// While marks are held, true means only that the key was noted; the saving, and its possible
// failure, comes with writeSeedMarks. Otherwise the result tells whether the defaults took the
// value.
bool MenusController::markSeeded(const QString& key) {
    if (m_holdingSeedMarks) {
        if (!m_heldSeedMarks.contains(key)) {
            m_heldSeedMarks.append(key);
        }
        return true;
    }
    // Each change of the defaults is written to disk at once.
    if (m_seedDefaults.setBool(key, true)) {
        return true;
    }
    AppLog::data().error(QStringLiteral("The seed marker %1 cannot be saved: %2").arg(key, m_seedDefaults.lastWriteError()));
    return false;
}

// From here until writeSeedMarks the markers live in memory only. If the process ends in between
// they are lost, and the steps examine the store again at the next launch.
void MenusController::holdSeedMarks() {
    m_holdingSeedMarks = true;
}

// Ends the holding before anything else, so a later markSeeded goes straight to the defaults even
// when this write fails or there was nothing to write.
bool MenusController::writeSeedMarks() {
    m_holdingSeedMarks = false;
    if (m_heldSeedMarks.isEmpty()) {
        return true;
    }
    // The list is emptied before the write, so the keys are not held for a second call; after a
    // failure the log entry names them.
    const QStringList keys = std::exchange(m_heldSeedMarks, {});
    std::vector<std::pair<QString, JsonValue>> values;
    for (const QString& key : keys) {
        values.emplace_back(key, JsonValue(true));
    }
    // All keys go in one call: four held markers cost one change of the defaults, where four calls
    // of setBool would each be written to disk.
    if (m_seedDefaults.setValues(values)) {
        return true;
    }
    AppLog::data().error(QStringLiteral("The seed markers %1 cannot be saved: %2")
                             .arg(keys.join(QStringLiteral(", ")), m_seedDefaults.lastWriteError()));
    return false;
}

QUuid MenusController::randomID() {
    return QUuid::createUuid();
}

// Builds the global profile with a main ring and a list of apps, without touching the store. The
// triggers go to the main ring alone; the list is reached through the ring's first item.
MenusController::SeedResult MenusController::makeDefaultProfile(const std::vector<Trigger>& triggers,
                                                                const IDProvider& idProvider,
                                                                const AppIDResolver& appID) {
    // All three IDs are drawn before any menu is built, because the ring refers to the list by ID
    // and both menus name their profile. The order is profile, main, apps.
    const QUuid profileID = idProvider();
    const QUuid mainID = idProvider();
    const QUuid appsID = idProvider();
    // Resolved once and used in both menus, so the browser in the list and the one in the ring are
    // the same app.
    const QString safari = appID(QStringLiteral("com.apple.Safari"));

    Menu apps(appsID, profileID, QStringLiteral("Apps"), MenuType::list, LurelIcon::sfSymbol(QStringLiteral("square.grid.2x2")),
              {appItem(0, QT_TRID_NOOP("ファイル"), appID(QStringLiteral("com.apple.finder"))), appItem(1, QT_TRID_NOOP("ブラウザ"), safari),
               appItem(2, QT_TRID_NOOP("設定"), appID(QStringLiteral("com.apple.systempreferences")))});

    std::vector<MenuItem> mainItems;
    mainItems.push_back(symbolItem(0, QT_TRID_NOOP("アプリ"), "square.grid.2x2", Action::openMenu(appsID)));
    mainItems.push_back(symbolItem(1, QT_TRID_NOOP("コピー"), "doc.on.doc", Action::keystroke(KeyCombo(8, command))));
    mainItems.push_back(appItem(2, QT_TRID_NOOP("ブラウザを開く"), safari));
    // The steps run as one item and their order matters: the selection has to exist before the
    // copy. The second keystroke is the same as that of the copy item in slot 1.
    mainItems.push_back(symbolItem(3, QT_TRID_NOOP("全選択してコピー"), "square.stack.3d.down.right",
                                   Action::macro({MacroStep{Action::keystroke(KeyCombo(0, command)), 0},
                                                  MacroStep{Action::keystroke(KeyCombo(8, command)), 80}})));
    mainItems.push_back(symbolItem(4, QT_TRID_NOOP("画面をロック"), "lock.fill", Action::systemAction(SystemOp::lockScreen)));
    mainItems.push_back(symbolItem(5, QT_TRID_NOOP("GitHub を開く"), "link", Action::urlOpen(QStringLiteral("https://github.com/"))));
    Menu main(mainID, profileID, QStringLiteral("Main Menu"), MenuType::pie, LurelIcon::sfSymbol(QStringLiteral("camera.macro")),
              std::move(mainItems), triggers);

    // Having no bundle ID is what makes this the global profile; ensureGlobalMainMenuHasTrigger
    // asks for it with std::nullopt. The main ring is first in the list and also the default, so
    // both ways of choosing a main menu agree.
    Profile profile(profileID, L("グローバル"), std::nullopt, LurelIcon::sfSymbol(QStringLiteral("globe")),
                    {mainID, appsID}, mainID);
    return {std::move(profile), {std::move(main), std::move(apps)}};
}

MenusController::SeedResult MenusController::makeBrowserStarter(const QString& bundleID, const QString& name,
                                                                const LurelIcon& icon, const IDProvider& idProvider) {
    std::vector<MenuItem> items{
        keyItem(0, QT_TRID_NOOP("再生 / 一時停止"), "playpause.fill", 40, 0),
        keyItem(1, QT_TRID_NOOP("ミュート"), "speaker.slash.fill", 46, 0),
        keyItem(2, QT_TRID_NOOP("全画面"), "arrow.up.left.and.arrow.down.right", 3, 0),
        keyItem(3, QT_TRID_NOOP("10秒戻る"), "gobackward.10", 38, 0),
        keyItem(4, QT_TRID_NOOP("10秒進む"), "goforward.10", 37, 0),
        keyItem(5, QT_TRID_NOOP("字幕"), "captions.bubble", 8, 0),
        keyItem(6, QT_TRID_NOOP("次の動画"), "forward.end.fill", 45, shift),
        keyItem(7, QT_TRID_NOOP("速度アップ"), "hare.fill", 47, shift),
    };
    // The domain goes along because these keystrokes are meant for that site's player, not for the
    // browser in general. The media app starter passes none.
    return singleMenuStarter(bundleID, name, icon, idProvider, "YouTube", "play.rectangle.fill", std::move(items),
                             QStringLiteral("youtube.com"));
}

// Uses the same ID, name and icon that seedArcStarterIfNeeded arrives at through the browser path,
// so a change to one has to be made in the other.
MenusController::SeedResult MenusController::makeArcStarter(const IDProvider& idProvider) {
    return makeBrowserStarter(arcBundleID, QStringLiteral("Arc"), LurelIcon::sfSymbol(QStringLiteral("globe")), idProvider);
}

// The ring starts without items, triggers or icon, but it does exist: the profile has a valid
// default menu from the start, and items can be added without creating a menu first.
MenusController::SeedResult MenusController::makeAppProfile(const QString& bundleID, const QString& name,
                                                            const IDProvider& idProvider) {
    const QUuid profileID = idProvider();
    const QUuid menuID = idProvider();
    Menu menu(menuID, profileID, QStringLiteral("Main Menu"), MenuType::pie, std::nullopt, {}, {}, std::nullopt);
    Profile profile(profileID, name, bundleID, std::nullopt, {menuID}, menuID);
    return {std::move(profile), {std::move(menu)}};
}

MenusController::SeedResult MenusController::makeMediaAppStarter(const QString& bundleID, const QString& name,
                                                                 const LurelIcon& icon, const IDProvider& idProvider) {
    std::vector<MenuItem> items{
        keyItem(0, QT_TRID_NOOP("再生 / 一時停止"), "playpause.fill", 49, 0),
        keyItem(1, QT_TRID_NOOP("次の曲"), "forward.end.fill", 124, command),
        keyItem(2, QT_TRID_NOOP("前の曲"), "backward.end.fill", 123, command),
        keyItem(3, QT_TRID_NOOP("音量を上げる"), "speaker.wave.2.fill", 126, command),
        keyItem(4, QT_TRID_NOOP("音量を下げる"), "speaker.wave.1.fill", 125, command),
    };
    return singleMenuStarter(bundleID, name, icon, idProvider, QT_TRID_NOOP("操作"), "music.note", std::move(items), std::nullopt);
}

// Keeps two answers apart: std::nullopt means the read failed, an empty vector means the store
// holds no profiles. Callers may seed on the second only.
QCoro::Task<std::optional<std::vector<Profile>>> MenusController::readProfilesForSeeding(QString step) {
    // Taken out of the member before the suspension, so no member is touched after it, even if the
    // controller has gone meanwhile.
    const auto store = m_store;
    try {
        auto reading = store->allProfiles();
        // Awaited inside the try block; returning the task unawaited would let its exception pass
        // the handler below.
        co_return co_await reading;
    } catch (const std::exception& error) {
        // Unknown is not empty: nothing is written beside data that could not be seen.
        AppLog::app().error(QStringLiteral("%1 skipped: the profiles cannot be read: %2").arg(step, errorDescription(error)));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> MenusController::writeProfilesWithMenus(std::vector<Profile> profiles, std::vector<Menu> menus,
                                                          QString label, std::optional<QString> seededKey) {
    // One transaction: a profile is never stored without its menus, so a step that fails is tried
    // again in full at the next launch.
    QPointer<MenusController> self(this);
    // The lambda owns both lists, so they stay valid however long the write waits.
    auto writing = runWrite(std::move(label), [profiles = std::move(profiles), menus = std::move(menus)](MenuStoring& s) {
        return s.addProfilesAndMenus(profiles, menus);
    });
    const bool succeeded = co_await writing;
    // The marker comes after the stored data, never before it: in the other order a failed write
    // would count as done. Without a key nothing is marked, which is how seedDefaultIfEmpty calls
    // it.
    if (self && succeeded && seededKey) {
        markSeeded(*seededKey);
    }
    co_return succeeded;
}

// The result repeats whether the step wrote, not whether the reading went well. Both
// migrateIfNeeded and seedDefaultIfEmpty call it while they still hold their turn.
QCoro::Task<bool> MenusController::readBackAfterSeeding(bool wrote) {
    // Each step of the launch ends here: every menu with every item is read again only when the step
    // changed the store or the snapshot held is not whole.
    if (wrote || !m_snapshotComplete) {
        auto loading = readSnapshot(false);
        co_await loading;
    }
    co_return wrote;
}

// Has no seed marker: the empty store is the only condition, so a store whose profiles were all
// deleted gets the default profile again at the next launch.
QCoro::Task<bool> MenusController::seedDefaultIfEmpty(std::vector<Trigger> globalTriggers, AppIDResolver appID) {
    if (!ready("seedDefaultIfEmpty")) {
        co_return false;
    }
    QPointer<MenusController> self(this);
    auto entering = m_section.enter();
    // Kept in a local to the end of the coroutine, so the emptiness test and the write that relies
    // on it belong to one turn.
    const SerialSection::Turn turn = co_await entering;
    if (!self) {
        co_return false;
    }
    auto reading = readProfilesForSeeding(QStringLiteral("Seeding the default profile"));
    const std::optional<std::vector<Profile>> profiles = co_await reading;
    if (!self) {
        co_return false;
    }
    bool succeeded = false;
    // A failed read and a store in use both skip the seeding but still go on to the read-back,
    // which fills a snapshot that is not whole.
    if (profiles && profiles->empty()) {
        const std::vector<Trigger> triggers =
            globalTriggers.empty() ? MenuMigration::defaultGlobalMainMenuTriggers(std::nullopt) : globalTriggers;
        SeedResult seed = makeDefaultProfile(triggers, randomID, appID);
        auto writing = writeProfilesWithMenus({seed.profile}, std::move(seed.menus),
                                              L("既定プロファイル seed (Profile)"));
        succeeded = co_await writing;
        if (!self) {
            co_return succeeded;
        }
    }
    auto readingBack = readBackAfterSeeding(succeeded);
    co_return co_await readingBack;
}

// The marker is tested before waiting for a turn and not again after it. Of two overlapping calls
// with one key, the second then finds the first one's profile by its bundle ID and stores nothing.
QCoro::Task<bool> MenusController::seedStarterIfNeeded(QString key, QString bundleID, SeedResult seed, QString label) {
    if (!ready("seedStarterIfNeeded") || hasSeeded(key)) {
        co_return false;
    }
    QPointer<MenusController> self(this);
    auto entering = m_section.enter();
    const SerialSection::Turn turn = co_await entering;
    if (!self) {
        co_return false;
    }
    auto reading = readProfilesForSeeding(QStringLiteral("Seeding the starter of %1").arg(bundleID));
    const std::optional<std::vector<Profile>> profiles = co_await reading;
    if (!self || !profiles) {
        co_return false; // tried again at the next launch
    }
    if (std::any_of(profiles->begin(), profiles->end(), [&](const Profile& p) { return p.appBundleID == bundleID; })) {
        // Marked although nothing was written, so deleting that profile later does not bring the
        // starter in.
        markSeeded(key); // the user's own profile for it stays as it is
        co_return false;
    }
    // The profile and menus are copied into the write, because the same records are put into the
    // snapshot below.
    auto writing = writeProfilesWithMenus({seed.profile}, seed.menus, std::move(label), key);
    const bool succeeded = co_await writing;
    if (!self || !succeeded) {
        co_return succeeded; // nothing of it was stored or published
    }
    // The starter joins the menus as this turn has them, so edits made since the launch stay, and no
    // reading of the whole store can take the bound menus away when it fails.
    const bool profilesChange = upsertInNameOrder(m_profiles, seed.profile);
    bool menusChange = false;
    for (Menu& menu : seed.menus) {
        // The |= calls the function for each menu; a short-circuiting || would stop inserting
        // after the first change.
        menusChange |= upsertInNameOrder(editableMenus(), std::move(menu));
    }
    announce(profilesChange, menusChange);
    notifyMenusChanged();
    co_return true;
}

QCoro::Task<bool> MenusController::seedBrowserStarterIfNeeded(QString bundleID, QString name) {
    // Built before any check, so on a launch where the marker stands the seed and its fresh IDs
    // are simply dropped.
    SeedResult seed = makeBrowserStarter(bundleID, name, LurelIcon::sfSymbol(QStringLiteral("globe")));
    auto seeding = seedStarterIfNeeded(SeedKey::browser(bundleID), bundleID, std::move(seed),
                                       L("ブラウザスターター seed (Profile)"));
    co_return co_await seeding;
}

QCoro::Task<bool> MenusController::seedArcStarterIfNeeded() {
    auto seeding = seedBrowserStarterIfNeeded(arcBundleID, QStringLiteral("Arc"));
    co_return co_await seeding;
}

QCoro::Task<bool> MenusController::seedMediaAppStarterIfNeeded(QString bundleID, QString name, LurelIcon icon) {
    SeedResult seed = makeMediaAppStarter(bundleID, name, icon);
    auto seeding = seedStarterIfNeeded(SeedKey::app(bundleID), bundleID, std::move(seed),
                                       L("メディアアプリ seed (Profile)"));
    co_return co_await seeding;
}

// Gives the global main menu its triggers once, if it has none. An empty trigger list returns
// without a marker, so a later launch that has triggers can still do the step.
QCoro::Task<bool> MenusController::ensureGlobalMainMenuHasTrigger(std::vector<Trigger> triggers) {
    const QString key = SeedKey::globalTrigger();
    if (hasSeeded(key) || triggers.empty() || !ready("ensureGlobalMainMenuHasTrigger")) {
        co_return false;
    }
    QPointer<MenusController> self(this);
    auto entering = m_section.enter();
    const SerialSection::Turn turn = co_await entering;
    // Only a snapshot that was read whole can show that there is nothing to do.
    if (!self || !m_snapshotComplete) {
        co_return false;
    }
    const std::optional<Profile> global = profile(std::nullopt);
    std::optional<QUuid> mainID = global ? global->defaultMenuID : std::nullopt;
    // With no default menu the first listed one stands in: menuIDs {A, B} gives A. With an empty
    // list mainID stays unset and the step ends below.
    if (global && !mainID && !global->menuIDs.empty()) {
        mainID = global->menuIDs.front();
    }
    // Looked at where it is kept: the menu is copied only when it is changed.
    SharedMenu current = mainID ? sharedMenu(*mainID) : nullptr;
    // A missing global profile or menu also lands here and is marked, so the step does not come
    // back for it.
    if (!current || !current->triggers.empty()) {
        markSeeded(key); // existing triggers are never replaced or extended
        co_return false;
    }
    std::optional<Menu> main = *current;
    current.reset(); // held, it would make the edit below copy every menu
    main->triggers = std::move(triggers);
    std::vector<Menu>& menus = editableMenus();
    // Nothing is awaited between the lookup above and this search, so the menu is still in the
    // list. A suspension added in between would break that.
    const auto stored = std::find_if(menus.begin(), menus.end(), [&](const Menu& m) { return m.id() == main->id(); });
    *stored = *main;
    // Unlike the starters, this change is published before it is stored, so the new triggers show
    // without waiting for the write.
    announce(false, true);
    notifyMenusChanged();
    auto writing = writeOrRestore(L("メニュー更新"), [menu = std::move(*main)](MenuStoring& s) { return s.updateMenu(menu); });
    const bool succeeded = co_await writing;
    if (self && succeeded) {
        markSeeded(key);
    }
    co_return succeeded;
}

} // namespace tessarune
