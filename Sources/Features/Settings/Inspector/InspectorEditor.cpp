/*
 * Keeps the editable state of one menu item and turns writes to it into commits. A control's
 * setter goes through `write`, which stores a differing value and sets that field's bit in
 * `m_dirty`; `edit` only postpones what follows. `react` then empties the bits, lets each field
 * derive an automatic title or icon, and decides between an immediate commit and a restarted wait.
 * Both routes end in `commit`, which builds the edit from `m_state` as it is at that moment, so a
 * late commit carries the newest values. The rest answers questions about the state, such as
 * default titles, cycles and key clashes, without changing it.
 */
#include "Features/Settings/Inspector/InspectorEditor.hpp"

#include "Data/Models/SavedAction.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Utilities/AppClock.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Overloaded.hpp"

#include <QSet>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessarune {

// `isAutoTitle` compares with this text, so an item still carrying it takes the automatic title of
// whatever action it is given.
const QString InspectorEditor::newItemTitle = L("新規アクション");

// One delayed commit: stopping it makes its wait end without a commit.
struct InspectorEditor::Debounce {
    // The object also identifies its wait: the runner compares its own pointer with `m_debounce`
    // to learn whether a newer wait has replaced it.
    std::stop_source stop;
};

// Runs one delayed commit; a friend so that it can tell whether it is still the current one.
class InspectorDebounceRunner {
public:
    // The parameters are taken by value so that the coroutine holds them across the wait. Clock
    // and debounce stay alive even if the editor is destroyed meanwhile, and the QPointer then
    // reads null.
    static QCoro::Task<> run(std::shared_ptr<AppClock> clock, std::shared_ptr<InspectorEditor::Debounce> debounce,
                             QPointer<InspectorEditor> editor) {
        try {
            auto waiting = clock->sleep(InspectorEditor::commitDelaySeconds, debounce->stop.get_token());
            co_await waiting;
        } catch (const CancellationError&) {
            // Nothing is lost by leaving here: whoever stopped the wait either commits itself or
            // has begun a new wait.
            co_return;
        }
        // The wait can end normally and still be outdated by the time this resumes, so the
        // editor's life, the stop request and the identity of the current debounce are all checked
        // before touching anything.
        if (!editor || debounce->stop.stop_requested() || editor->m_debounce != debounce) {
            co_return;
        }
        // Cleared before the commit, so that `hasPendingCommit` is already false inside the commit
        // handler and a new wait started from there is not wiped out afterwards.
        editor->m_debounce.reset();
        editor->commit();
    }
};

namespace {

// What a change of the field does to the stored item.
enum class Commits { atOnce, delayed };

// Delayed are the fields typed as running text. The selection key is typed too, but is cut to one
// character and commits at once, as does a newly added field unless it is listed here.
Commits commitsOf(InspectorEditor::Field field) {
    using F = InspectorEditor::Field;
    switch (field) {
    case F::title:
    case F::textValue:
    case F::urlValue:
        return Commits::delayed;
    default:
        return Commits::atOnce;
    }
}

} // namespace

// Fills `m_state` directly instead of through `write`, so opening an editor marks no field,
// commits nothing and emits nothing.
InspectorEditor::InspectorEditor(Menu menu, MenuLookup allMenus, MenuItem item, CommitHandler onCommit,
                                 std::shared_ptr<AppClock> clock, AppNameLookup appNames, QObject* parent)
    : QObject(parent)
    , m_menu(std::move(menu))
    , m_allMenus(std::move(allMenus))
    , m_item(std::move(item))
    , m_onCommit(std::move(onCommit))
    , m_clock(std::move(clock))
    , m_appNames(std::move(appNames)) {
    m_state.title = m_item.title;
    m_state.icon = m_item.icon;
    m_state.selectionKeyInput = m_item.selectionKey.value_or(QString());
    m_state.labelDisplay = m_item.labelDisplay;
    // Has to come before the two flags below, because the default icon and title are worked out
    // from the kind and parameters it loads.
    unpack(m_item.action);
    // Whether the icon follows the action is not stored with the item, so it is inferred: a
    // placeholder, the icon this action would get by default, or a symbol that counts as a default
    // for the kind. An icon without a symbol name is passed to the last test as an empty string.
    m_state.iconIsAuto = isPlaceholderIcon(m_item.icon) || m_item.icon == defaultIcon(m_state.kind) ||
                         ActionKinds::isDefaultSymbol(m_state.kind, m_item.icon.sfSymbolName().value_or(QString()));
    m_state.titleIsAuto = isAutoTitle(m_item.title, defaultTitle(m_state.kind));
}

