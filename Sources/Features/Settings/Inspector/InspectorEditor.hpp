#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/DeviceOp.hpp"
#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/MacroStep.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/MenuItemEdit.hpp"
#include "Features/Settings/ActionEditors/ActionDraft.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"

#include <QObject>
#include <QString>
#include <QUuid>

#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <vector>

namespace tessarune {

class AppClock;
class InspectorDebounceRunner;
class SavedAction;

// The editing state of one item of a menu, apart from its widgets. Every action kind keeps its own
// parameter fields, so switching kinds and back shows the earlier values again; only the current
// kind's fields form `currentAction`.
//
// Each setter ignores a value equal to the current one. After a user action has written all its
// fields (a library pick writes several, inside `edit`), the editor reacts to what changed, field
// by field in this order: title, selection key, kind, the parameters in kind order, icon, label
// display. A reaction may write further fields (an automatic title or icon); those writes are queued
// and reacted to in the same pass, never re-entered. The pass then commits at once when a field that
// commits at once changed, else restarts the delayed commit (0.3 s on the clock, for title, text and
// URL typing). An immediate commit supersedes a pending delayed one: both read the same state.
//
// A commit names the menu and the item and carries only what the editor edits (never the slot). It
// is held back while the title is blank or the parameters form no action. A delayed commit still
// pending when the editor goes away is made at once, so the last keystrokes are never lost.
class InspectorEditor : public QObject {
    Q_OBJECT

public:
    using LabelDisplay = RingAppearance::LabelDisplay;
    using CommitHandler = std::function<void(const QUuid& menuID, const MenuItemEdit& edit)>;
    // The localised name of an installed application, absent when it is not installed.
    using AppNameLookup = std::function<std::optional<QString>(const QString& bundleID)>;
    // Every menu of every profile as last published, read each time the editor needs it (the open-menu
    // picker, the automatic title and icon of an open-menu item), never copied.
    using MenuLookup = std::function<const std::vector<Menu>&()>;

    static constexpr double commitDelaySeconds = 0.3;
    static const QString newItemTitle; // "新規アクション"

    enum class Field {
        title,
        selectionKeyInput,
        actionKind,
        combo,
        textValue,
        urlValue,
        appBundleID,
        openMenuID,
        windowOp,
        systemOp,
        macroSteps,
        deviceName,
        deviceBTAddress,
        deviceOp,
        recipeName,
        recipePassClipboard,
        wifiSSID,
        shortcutFolder,
        icon,
        labelDisplay,
        count
    };

    // The action's fields are the draft's; `kind` is the action kind.
    struct State : ActionDraft {
        QString title;
        LurelIcon icon = LurelIcon::sfSymbol(QString());
        QString appDisplayName;
        QString selectionKeyInput;
        std::optional<LabelDisplay> labelDisplay;
        bool iconIsAuto = false;
        bool titleIsAuto = false;
    };

    InspectorEditor(Menu menu, MenuLookup allMenus, MenuItem item, CommitHandler onCommit,
                    std::shared_ptr<AppClock> clock, AppNameLookup appNames, QObject* parent = nullptr);
    // A lookup that answers these menus, for a caller that holds no controller.
    static MenuLookup fixedMenus(std::vector<Menu> menus);
    // Makes a pending delayed commit at once.
    ~InspectorEditor() override;

    // The host was rebuilt with an item of the same id: the inputs change, the editing state stays.
    void setInputs(Menu menu, MenuItem item);
    const Menu& menu() const { return m_menu; }
    const std::vector<Menu>& allMenus() const;
    const MenuItem& initialItem() const { return m_item; }
    const State& state() const { return m_state; }

    // Writes of the controls. Each is one user action unless made inside `edit`.
    void setTitle(const QString& title);
    // A pick in the icon picker or an import: the icon no longer follows the action.
    void chooseIcon(const LurelIcon& icon);
    void setLabelDisplay(std::optional<LabelDisplay> display);
    void setActionKind(Action::Kind kind);
    void setCombo(std::optional<KeyCombo> combo);
    void setTextValue(const QString& text);
    void setUrlValue(const QString& url);
    // The application picker writes the name before the identifier.
    void setApp(const QString& bundleID, const QString& displayName);
    void setOpenMenuID(std::optional<QUuid> id);
    void setWindowOp(WindowOp op);
    void setSystemOp(SystemOp op);
    void setMacroSteps(std::vector<MacroStep> steps);
    void setDevice(const QString& name, std::optional<QString> btAddress);
    void setDeviceOp(DeviceOp op);
    void setRecipeName(const QString& name);
    void setRecipePassClipboard(bool pass);
    void setWifiSSID(const QString& ssid);
    void setShortcutFolder(const QString& folder);
    void setSelectionKeyInput(const QString& text);

