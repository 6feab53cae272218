#pragma once

#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace tessarune {

class MotionAnimation;
class SettingsWriteErrorBanner;
class SettingsWindowModel;
class SidebarList;
class SidebarRail;
struct SettingsEnvironment;

// The left column of the Settings window: the rail, and beside it the panel of profiles, the library
// and the global panes, which the rail's button slides out and back in. A profile's delete control
// asks for confirmation; the add row opens the application picker beside it. Everything it decides
// goes to the window's model.
class SettingsSidebar : public QWidget {
    Q_OBJECT
public:
    SettingsSidebar(SettingsWindowModel& model, const SettingsEnvironment& environment, QWidget* parent = nullptr);
    ~SettingsSidebar() override;

    SidebarRail* rail() const { return m_rail; }
    SidebarList* profileList() const { return m_profiles; }
    SidebarList* settingsList() const { return m_settings; }
    // The panel's shown width now: 0 hidden, the full width shown, in between while it slides.
    int panelWidth() const;
    // How opaque the panel is drawn: below 1 only while it slides.
    double panelOpacity() const;
    // The confirmation and the picker while they are open, else null.
    QMessageBox* deleteDialog() const { return m_deleteDialog; }
    QFrame* addPopover() const { return m_addPopover; }
    // Under the profiles: the last failed write of the profiles and menus, while the shown pane is
    // not a profile's (whose pane tells of it itself).
    SettingsWriteErrorBanner* banner() const { return m_banner; }

private:
    void refreshRows();
    void refreshSelection();
    void showWriteError();
    void rowClicked(SidebarList* list, int index);
    void showPanel(bool visible);
    void setPanelOpacity(double opacity);
    void openDeleteDialog();
    void openAddPopover(const QRect& anchor);

    SettingsWindowModel& m_model;
    const SettingsEnvironment& m_env;
    SidebarRail* m_rail;
    QWidget* m_flyout;
    QWidget* m_panel;
    QScrollArea* m_scroll;
    SidebarList* m_profiles;
    SidebarList* m_settings;
    QWidget* m_bannerBox;
    SettingsWriteErrorBanner* m_banner;
    MotionAnimation* m_slide;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QFrame> m_addPopover;
};

} // namespace tessarune
