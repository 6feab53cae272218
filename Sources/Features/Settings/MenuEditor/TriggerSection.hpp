#pragma once

#include "Data/Models/TriggerKind.hpp"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tessarune {

class GlobalLibraryController;
class KeyRecordingHub;
class MenusController;
class PopoverFrame;
class TriggerNamingSheet;
class TriggerRecorderView;
class TriggerRow;
class TriggerSectionModel;

// The block of the menu editor that lists a menu's triggers ("開き方") and edits them: one row per
// trigger with its mode, an add button whose list offers the library's saved triggers or a new
// recording, the recorder in its place while one is asked for, and the naming sheet for saving a
// trigger to the library (what was saved is noted under the add button and told to readers). A row
// deleted with the keys on it hands them to its neighbour's delete button, or to the add button once
// none is left; readers are told of each deletion. It follows the menus controller for that menu by
// itself; its own state (list, recorder, sheet) survives new snapshots of the menu and starts afresh
// with a new section.
class TriggerSection final : public QWidget {
    Q_OBJECT
public:
    TriggerSection(MenusController& menus, GlobalLibraryController& library, QUuid menuID, KeyRecordingHub& recording,
                   QWidget* parent = nullptr);
    ~TriggerSection() override;

    TriggerSectionModel& model() const { return *m_model; }

    QLabel* countLabel() const { return m_count; }
    QLabel* explanation() const { return m_explanation; }
    // What was saved to the library from here, while a row of that kind is shown.
    QLabel* savedNote() const { return m_savedNote; }
    QAbstractButton* addButton() const { return m_add; }
    // The rows in the order of the menu's triggers.
    const std::vector<TriggerRow*>& rows() const { return m_rows; }
    // Each is present only while it shows.
    TriggerRecorderView* recorder() const;
    PopoverFrame* pickerPopover() const;
    TriggerNamingSheet* namingSheet() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncRows();
    void syncState();
    void syncPicker();
    void syncRecorder();
    void syncSheet();
    // A row's delete button: the keys on the row go to the next row's (the one before it at the end;
    // the add button once none is left).
    void removeTrigger(TriggerRow* row);
    void showSaved(const QString& name, const TriggerKind& kind);

    TriggerSectionModel* m_model;
    KeyRecordingHub& m_recording;
    QLabel* m_count;
    QLabel* m_explanation;
    QVBoxLayout* m_rowLayout;
    std::vector<TriggerRow*> m_rows;
    QWidget* m_addHost;
    QAbstractButton* m_add;
    QVBoxLayout* m_recorderLayout;
    QPointer<TriggerRecorderView> m_recorder;
    QPointer<PopoverFrame> m_popover;
    QPointer<TriggerNamingSheet> m_sheet;
    QUuid m_sheetFor; // the pending save the shown sheet belongs to
    QLabel* m_savedNote;
    std::optional<TriggerKind> m_savedKind; // what the note speaks of
    // A row deleted while it had the keys, and where they go once it is gone: that trigger's row, or
    // (none) the add button.
    struct KeysAfterDeletion {
        QUuid deleted;
        std::optional<QUuid> to;
    };
    std::optional<KeysAfterDeletion> m_keysAfterDeletion;
};

} // namespace tessarune
