#pragma once

#include "Features/Settings/Library/LibraryEditors.hpp"

#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace tessarune {

class GlobalLibraryController;
class LibraryEmptyRow;
class LibraryGroupHeader;
class LibraryRow;
class LibrarySection;
class SettingsWriteErrorBanner;
struct SettingsEnvironment;

// The Settings window's library pane: the saved triggers and the saved actions (in groups, in the
// user's order, once any action has a group), the editor sheets, and the group dialogs. It reads the
// library controller and asks it for one change at a time; a publish updates the rows in place, kept
// by id, so hover and scroll position survive it.
class LibraryPane : public QScrollArea {
    Q_OBJECT
public:
    // Without a hub, the trigger sheet's recorder hears only the program's own keys. Without the
    // editor's services its choosers list nothing and its icon can be neither picked nor imported.
    LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording, LibraryEditorServices services,
                QWidget* parent = nullptr);
    LibraryPane(GlobalLibraryController& controller, KeyRecordingHub* recording, QWidget* parent = nullptr);
    // Everything from the Settings window's environment.
    explicit LibraryPane(const SettingsEnvironment& environment, QWidget* parent = nullptr);
    ~LibraryPane() override;

    LibrarySection* triggerSection() const { return m_triggers; }
    LibrarySection* actionSection() const { return m_actions; }
    LibraryRow* triggerRow(const QUuid& id) const { return m_triggerRows.value(id); }
    LibraryRow* actionRow(const QUuid& id) const { return m_actionRows.value(id); }
    // The header of a group; absent name: the ungrouped one. Null when it is not shown.
    LibraryGroupHeader* groupHeader(const std::optional<QString>& name) const;
    // The rows of the actions section top to bottom: headers and action rows.
    QList<QWidget*> actionSectionWidgets() const;
    SettingsWriteErrorBanner* banner() const { return m_banner; }
    QWidget* column() const { return m_column; }

    // The open sheet and its key ("new" or the entry's upper-case id), or null.
    EditorScaffold* sheet() const { return m_sheet; }
    QString sheetKey() const { return m_sheetKey; }
    QDialog* groupDialog() const { return m_groupDialog; }
    QLineEdit* groupDialogField() const { return m_groupField; }
    QMessageBox* dissolveDialog() const { return m_dissolve; }

    // What the rows, headers and add rows do.
    void openTriggerSheet(const std::optional<SavedTrigger>& trigger);
    void openActionSheet(const std::optional<SavedAction>& action);
    void requestNewGroup(const SavedAction& action);
    void requestRename(const std::optional<QString>& group);
    void requestDissolve(const std::optional<QString>& group);
    void dropAction(const QUuid& id, const std::optional<QString>& group);
    void reorderGroup(const QString& dragged, const QString& target);

private:
    void rebuild();
    void showBanner();
    LibraryRow* triggerRowFor(const SavedTrigger& trigger);
    LibraryRow* actionRowFor(const SavedAction& action, const std::vector<QString>& groups);
    LibraryGroupHeader* headerFor(const std::optional<QString>& name, int count);
    void showSheet(EditorScaffold* sheet, const QString& key);
    void closeSheet();
    void openNameDialog(const QString& title, const QString& message, const QString& confirm, const QString& text,
                        std::function<void(QString)> onConfirm);

    GlobalLibraryController& m_controller;
    KeyRecordingHub* m_recording;
    LibraryEditorServices m_editorServices;
    QWidget* m_column;
    LibrarySection* m_triggers;
    LibrarySection* m_actions;
    LibraryEmptyRow* m_triggersEmpty;
    LibraryEmptyRow* m_actionsEmpty;
    SettingsWriteErrorBanner* m_banner;
    QHash<QUuid, LibraryRow*> m_triggerRows;
    QHash<QUuid, LibraryRow*> m_actionRows;
    QHash<QString, LibraryGroupHeader*> m_headers; // by NFC name
    LibraryGroupHeader* m_ungroupedHeader = nullptr;
    QPointer<EditorScaffold> m_sheet;
    QString m_sheetKey;
    QPointer<QDialog> m_groupDialog;
    QPointer<QLineEdit> m_groupField;
    QPointer<QMessageBox> m_dissolve;
};

} // namespace tessarune
