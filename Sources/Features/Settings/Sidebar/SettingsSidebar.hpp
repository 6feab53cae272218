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

    // Folded, the panel gives up its room in the window's row, so that a pane that needs the room
    // keeps it: the rail's button then opens it over the pane beside the rail, with the keys on the
    // profiles. The arrows walk its rows there as beside the pane; a click, Return or Space on a row,
    // Escape, a click elsewhere or the keys leaving it close it again. Unfolded, it lies in the row and
    // shows as the model says. The panel that has the keys stays where it is when it folds or unfolds,
    // with the keys on the same row: over the pane until they leave it, or beside it, shown.
    void setFolded(bool folded);
    bool folded() const { return m_folded; }
    // Whether the panel shows (or is sliding in): in the row, or over the pane while folded.
    bool panelShown() const;
    // The panel as it lies over the pane while folded and open (null otherwise).
    QWidget* overPane() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshRows();
    void refreshSelection();
    void showWriteError();
    void rowClicked(SidebarList* list, int index);
    void rowReached(SidebarList* list, int index);
    void showPanel(bool visible);
    void setOpenOverPane(bool open);
    // Sets the panel's shown width, and the room it takes in the row while unfolded.
    void setShownWidth(int width);
    void placeFlyout();
    // Whether the keyboard focus is in the shown panel.
    bool keysInPanel() const;
    void setPanelOpacity(double opacity);
    void openDeleteDialog();
    void openAddPopover(const QRect& anchor);

    SettingsWindowModel& m_model;
    const SettingsEnvironment& m_env;
    SidebarRail* m_rail;
    QWidget* m_room; // the panel's place in the row
    QWidget* m_flyout; // the window's child, over the room or over the pane

    QWidget* m_panel;
    QScrollArea* m_scroll;
    SidebarList* m_profiles;
    SidebarList* m_settings;
    QWidget* m_bannerBox;
    SettingsWriteErrorBanner* m_banner;
    MotionAnimation* m_slide;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QFrame> m_addPopover;
    bool m_folded = false;
    bool m_openOverPane = false;
    bool m_picking = false; // the panel's own rows are changing the selection
};

} // namespace tessarune
