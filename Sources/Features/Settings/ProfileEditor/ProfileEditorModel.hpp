#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "DesignSystem/Components/CopyNotice.hpp"
#include "Features/Settings/MenuEditor/MenuClipboard.hpp"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace tessarune {

class AppClock;
class MenuSelection;
class MenusController;
class NameOrder;
class TriggerKind;

// What the profile editor pane decides, without widgets: the profile's menus in display order, the
// menu shown, and the four profile operations. Each operation changes the window's selection at once
// and leaves its writes to one task that awaits the menus controller; the profile changes are
// applied by the controller to the latest stored profile. It also holds the pane's clipboard and the
// copy notice, which clears itself 1.8 s after the last copy. Main thread only.
class ProfileEditorModel final : public QObject, public MenuClipboardKeeper {
    Q_OBJECT
public:
    static constexpr double copyNoticeSeconds = 1.8;

    // `selection` is the window's, which outlives the model; a change of its menu redraws.
    ProfileEditorModel(MenusController& menus, std::optional<QString> bundleID, MenuSelection& selection,
                       AppClock& clock, QObject* parent = nullptr);
    ~ProfileEditorModel() override;

    MenusController& menus() const { return *m_menus; }
    MenuSelection& selection() const { return m_selection; }
    const std::optional<QString>& bundleID() const { return m_bundleID; }

    std::optional<Profile> profile() const;
    // The profile's menus in display order, as the controller's snapshot holds them: each keeps its
    // snapshot alive, so a publish never changes or frees a menu handed out.
    std::vector<SharedMenu> profileMenus() const;
    // The shown menu, or null.
    SharedMenu selectedMenu() const;
    QString profileName() const;

    // Listed menus in `menuIDs` order (unknown and repeated ids skipped), then the rest by name as
    // file names are ordered, equal names in snapshot order.
    static std::vector<SharedMenu> displayOrder(const Profile& profile, const std::vector<SharedMenu>& owned,
                                                const NameOrder& order);
    // The selected menu if listed, else the default menu if listed, else the first; null when none.
    static SharedMenu shownMenu(const std::vector<SharedMenu>& menus, const std::optional<QUuid>& selectedID,
                                const std::optional<QUuid>& defaultID);
    // The centre label as stored: trimmed of white space and line breaks, none when nothing is left.
    static std::optional<QString> storedCoreLabel(const QString& typed);

    void select(const QUuid& menuID);
    void addMenu(const QString& name, MenuType type, const std::optional<TriggerKind>& triggerKind);
    // `deleted` (optional) hears the menu's name once its removal is stored.
    void deleteMenu(const QUuid& menuID, std::function<void(const QString& name)> deleted = {});
    void setRingEntry(RingEntryMode mode);
    void setCoreLabel(const QString& text);

    const std::optional<MenuClipboard>& clipboard() const override { return m_clipboard; }
    // Ctrl+C in the menu list: the selected menu's reference and a notice; false when none is selected.
    bool copySelectedMenu();
    void setCopied(MenuClipboard content, const QString& name) override;
    const std::optional<CopyNotice>& copyNotice() const { return m_copyNotice; }

signals:
    // The profile, its menus or the selection changed: redraw.
    void changed();
    void copyNoticeChanged();

private:
    void startNoticeTimer();
    void invalidate();

    MenusController* m_menus; // outlives every pane
    std::optional<QString> m_bundleID;
    MenuSelection& m_selection;
    AppClock& m_clock;
    std::optional<MenuClipboard> m_clipboard;
    std::optional<CopyNotice> m_copyNotice;
    std::stop_source m_noticeStop;
    // The display order, worked out once per publish of the controller.
    mutable std::optional<std::vector<SharedMenu>> m_menusCache;
};

} // namespace tessarune
