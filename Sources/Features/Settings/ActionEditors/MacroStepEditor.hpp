#pragma once

#include "Data/Models/MacroStep.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/ActionEditorServices.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLineEdit;

namespace tessarune {

class ActionKindPicker;
class ActionValueEditor;

// The editor of a macro's steps: one card per step in run order (number, kind dropdown, move and delete
// buttons, the step's value editor, its delay in milliseconds), an empty state, the add button and the
// option that gives new steps a delay. Every edit is written through the binding at once; the host
// calls refresh() when the steps change elsewhere. Cards belong to positions, so moving or deleting a
// step ends any key recording in this editor: a recording belongs to its step. A delay being typed
// belongs to its step too: it is stored before any move or delete, and it goes to the step it was
// typed for wherever that step has gone. A card deleted with the keys on it hands them to the next
// card's delete button (the one before it for the last; the add button once none is left); readers are
// told of each step added or deleted.
class MacroStepEditor final : public QWidget {
    Q_OBJECT
public:
    struct StepsBinding {
        std::function<std::vector<MacroStep>()> read;
        std::function<void(std::vector<MacroStep>)> write;
    };

    MacroStepEditor(ActionEditorServices services, StepsBinding binding, QWidget* parent = nullptr);
    ~MacroStepEditor() override;

    // Shows the steps again when they differ from what this editor last read or wrote.
    void refresh();

    bool insertDelayOnAdd() const;
    void addStep();
    void moveStep(int index, int by);
    void deleteStep(int index);
    void chooseKind(int index, Action::Kind kind);
    // What the delay field of the card commits when editing ends (the user's locale).
    void commitDelayText(int index, const QString& text);

    int cardCount() const { return int(m_cards.size()); }
    ActionValueEditor* valueEditor(int index) const;
    QWidget* card(int index) const;
    QWidget* emptyState() const { return m_empty; }
    QAbstractButton* addButton() const { return m_add; }
    QCheckBox* delayToggle() const { return m_delayToggle; }
    ActionKindPicker* kindPicker(int index) const;

private:
    class Card;
    class Column;
    friend class Card;

    // What readers call the step at `index`.
    static QString stepName(int index);
    const std::vector<MacroStep>& steps();
    void write(std::vector<MacroStep> steps);
    void endRecordings();
    void commitPendingDelays();
    void commitDelay(std::uint64_t stepID, const QString& text);
    int positionOf(std::uint64_t stepID) const;
    void syncCards(int from, int to);

    ActionEditorServices m_services;
    StepsBinding m_binding;
    std::optional<std::vector<MacroStep>> m_cache;
    // One per step, in step order, moving with its step: what a card's pending edits are addressed to.
    std::vector<std::uint64_t> m_stepIDs;
    std::uint64_t m_nextStepID = 1;
    Column* m_column = nullptr;
    QWidget* m_empty = nullptr;
    QAbstractButton* m_add = nullptr;
    QCheckBox* m_delayToggle = nullptr;
    std::vector<Card*> m_cards;
};

} // namespace tessarune