InspectorEditor::~InspectorEditor() {
    // With no wait pending there is nothing unsent, so closing an untouched editor hands nothing
    // on. The commit must run in the destructor body, while the state and the handler still exist,
    // and it is still held back by a blank title or an incomplete action.
    if (m_debounce) {
        cancelDebounce();
        commit();
    }
}

InspectorEditor::MenuLookup InspectorEditor::fixedMenus(std::vector<Menu> menus) {
    // The vector sits behind a shared pointer so that copies of the lookup share it; a returned
    // reference stays valid as long as one of those copies lives.
    return [held = std::make_shared<const std::vector<Menu>>(std::move(menus))]() -> const std::vector<Menu>& {
        return *held;
    };
}

const std::vector<Menu>& InspectorEditor::allMenus() const {
    // Gives the returned reference something lasting to point to when the editor was built without
    // a lookup.
    static const std::vector<Menu> none;
    return m_allMenus ? m_allMenus() : none;
}

// Neither commits nor stops a pending wait. That wait will use the new menu and item ids, since
// `commit` reads them only when it runs.
void InspectorEditor::setInputs(Menu menu, MenuItem item) {
    m_menu = std::move(menu);
    m_item = std::move(item);
    emit changed();
}

// The display name belongs to `State` and not to the draft, so loading the action cannot fill it
// and it is looked up separately.
void InspectorEditor::unpack(const Action& action) {
    m_state.load(action);
    if (const auto* app = action.as<Action::AppLaunch>()) {
        m_state.appDisplayName = appDisplayName(app->bundleID);
    }
}

// Writes -------------------------------------------------------------------------------------------

template <class Owner, class T>
void InspectorEditor::write(T Owner::*field, std::type_identity_t<T> value, Field which) {
    // This comparison also ends the reaction loop: an automatic title or icon that is already in
    // place sets no bit. `Owner` is deduced because the action's fields are members of the base
    // `ActionDraft`, while title and icon belong to `State`.
    if (m_state.*field == value) {
        return;
    }
    m_state.*field = std::move(value);
    mark(which);
}

// Inside `edit` the bit just waits. During a running pass the call to `react` returns at once, and
// the loop already under way finds the bit.
void InspectorEditor::mark(Field which) {
    m_dirty.set(size_t(which));
    if (m_editDepth == 0) {
        react();
    }
}

// Calls may nest, as when `setActionFields` calls `setDevice`; only the outermost one starts the
// reactions.
void InspectorEditor::edit(const std::function<void()>& writes) {
    ++m_editDepth;
    try {
        writes();
    } catch (...) {
        // The depth must be restored or no later write would ever react. Fields written before the
        // exception keep their values and bits, and the next pass handles them.
        --m_editDepth;
        throw;
    }
    --m_editDepth;
    if (m_editDepth == 0) {
        // If all the writes matched the current values, there is no pass, no commit and no
        // `changed`.
        if (m_dirty.any()) {
            react();
        }
        // Dropped only after `react`, which reads it, and only at the outermost level, so that a
        // pick made inside a larger edit stays protected until the pass is over.
        m_pickedIconHeld = false;
    }
}

