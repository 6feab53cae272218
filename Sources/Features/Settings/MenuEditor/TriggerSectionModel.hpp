#pragma once

#include "Data/Models/OperationMode.hpp"
#include "Data/Models/Trigger.hpp"
#include "Data/Models/TriggerKind.hpp"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

class GlobalLibraryController;
class MenusController;
class SavedTrigger;

// A trigger kind waiting for its library name; `id` is new for every request, so each one gets a
// fresh naming sheet.
struct PendingTriggerSave {
    QUuid id;
    TriggerKind kind;
};

// What the trigger section of one menu decides, without widgets: the menu's triggers as the menus
// controller holds them now, whether the library list or the recorder is showing, the kind waiting
// for a library name, and the writes. Every write is one change of the controllers (applied to the
// latest menu or library when its turn comes) started and not awaited; the state changes before it
// and stays changed when it fails. Nothing here compares kinds or names: the same trigger may be
// added or saved any number of times. Main thread only.
class TriggerSectionModel final : public QObject {
    Q_OBJECT
public:
    TriggerSectionModel(MenusController& menus, GlobalLibraryController& library, QUuid menuID,
                        QObject* parent = nullptr);
    ~TriggerSectionModel() override;

    const QUuid& menuID() const { return m_menuID; }
    MenusController& menus() const { return m_menus; }
    GlobalLibraryController& library() const { return m_library; }

    // The menu's triggers in stored order; empty when the menu is gone.
    const std::vector<Trigger>& triggers() const;
    bool recording() const { return m_recording; }
    bool showingPicker() const { return m_showingPicker; }
    const std::optional<PendingTriggerSave>& pendingLibrarySave() const { return m_pending; }

    void openPicker();
    // The library list closed without a choice.
    void closePicker();
    // A saved trigger chosen in the list: a new trigger with its kind and mode.
    void pickSaved(const SavedTrigger& saved);
    // "新しいトリガーを録る": the recorder takes the add button's place.
    void recordNew();
    // The recorder's result: a new trigger of that kind, released or clicked.
    void recorded(const TriggerKind& kind);
    void setMode(const QUuid& triggerID, OperationMode mode);
    void remove(const QUuid& triggerID);
    // The bookmark of a row: asks for a name for that kind, replacing any request still open.
    void requestLibrarySave(const TriggerKind& kind);
    // The name as the sheet hands it over, stored unchanged with the mode released-or-clicked.
    void saveToLibrary(const QString& name);
    void cancelLibrarySave();


signals:
    // The section's own state changed (picker, recorder, pending save).
    void stateChanged();
    // A new snapshot of this menu was published; its triggers may be the same.
    void triggersChanged();
    // A trigger's removal is stored; `label` is what its row showed.
    void triggerRemoved(const QString& label);
    // A trigger of `kind` is stored in the library under `name`.
    void savedToLibrary(const QString& name, const tessarune::TriggerKind& kind);

private:
    void addTrigger(Trigger trigger);
    void notify();

    MenusController& m_menus;
    GlobalLibraryController& m_library;
    QUuid m_menuID;
    bool m_recording = false;
    bool m_showingPicker = false;
    std::optional<PendingTriggerSave> m_pending;
};

} // namespace tessarune
