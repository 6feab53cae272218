#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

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
// trigger to the library. It follows the menus controller for that menu by itself; its own state
// (list, recorder, sheet) survives new snapshots of the menu and starts afresh with a new section.
class TriggerSection final : public QWidget {
    Q_OBJECT
public:
    TriggerSection(MenusController& menus, GlobalLibraryController& library, QUuid menuID, KeyRecordingHub& recording,
                   QWidget* parent = nullptr);
    ~TriggerSection() override;

    TriggerSectionModel& model() const { return *m_model; }

    QLabel* countLabel() const { return m_count; }
    QLabel* explanation() const { return m_explanation; }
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
};

} // namespace tessarune