void InspectorEditor::setTitle(const QString& title) { write(&State::title, title, Field::title); }
void InspectorEditor::chooseIcon(const LurelIcon& icon) {
    // Set outside `write`, which would return early when the user picks the icon already shown.
    // Nothing later turns this flag on again, unlike `titleIsAuto`, which is judged anew at each
    // title change.
    m_state.iconIsAuto = false;
    write(&State::icon, icon, Field::icon);
}
void InspectorEditor::setLabelDisplay(std::optional<LabelDisplay> display) {
    write(&State::labelDisplay, display, Field::labelDisplay);
}
void InspectorEditor::setActionKind(Action::Kind kind) { write(&State::kind, kind, Field::actionKind); }
void InspectorEditor::setCombo(std::optional<KeyCombo> combo) { write(&State::combo, combo, Field::combo); }
void InspectorEditor::setTextValue(const QString& text) { write(&State::textValue, text, Field::textValue); }
void InspectorEditor::setUrlValue(const QString& url) { write(&State::urlValue, url, Field::urlValue); }
void InspectorEditor::setApp(const QString& bundleID, const QString& displayName) {
    edit([&] {
        m_state.appDisplayName = displayName; // not watched
        write(&State::appBundleID, bundleID, Field::appBundleID);
    });
}
void InspectorEditor::setOpenMenuID(std::optional<QUuid> id) { write(&State::openMenuID, id, Field::openMenuID); }
void InspectorEditor::setWindowOp(WindowOp op) { write(&State::windowOp, op, Field::windowOp); }
void InspectorEditor::setSystemOp(SystemOp op) { write(&State::systemOp, op, Field::systemOp); }
void InspectorEditor::setMacroSteps(std::vector<MacroStep> steps) {
    write(&State::macroSteps, std::move(steps), Field::macroSteps);
}
void InspectorEditor::setDevice(const QString& name, std::optional<QString> btAddress) {
    // Joined so that one commit carries both. Separate writes would first commit the new name with
    // the old address.
    edit([&] {
        write(&State::deviceName, name, Field::deviceName);
        write(&State::deviceBTAddress, std::move(btAddress), Field::deviceBTAddress);
    });
}
void InspectorEditor::setDeviceOp(DeviceOp op) { write(&State::deviceOp, op, Field::deviceOp); }
void InspectorEditor::setRecipeName(const QString& name) { write(&State::recipeName, name, Field::recipeName); }
void InspectorEditor::setRecipePassClipboard(bool pass) {
    write(&State::recipePassClipboard, pass, Field::recipePassClipboard);
}
void InspectorEditor::setWifiSSID(const QString& ssid) { write(&State::wifiSSID, ssid, Field::wifiSSID); }
void InspectorEditor::setShortcutFolder(const QString& folder) {
    write(&State::shortcutFolder, folder, Field::shortcutFolder);
}
void InspectorEditor::setSelectionKeyInput(const QString& text) {
    write(&State::selectionKeyInput, text, Field::selectionKeyInput);
}

// Runs the ordinary setters inside one `edit`, so that replacing many parameters leads to one pass
// and at most one commit.
void InspectorEditor::setActionFields(const ActionDraft& d, const QString& appName) {
    edit([&] {
        setCombo(d.combo);
        setTextValue(d.textValue);
        setUrlValue(d.urlValue);
        // `setApp` stores the display name even when the identifier is unchanged, so without this
        // test each call would replace the name a picker supplied.
        if (d.appBundleID != m_state.appBundleID) {
            setApp(d.appBundleID, appName.isEmpty() ? appDisplayName(d.appBundleID) : appName);
        }
        setOpenMenuID(d.openMenuID);
        setWindowOp(d.windowOp);
        setSystemOp(d.systemOp);
        setMacroSteps(d.macroSteps);
        setDevice(d.deviceName, d.deviceBTAddress);
        setDeviceOp(d.deviceOp);
        setRecipeName(d.recipeName);
        setRecipePassClipboard(d.recipePassClipboard);
        setWifiSSID(d.wifiSSID);
        setShortcutFolder(d.shortcutFolder);
    });
}

// The kind is written last, yet the order here does not matter: reactions start after the whole
// edit, so the kind's reaction already sees the new parameters. Picking an application launch, for
// example, gives the icon of the new application and not of the previous one.
void InspectorEditor::applySavedAction(const Action& action) {
    edit([&] {
        std::visit(Overloaded{
                       [&](const Action::Keystroke& p) { write(&State::combo, std::optional(p.combo), Field::combo); },
                       [&](const Action::Text& p) { write(&State::textValue, p.text, Field::textValue); },
                       [&](const Action::UrlOpen& p) { write(&State::urlValue, p.url, Field::urlValue); },
                       [&](const Action::AppLaunch& p) {
                           m_state.appDisplayName = appDisplayName(p.bundleID);
                           write(&State::appBundleID, p.bundleID, Field::appBundleID);
                       },
                       [&](const Action::OpenMenu& p) {
                           write(&State::openMenuID, std::optional(p.menuID), Field::openMenuID);
                       },
                       [&](const Action::WindowManagement& p) { write(&State::windowOp, p.op, Field::windowOp); },
                       [&](const Action::SystemAction& p) { write(&State::systemOp, p.op, Field::systemOp); },
                       [&](const Action::Macro& p) { write(&State::macroSteps, p.steps, Field::macroSteps); },
                       [&](const Action::OpenRing&) {},
                       [&](const Action::DeviceControl& p) {
                           write(&State::deviceName, p.spec.name, Field::deviceName);
                           write(&State::deviceBTAddress, p.spec.btAddress, Field::deviceBTAddress);
                           write(&State::deviceOp, p.spec.op, Field::deviceOp);
                       },
                       [&](const Action::RunShortcut& p) {
                           write(&State::recipeName, p.name, Field::recipeName);
                           write(&State::recipePassClipboard, p.passClipboard, Field::recipePassClipboard);
                       },
                       [&](const Action::WifiConnect& p) { write(&State::wifiSSID, p.ssid, Field::wifiSSID); },
                       [&](const Action::OpenShortcutFolder& p) {
                           write(&State::shortcutFolder, p.folder, Field::shortcutFolder);
                       },
                   },
                   action.payload());
        write(&State::kind, action.kind(), Field::actionKind);
    });
}

