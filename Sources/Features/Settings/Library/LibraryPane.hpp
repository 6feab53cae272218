#pragma once

#include "Features/Settings/Library/LibraryListView.hpp"
#include "Features/Settings/Library/SavedActionEditor.hpp"
#include "Features/Settings/Library/SavedTriggerEditor.hpp"
#include "Features/Settings/Shared/ChooserServices.hpp"

#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tessarune {

class GlobalLibraryController;
class LibraryEmptyRow;
class LibraryListModel;
class LibrarySection;
class LurelIconRenderer;
class SettingsWriteErrorBanner;
struct SettingsEnvironment;

// The Settings window's library pane: the saved triggers and the saved actions (in groups, in the
// user's order, once any action has a group), the editor sheets, and the group dialogs. It reads the
// library controller and asks it for one change at a time; each section is a list model over the
// controller's snapshot, so a publish changes rows in place and selection, hover and scroll position
// survive it. Rows are painted: the pane's widgets do not grow with the library.
class LibraryPane : public QScrollArea {
    Q_OBJECT
public:
    // Without a hub, the trigger sheet's recorder hears only the program's own keys. Without the
    // editor's services its choosers list nothing and its icon can be neither picked nor imported.
    LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording, ChooserServices services,
                QWidget* parent = nullptr);
    LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording, QWidget* parent = nullptr);
    // Everything from the Settings window's environment.
    explicit LibraryPane(const SettingsEnvironment& environment, QWidget* parent = nullptr);
    ~LibraryPane() override;

    LibrarySection* triggerSection() const { return m_triggers; }
    LibrarySection* actionSection() const { return m_actions; }
    LibraryListView* triggerList() const { return m_triggerList; }
    LibraryListView* actionList() const { return m_actionList; }
    LibraryListModel* triggerModel() const { return m_triggerModel; }
    LibraryListModel* actionModel() const { return m_actionModel; }
    LibraryEmptyRow* triggersEmpty() const { return m_triggersEmpty; }
    LibraryEmptyRow* actionsEmpty() const { return m_actionsEmpty; }
    SettingsWriteErrorBanner* banner() const { return m_banner; }
    QWidget* column() const { return m_column; }

    // The open sheet and its key ("new" or the entry's upper-case id), or null.
    EditorScaffold* sheet() const { return m_sheet; }
    QString sheetKey() const { return m_sheetKey; }
    QDialog* groupDialog() const { return m_groupDialog; }
    QLineEdit* groupDialogField() const { return m_groupField; }
    QMessageBox* dissolveDialog() const { return m_dissolve; }
    // The open menu of a row's actions or of its move-to-group button, or null.
    QMenu* rowMenu() const { return m_rowMenu; }

    // What the rows, headers and add rows do.
    void openTriggerSheet(const std::optional<SavedTrigger>& trigger);
    void openActionSheet(const std::optional<SavedAction>& action);
    void requestNewGroup(const SavedAction& action);
    void requestRename(const std::optional<QString>& group);
    void requestDissolve(const std::optional<QString>& group);
    void dropAction(const QUuid& id, const std::optional<QString>& group);
    void reorderGroup(const QString& dragged, const QString& target);
    // What a list's row does: activated (Return, Space), asked to delete (Delete), a painted part
    // clicked, its menu (Menu key, Shift+F10, right click) at a screen position.
    void activateRow(LibraryListView* list, int row);
    void deleteRow(LibraryListView* list, int row);
    void clickPart(LibraryListView* list, int row, LibraryListView::Part part);
    void openRowMenu(LibraryListView* list, int row, const QPoint& globalPos);
    void openMoveMenu(int row, const QPoint& globalPos);

private:
    void rebuild();
    // Runs a change of the library and, once it is stored, tells readers `told`.
    void changeAndTell(QCoro::Task<bool> change, const QString& what, const QString& told);
    void showBanner();
    LibraryListView* makeList(LibraryListModel* model, LibrarySection* section, const QString& name);
    void showMenu(QMenu* menu, const QPoint& globalPos);
    void moveGroup(int headerRow, int step);
    void showSheet(EditorScaffold* sheet, const QString& key);
    void closeSheet();
    void openNameDialog(const QString& title, const QString& message, const QString& confirm, const QString& text,
                        std::function<void(QString)> onConfirm);

    GlobalLibraryController& m_controller;
    KeyRecordingHub* m_recording;
    ChooserServices m_editorServices;
    QWidget* m_column;
    LibrarySection* m_triggers;
    LibrarySection* m_actions;
    LibraryEmptyRow* m_triggersEmpty;
    LibraryEmptyRow* m_actionsEmpty;
    SettingsWriteErrorBanner* m_banner;
    std::unique_ptr<LurelIconRenderer> m_icons;
    LibraryListModel* m_triggerModel;
    LibraryListModel* m_actionModel;
    LibraryListView* m_triggerList;
    LibraryListView* m_actionList;
    QPointer<EditorScaffold> m_sheet;
    QString m_sheetKey;
    QPointer<QDialog> m_groupDialog;
    QPointer<QLineEdit> m_groupField;
    QPointer<QMessageBox> m_dissolve;
    QPointer<QMenu> m_rowMenu;
};

} // namespace tessarune