    // One user action of the value editor: writes every parameter field of `draft` that differs (not
    // the kind); a new application takes `appName`, else the name looked up.
    void setActionFields(const ActionDraft& draft, const QString& appName);
    // One user action of several writes: the reactions run once `writes` has made them all.
    void edit(const std::function<void()>& writes);
    // Loads the kind and parameters of an action; every other field keeps its value.
    void applySavedAction(const Action& action);
    // A pick in the library picker: its action, its icon when it has one, its name as the title
    // while the title is automatic.
    void pickSavedAction(const SavedAction& saved);
    // The library entry for the current action under `name` (trimmed), with a fresh id and the
    // current icon; absent when the current action cannot be saved or the name is blank.
    std::optional<SavedAction> savedActionNamed(const QString& name) const;

    // Derived values.
    bool titleIsEmpty() const;
    bool urlIsInvalid() const;
    std::optional<Action> currentAction() const;
    std::optional<Action> savableAction() const;
    // True while a commit would hand nothing on (blank title, incomplete action).
    bool commitHeldBack() const { return titleIsEmpty() || !currentAction(); }
    // The menus of the same profile that this item may open. Computed when asked: the open-menu
    // editor asks once while it shows.
    std::vector<Menu> openMenuCandidates() const;
    bool wouldCycle(const QUuid& target) const;
    LurelIcon defaultIcon(Action::Kind kind) const;
    std::optional<QString> defaultTitle(Action::Kind kind) const;
    QString appDisplayName(const QString& bundleID) const;
    QString assignedSelectionKey() const;
    std::optional<MenuItem> selectionKeyClash() const;

    // The item as the current state would commit it, absent while the commit is held back.
    std::optional<MenuItemEdit> pendingEdit() const;
    // Hands the current state on now (nothing while held back); the delayed commit is untouched.
    void commit();
    bool hasPendingCommit() const { return m_debounce != nullptr; }

    // Rules of the automatic title and icon, for any state.
    static LurelIcon defaultIcon(Action::Kind kind, const QString& appBundleID, const std::optional<QUuid>& openMenuID,
                                 const std::vector<Menu>& menus);
    static std::optional<QString> defaultTitle(Action::Kind kind, const State& state, const std::vector<Menu>& menus,
                                               const std::function<QString(const QString&)>& appName);
    static bool isAutoTitle(const QString& title, const std::optional<QString>& autoName);
    static bool isPlaceholderIcon(const LurelIcon& icon);
    // The last grapheme cluster of a text.
    static QString lastGrapheme(const QString& text);
    static int graphemeCount(const QString& text);

signals:
    // The state changed (after the reactions of one user action).
    void changed();
    // Each commit handed on.
    void committed();

private:
    template <class Owner, class T>
    void write(T Owner::*field, std::type_identity_t<T> value, Field which);
    void mark(Field which);
    void react();
    // Returns whether the reaction commits at once (false: delayed or none); sets `delayed`.
    bool reactTo(Field which, bool& delayed);
    void restartDebounce();
    void cancelDebounce();
    void unpack(const Action& action);

    struct Debounce;
    friend class InspectorDebounceRunner;

    Menu m_menu;
    MenuLookup m_allMenus;
    MenuItem m_item;
    CommitHandler m_onCommit;
    std::shared_ptr<AppClock> m_clock;
    AppNameLookup m_appNames;
    State m_state;
    std::bitset<size_t(Field::count)> m_dirty;
    int m_editDepth = 0;
    bool m_reacting = false;
    bool m_pickedIconHeld = false; // a library pick's icon stands until its reactions are done
    std::shared_ptr<Debounce> m_debounce;
};

} // namespace tessarune