void InspectorEditor::pickSavedAction(const SavedAction& saved) {
    edit([&] {
        applySavedAction(saved.value());
        if (saved.icon()) {
            // The saved icon is what the user picked: the automatic icon of the new kind or
            // application must not replace it in this pass. The flag stays as it was, so a later
            // change of the kind still does.
            m_pickedIconHeld = true;
            write(&State::icon, *saved.icon(), Field::icon);
        }
        // The flag still describes the title from before the pick, as no reaction has run yet. The
        // title is then the first field reacted to: a saved name that differs from the new
        // action's default turns the flag off, and the kind's reaction, coming next, leaves the
        // name alone.
        if (m_state.titleIsAuto && !saved.name().isEmpty()) {
            write(&State::title, saved.name(), Field::title);
        }
    });
}

std::optional<SavedAction> InspectorEditor::savedActionNamed(const QString& name) const {
    const std::optional<Action> action = savableAction();
    const QString trimmed = trimBlanks(name);
    if (!action || trimmed.isEmpty()) {
        return std::nullopt;
    }
    return SavedAction(QUuid::createUuid(), trimmed, *action, std::nullopt, m_state.icon);
}

// Reactions ----------------------------------------------------------------------------------------

void InspectorEditor::react() {
    if (m_reacting) {
        return; // a reaction's own write: the running pass picks it up
    }
    m_reacting = true;
    bool atOnce = false;
    bool delayed = false;
    // The search restarts at the lowest bit because a reaction may mark a field that precedes its
    // own. Changing the kind (2) with automatic title and icon can mark title (0) and icon (18);
    // the title is handled next, then the icon, and one commit covers all three.
    while (m_dirty.any()) {
        size_t next = 0;
        while (!m_dirty.test(next)) {
            ++next;
        }
        // Cleared before reacting, so that a reaction rewriting its own field, as the selection
        // key does, is handled again.
        m_dirty.reset(next);
        // `|=` does not short-circuit, so the reaction still runs after an earlier field has asked
        // for an immediate commit.
        atOnce |= reactTo(Field(next), delayed);
    }
    // Released before committing, so that a setter called from the commit handler starts a pass of
    // its own.
    m_reacting = false;
    if (atOnce) {
        cancelDebounce();
        commit();
    } else if (delayed) {
        // Each keystroke begins the wait anew: letters typed at 0 s and 0.2 s lead to one commit
        // at about 0.5 s.
        restartDebounce();
    }
    emit changed();
}

