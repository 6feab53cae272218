#pragma once

#include "Data/Models/TriggerKind.hpp"
#include "Features/Settings/Library/EditorScaffold.hpp"
#include "Features/Settings/Library/LibraryEditorState.hpp"

#include <optional>

class QLabel;
class QLineEdit;

namespace tessarune {

class KeyRecordingHub;
class LibChoicePicker;
class TriggerRecorderView;

// The sheet of a saved trigger: name, recorded trigger, operation mode.
class SavedTriggerEditor : public EditorScaffold {
    Q_OBJECT
public:
    SavedTriggerEditor(const std::optional<SavedTrigger>& initial, KeyRecordingHub& recording, QWidget* parent);
    const SavedTriggerEditorState& state() const { return m_state; }
    QLineEdit* nameField() const { return m_name; }
    LibChoicePicker* modePicker() const { return m_mode; }
    TriggerRecorderView* recorder() const { return m_recorder; }
    // The recorded trigger's label, beside its check mark.
    QLabel* recordedLabel() const { return m_recorded; }
    // What a recording delivers.
    void setRecorded(const TriggerKind& kind);

signals:
    // Save was pressed with a trigger that can be saved.
    void saved(const SavedTrigger& trigger);

private:
    void refresh();

    SavedTriggerEditorState m_state;
    QLineEdit* m_name;
    QWidget* m_recordedRow;
    QLabel* m_recorded;
    TriggerRecorderView* m_recorder;
    LibChoicePicker* m_mode;
};

} // namespace tessarune
