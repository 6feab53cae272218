/*
 * Keeps the editing state for one menu's triggers and turns user actions into writes on the menus
 * and library controllers. Where an action touches the picker, the recorder or the pending save,
 * that state changes and stateChanged goes out first, and the write is started detached
 * afterwards. The trigger list is not cached: triggers() reads it from the menus controller, whose
 * publishes are relayed as triggersChanged. Removals and library saves report back through their
 * own signals after their task has ended.
 */
#include "Features/Settings/MenuEditor/TriggerSectionModel.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Models/SavedTrigger.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Utilities/DetachedTask.hpp"

#include <algorithm>

namespace tessarune {

TriggerSectionModel::TriggerSectionModel(MenusController& menus, GlobalLibraryController& library, QUuid menuID,
                                         QObject* parent)
    : QObject(parent)
    , m_menus(menus)
    , m_library(library)
    , m_menuID(menuID) {
    // Every publish, even of equal menus: a failed write restores what the store holds.
    connect(&m_menus, &MenusController::menusPublished, this, &TriggerSectionModel::triggersChanged);
}

TriggerSectionModel::~TriggerSectionModel() = default;

// Looked up by id on each call, so the reference is into the controller's current list, or to one
// shared empty vector; fetch it again after a publish instead of keeping it.
const std::vector<Trigger>& TriggerSectionModel::triggers() const {
    static const std::vector<Trigger> none;
    const std::vector<Menu>& menus = m_menus.menus();
    const auto it = std::find_if(menus.begin(), menus.end(), [this](const Menu& menu) { return menu.id() == m_menuID; });
    return it == menus.end() ? none : it->triggers;
}

void TriggerSectionModel::openPicker() {
    m_showingPicker = true;
    notify();
}

// Closing after pickSaved() or recordNew() has already cleared the flag emits nothing.
void TriggerSectionModel::closePicker() {
    if (m_showingPicker) {
        m_showingPicker = false;
        notify();
    }
}

void TriggerSectionModel::pickSaved(const SavedTrigger& saved) {
    m_showingPicker = false;
    notify();
    // Copied, not linked: later edits of the library entry do not reach the menu.
    addTrigger(Trigger(QUuid::createUuid(), saved.kind(), saved.operationMode()));
}

void TriggerSectionModel::recordNew() {
    m_showingPicker = false;
    m_recording = true;
    notify();
}

void TriggerSectionModel::recorded(const TriggerKind& kind) {
    m_recording = false;
    notify();
    addTrigger(Trigger(QUuid::createUuid(), kind, OperationMode::releaseOrClick));
}

void TriggerSectionModel::addTrigger(Trigger trigger) {
    startDetached(this, m_menus.addTrigger(std::move(trigger), m_menuID), QStringLiteral("add trigger"));
}

void TriggerSectionModel::setMode(const QUuid& triggerID, OperationMode mode) {
    startDetached(this, m_menus.setOperationMode(mode, triggerID, m_menuID), QStringLiteral("set operation mode"));
}

void TriggerSectionModel::remove(const QUuid& triggerID) {
    // Holds the id by value because it runs again when the write has ended, by which time the
    // caller's reference may be gone.
    const auto shown = [this, triggerID] {
        const std::vector<Trigger>& now = triggers();
        return std::find_if(now.begin(), now.end(), [&](const Trigger& trigger) { return trigger.id() == triggerID; });
    };
    const auto removing = shown();
    // An id the menu does not hold starts no write and sends no signal.
    if (removing == triggers().end()) {
        return;
    }
    startDetached(this, m_menus.removeTrigger(triggerID, m_menuID), QStringLiteral("remove trigger"),
                  [this, shown, label = removing->kind().displayLabel()] {
                      // A refused write keeps the trigger.
                      if (shown() == triggers().end()) {
                          emit triggerRemoved(label);
                      }
                  });
}

void TriggerSectionModel::requestLibrarySave(const TriggerKind& kind) {
    m_pending = PendingTriggerSave{QUuid::createUuid(), kind};
    notify();
}

void TriggerSectionModel::saveToLibrary(const QString& name) {
    if (!m_pending) {
        return;
    }
    // Copied out before the reset destroys it. Clearing the request before the write also means
    // that a second call finds nothing pending and saves nothing.
    const TriggerKind kind = m_pending->kind;
    m_pending.reset();
    notify();
    // The row's own mode is not carried over.
    startDetached(this, m_library.addTrigger(SavedTrigger(QUuid::createUuid(), name, kind, OperationMode::releaseOrClick)),
                  QStringLiteral("save trigger to library"), [this, name, kind](bool stored) {
                      // When the save was not stored nothing is emitted, and the request is
                      // already gone: trying again takes a new requestLibrarySave().
                      if (stored) {
                          emit savedToLibrary(name, kind);
                      }
                  });
}

void TriggerSectionModel::cancelLibrarySave() {
    if (m_pending) {
        m_pending.reset();
        notify();
    }
}

void TriggerSectionModel::notify() { emit stateChanged(); }

} // namespace tessarune