bool InspectorEditor::reactTo(Field which, bool& delayed) {
    State& s = m_state;
    // Whether a reaction may set the automatic icon of the new state.
    const bool followsAction = s.iconIsAuto && !m_pickedIconHeld;
    // Does nothing for a title the user chose, or, with `onlyWhileKind`, for a parameter of a kind
    // not currently selected. A kind without a default title leaves the old text in place and the
    // flag on, so a later kind can still rename the item.
    const auto autoTitleFor = [&](Action::Kind kind, bool onlyWhileKind) {
        if (!s.titleIsAuto || (onlyWhileKind && s.kind != kind)) {
            return;
        }
        if (const std::optional<QString> title = defaultTitle(kind)) {
            write(&State::title, *title, Field::title);
        }
    };
    switch (which) {
    case Field::title:
        // Typing a name of one's own turns the flag off; emptying the field or typing the default
        // turns it back on. Automatic titles pass through here too and stay automatic because they
        // equal the default.
        s.titleIsAuto = isAutoTitle(s.title, defaultTitle(s.kind));
        break;
    case Field::selectionKeyInput:
        // With "a" in the field and "b" typed, "ab" counts as two; writing back "b" marks the
        // field again, and the next turn counts one and commits.
        if (graphemeCount(s.selectionKeyInput) >= 2) {
            // The field keeps the last character typed; the shortened text comes back here and commits.
            write(&State::selectionKeyInput, lastGrapheme(s.selectionKeyInput), Field::selectionKeyInput);
            return false;
        }
        break;
    case Field::actionKind:
        if (followsAction) {
            write(&State::icon, defaultIcon(s.kind), Field::icon);
        }
        autoTitleFor(s.kind, false);
        break;
    case Field::appBundleID:
        // A parameter of an unselected kind is stored and committed but must not alter title or
        // icon. An emptied identifier leaves both as they were.
        if (s.kind == Action::Kind::appLaunch && !s.appBundleID.isEmpty()) {
            if (followsAction) {
                write(&State::icon, LurelIcon::appIcon(s.appBundleID), Field::icon);
            }
            if (s.titleIsAuto) {
                // Uses the lookup, as `defaultTitle` does, and not the stored display name. The
                // title's reaction compares against that same default, and a different text would
                // count as the user's own.
                write(&State::title, appDisplayName(s.appBundleID), Field::title);
            }
        }
        break;
    case Field::openMenuID:
        if (s.kind == Action::Kind::openMenu) {
            if (followsAction) {
                write(&State::icon, defaultIcon(Action::Kind::openMenu), Field::icon);
            }
            autoTitleFor(Action::Kind::openMenu, true);
        }
        break;
    case Field::windowOp:
        autoTitleFor(Action::Kind::windowManagement, true);
        break;
    case Field::systemOp:
        autoTitleFor(Action::Kind::systemAction, true);
        break;
    case Field::deviceName:
        autoTitleFor(Action::Kind::deviceControl, true);
        break;
    case Field::recipeName:
        autoTitleFor(Action::Kind::runShortcut, true);
        break;
    case Field::wifiSSID:
        autoTitleFor(Action::Kind::wifiConnect, true);
        break;
    case Field::shortcutFolder:
        autoTitleFor(Action::Kind::openShortcutFolder, true);
        break;
    default:
        break;
    }
    // `delayed` is only ever raised, so one typed field is enough for the whole pass; `react`
    // ignores it when another field commits at once.
    if (commitsOf(which) == Commits::delayed) {
        delayed = true;
        return false;
    }
    return true;
}

// Commit -------------------------------------------------------------------------------------------

std::optional<MenuItemEdit> InspectorEditor::pendingEdit() const {
    // Blanks are trimmed for this test only; the title is handed on exactly as typed.
    if (titleIsEmpty()) {
        return std::nullopt;
    }
    std::optional<Action> action = currentAction();
    if (!action) {
        return std::nullopt;
    }
    return MenuItemEdit{m_item.id(),
                        m_state.title,
                        m_state.icon,
                        std::move(*action),
                        MenuItem::sanitizedSelectionKey(m_state.selectionKeyInput),
                        m_state.labelDisplay};
}

// Makes no comparison with the previous commit, so calling it twice hands the same edit on twice.
// `committed` follows the handler and is not emitted when there is none.
void InspectorEditor::commit() {
    if (const std::optional<MenuItemEdit> edit = pendingEdit(); edit && m_onCommit) {
        m_onCommit(m_menu.id(), *edit);
        emit committed();
    }
}

void InspectorEditor::restartDebounce() {
    cancelDebounce();
    // Without a clock no wait begins and `m_debounce` stays null; typed text then goes out with
    // the next immediate or explicit commit.
    if (!m_clock) {
        return;
    }
    // Stored before the coroutine starts, since the coroutine recognises itself as current by
    // finding its own pointer here.
    m_debounce = std::make_shared<Debounce>();
    startDetached(this, InspectorDebounceRunner::run(m_clock, m_debounce, QPointer(this)),
                  QStringLiteral("InspectorEditor delayed commit"));
}

