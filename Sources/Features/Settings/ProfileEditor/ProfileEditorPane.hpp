#pragma once

#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"

#include <QPointer>
#include <QWidget>

namespace tessarune {

class AppClock;
class CopyToast;
class DesktopMotionSettings;
class KeyRecordingHub;
class MenuCreateSheet;
class MenuListColumn;
class MenuSelection;

// The Settings window's pane of one profile: the menu list column, a divider and the host of the
// selected menu's detail, with the copy toast over them and the new-menu sheet. One pane per shown
// profile: its clipboard, notice and sheet go with it; a centre label being edited is committed.
class ProfileEditorPane final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        MenusController& menus;
        AppClock& clock;
        KeyRecordingHub* recording = nullptr; // null: a hub of its own hears only the window's keys
        DesktopMotionSettings* motion = nullptr; // null: motion is never reduced
        // What the selected menu's detail and its inspector work with; each part may be missing.
        MenuDetailColumn::Services detail;
    };

    // The pane shows and sets `selection`'s menu and item; the selection outlives it.
    ProfileEditorPane(Services services, std::optional<QString> bundleID, MenuSelection& selection,
                      QWidget* parent = nullptr);
    ~ProfileEditorPane() override;

    ProfileEditorModel& model() { return *m_model; }
    MenuListColumn& column() { return *m_column; }
    CopyToast& toast() { return *m_toast; }
    // The shown menu's detail column; null while no menu is shown.
    MenuDetailColumn* detailColumn() const;
    MenuCreateSheet* sheet() const { return m_sheet; }

    void openCreateSheet();

private:
    void refresh();
    // The menu list's banner tells of a failed write while no menu's detail (which has its own) shows.
    void showWriteError();
    void showDetail(const SharedMenu& shown);
    void closeSheet();

    Services m_services;
    ProfileEditorModel* m_model;
    MenuListColumn* m_column;
    QWidget* m_detail;
    QPointer<MenuDetailColumn> m_detailColumn;
    QPointer<QWidget> m_detailEmpty; // while no menu is shown
    CopyToast* m_toast;
    KeyRecordingHub* m_recording;
    MenuCreateSheet* m_sheet = nullptr; // a child, while it is open
};

} // namespace tessarune
