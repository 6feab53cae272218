#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "DesignSystem/Components/SheetDialog.hpp"

#include <optional>

class QAbstractButton;
class QLineEdit;
class QLabel;

namespace tessarune {

class KeyRecordingHub;
class SymbolTile;
class TriggerRecorderView;

// The sheet that collects a new menu: a name, a ring or a list, and optionally one trigger recorded
// on the spot. It writes nothing: "作成" (or Return in the name) hands the trimmed name, the form and
// the trigger to `created`; the host closes it. A window-modal dialog, 380 wide, opened with open().
class MenuCreateSheet final : public SheetDialog {
    Q_OBJECT
public:
    enum class TriggerStep { none, recording, recorded };
    static constexpr int sheetWidth = 380;

    MenuCreateSheet(KeyRecordingHub& recording, QWidget* parent);
    ~MenuCreateSheet() override;

    // The name as handed on: tabs and space separators trimmed at both ends, line breaks kept.
    static QString trimmedName(const QString& name);
    bool canCreate() const;
    TriggerStep triggerStep() const;
    const std::optional<TriggerKind>& recordedKind() const { return m_recordedKind; }
    MenuType type() const { return m_type; }

    QLineEdit* nameField() const { return m_name; }
    QAbstractButton* createButton() const { return m_create; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* typeCard(MenuType type) const;
    QAbstractButton* recordButton() const { return m_record; }
    QAbstractButton* redoButton() const { return m_redo; }
    QAbstractButton* clearButton() const { return m_clear; }
    // The recorder while the step records; null otherwise.
    TriggerRecorderView* recorder() const { return m_recorder; }

    // Hands on the result when a name is given; the sheet stays open.
    void create();

signals:
    void created(const QString& name, tessarune::MenuType type, const std::optional<tessarune::TriggerKind>& kind);

private:
    void setType(MenuType type);
    void setStep(bool recording);
    void refresh();
    void showStep(QWidget* page);

    KeyRecordingHub& m_recording;
    MenuType m_type = MenuType::pie;
    std::optional<TriggerKind> m_recordedKind;
    bool m_recordingTrigger = false;
    QLineEdit* m_name;
    QAbstractButton* m_cards[2];
    QWidget* m_step;
    QAbstractButton* m_record;
    QWidget* m_summary;
    SymbolTile* m_summaryIcon;
    QLabel* m_summaryLabel;
    QAbstractButton* m_redo;
    QAbstractButton* m_clear;
    QWidget* m_recorderHost;
    TriggerRecorderView* m_recorder = nullptr;
    QAbstractButton* m_cancel;
    QAbstractButton* m_create;
};

} // namespace tessarune