void InspectorEditor::cancelDebounce() {
    if (m_debounce) {
        // The member is emptied before the stop request, because stop callbacks run inside
        // `request_stop` and may resume the waiting coroutine there. The local copy keeps the
        // object alive during that call.
        const std::shared_ptr<Debounce> debounce = std::move(m_debounce);
        m_debounce.reset();
        debounce->stop.request_stop();
    }
}

// Derived values -----------------------------------------------------------------------------------

bool InspectorEditor::titleIsEmpty() const { return trimBlanks(m_state.title).isEmpty(); }

// Tied to the current kind, so that an unreadable URL left over from an earlier choice raises no
// complaint under another kind.
bool InspectorEditor::urlIsInvalid() const {
    return m_state.kind == Action::Kind::urlOpen && m_state.urlIsUnreadable();
}

std::optional<Action> InspectorEditor::currentAction() const {
    return m_state.build();
}

// Four kinds are refused even when complete; any other kind only has to form an action.
std::optional<Action> InspectorEditor::savableAction() const {
    switch (m_state.kind) {
    case Action::Kind::openMenu:
    case Action::Kind::macro:
    case Action::Kind::openShortcutFolder:
    case Action::Kind::openRing:
        return std::nullopt;
    default:
        return currentAction();
    }
}

// Tries the target on a copy of the menus and asks whether a cycle is reachable from this one. If
// B already opens the edited menu A, target B gives A, B, A and the answer is true.
bool InspectorEditor::wouldCycle(const QUuid& target) const {
    const std::vector<Menu>& all = allMenus();
    std::vector<Menu> menus;
    menus.reserve(all.size() + 1);
    menus.push_back(m_menu);
    Menu& copy = menus.front();
    const auto it = std::find_if(copy.items.begin(), copy.items.end(),
                                 [&](const MenuItem& item) { return item.id() == m_item.id(); });
    if (it != copy.items.end()) {
        it->action = Action::openMenu(target);
    } else {
        copy.items.emplace_back(QUuid::createUuid(), QString(), LurelIcon::sfSymbol(QString()), Action::openMenu(target),
                                int64_t(copy.items.size()));
    }
    for (const Menu& other : all) {
        // The published version of the edited menu is left out, as it still holds the item's old
        // action and would compete with the changed copy under the same id.
        if (other.id() != m_menu.id()) {
            menus.push_back(other);
        }
    }
    return Menu::hasCycle(m_menu.id(), menus);
}

std::vector<Menu> InspectorEditor::openMenuCandidates() const {
    // The rule supplies only ids. Walking the full list afterwards gives the result the order of
    // the published menus.
    const std::vector<Menu>& all = allMenus();
    QSet<QUuid> openable;
    for (const QUuid& id : Menu::openableTargets(m_menu, m_item.id(), all)) {
        openable.insert(id);
    }
    std::vector<Menu> out;
    for (const Menu& menu : all) {
        // The first of menus sharing an id, as the rule judged it.
        if (openable.remove(menu.id())) {
            out.push_back(menu);
        }
    }
    return out;
}

QString InspectorEditor::assignedSelectionKey() const {
    // Works on a copy with the uncommitted input put in, then resolves the whole menu, so the
    // answer shows the key this item would get among its neighbours before anything is committed.
    std::vector<MenuItem> items = m_menu.items;
    for (MenuItem& item : items) {
        if (item.id() == m_item.id()) {
            item.selectionKey = MenuItem::sanitizedSelectionKey(m_state.selectionKeyInput);
        }
    }
    return MenuItem::resolvedSelectionKeys(items).value(m_item.id());
}

std::optional<MenuItem> InspectorEditor::selectionKeyClash() const {
    if (m_state.selectionKeyInput.isEmpty()) {
        return std::nullopt;
    }
    std::optional<MenuItem> taken = MenuItem::selectionKeyIsTaken(m_state.selectionKeyInput, m_item, m_menu.items);
    // Only an item placed earlier is reported, so of two items sharing a key just the later one
    // shows the clash: order 3 is told about order 1, but not the reverse.
    if (taken && taken->order < m_item.order) {
        return taken;
    }
    return std::nullopt;
}

LurelIcon InspectorEditor::defaultIcon(Action::Kind kind) const {
    return defaultIcon(kind, m_state.appBundleID, m_state.openMenuID, allMenus());
}

std::optional<QString> InspectorEditor::defaultTitle(Action::Kind kind) const {
    return defaultTitle(kind, m_state, allMenus(), [this](const QString& id) { return appDisplayName(id); });
}

QString InspectorEditor::appDisplayName(const QString& bundleID) const {
    if (bundleID.isEmpty()) {
        return QString();
    }
    // A missing lookup, an unknown application and an empty name all fall back to the identifier,
    // so the result is empty only for an empty identifier.
    const std::optional<QString> name = m_appNames ? m_appNames(bundleID) : std::nullopt;
    return name && !name->isEmpty() ? *name : bundleID;
}

// Rules --------------------------------------------------------------------------------------------

LurelIcon InspectorEditor::defaultIcon(Action::Kind kind, const QString& appBundleID,
                                       const std::optional<QUuid>& openMenuID, const std::vector<Menu>& menus) {
    switch (kind) {
    case Action::Kind::openMenu:
        // An id that matches none of the menus, for instance of a deleted one, falls through to
        // the general symbol just as no choice does.
        if (openMenuID) {
            for (const Menu& menu : menus) {
                if (menu.id() == *openMenuID) {
                    return menu.displayIcon();
                }
            }
        }
        return LurelIcon::sfSymbol(QStringLiteral("circle.grid.cross"));
    case Action::Kind::appLaunch:
        return appBundleID.isEmpty() ? LurelIcon::sfSymbol(QStringLiteral("app.dashed"))
                                     : LurelIcon::appIcon(appBundleID);
    default:
        return LurelIcon::sfSymbol(ActionKinds::symbol(kind));
    }
}

std::optional<QString> InspectorEditor::defaultTitle(Action::Kind kind, const State& s, const std::vector<Menu>& menus,
                                                     const std::function<QString(const QString&)>& appName) {
    // An absent default means that the current title is left alone. An empty string would instead
    // be written as the title and hold back the commit.
    const auto unlessEmpty = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    switch (kind) {
    // These kinds have no automatic name, so switching to one keeps the title the item had.
    case Action::Kind::keystroke:
    case Action::Kind::text:
    case Action::Kind::urlOpen:
    case Action::Kind::macro:
        return std::nullopt;
    case Action::Kind::appLaunch:
        return s.appBundleID.isEmpty() ? std::nullopt : std::optional(appName(s.appBundleID));
    case Action::Kind::openMenu:
        if (s.openMenuID) {
            for (const Menu& menu : menus) {
                if (menu.id() == *s.openMenuID) {
                    return menu.name;
                }
            }
        }
        return std::nullopt;
    case Action::Kind::windowManagement:
        return OperationNames::displayName(s.windowOp);
    case Action::Kind::systemAction:
        return OperationNames::displayName(s.systemOp);
    case Action::Kind::openRing:
        return QStringLiteral("Tessa Rune");
    case Action::Kind::deviceControl:
        return unlessEmpty(s.deviceName);
    case Action::Kind::runShortcut:
        return unlessEmpty(s.recipeName);
    case Action::Kind::wifiConnect:
        return unlessEmpty(s.wifiSSID);
    case Action::Kind::openShortcutFolder:
        return unlessEmpty(s.shortcutFolder);
    }
    return std::nullopt;
}

bool InspectorEditor::isAutoTitle(const QString& title, const std::optional<QString>& autoName) {
    const QString trimmed = trimBlanks(title);
    if (trimmed.isEmpty() || trimmed == newItemTitle) {
        return true;
    }
    // The default is compared exactly, without trimming: for the default "Mail", the title "Mail "
    // with a trailing blank is the user's own. The new-item text above is recognised even with
    // blanks around it.
    return autoName && title == *autoName;
}

bool InspectorEditor::isPlaceholderIcon(const LurelIcon& icon) {
    const std::optional<QString> name = icon.sfSymbolName();
    // An icon that has no symbol name is not a placeholder; an empty symbol name is.
    return name && (name->isEmpty() || *name == QStringLiteral("plus"));
}

QString InspectorEditor::lastGrapheme(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype end = text.size();
    // A cluster may span several UTF-16 units: for "a" followed by a two-unit emoji the size is 3
    // and the start 1, so both units are kept. For an empty text there is no previous boundary,
    // the result is negative and the text is returned as it is.
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? text : text.mid(start, end - start);
}

int InspectorEditor::graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each positive position is the end of one cluster, and -1 means the end was passed: "ab"
    // gives 1, 2, -1 and so counts 2, while an empty text counts 0.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

} // namespace tessarune
