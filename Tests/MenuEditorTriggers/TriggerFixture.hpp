#pragma once

#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/SavedTrigger.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/TestEnvironment.hpp"

#include <memory>
#include <vector>

namespace tessarune::test {

inline QUuid uuid(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

inline TriggerKind ctrlShiftSpace() { return TriggerKind::hotkey(KeyCombo(49, EventFlags::maskCommand | EventFlags::maskShift)); }
inline TriggerKind middleButton() { return TriggerKind::mouse(2, 0); }

// The real menus and library controllers over stores whose writes really suspend, one menu with the
// given triggers, and a recording hub over a fake keyboard and the real hotkey table.
struct TriggerFixture {
    const QUuid menuID = uuid(10);
    std::shared_ptr<ScriptableMenuStore> menuStore = std::make_shared<ScriptableMenuStore>();
    std::shared_ptr<ScriptableLibraryStore> libraryStore = std::make_shared<ScriptableLibraryStore>();
    MenusController menus;
    GlobalLibraryController library;
    FakeKeyboardCapture keyboard;
    FakeKeyGrabs grabs;
    GrabTableGlobalHotkeys hotkeys{grabs};
    std::unique_ptr<KeyRecordingHub> hub;

    TriggerFixture() {
        menus.setup(menuStore);
        library.setup(libraryStore);
        RingHotkeySetup::configure(hotkeys, [] {});
        hub = std::make_unique<KeyRecordingHub>(&keyboard, &hotkeys);
    }
    ~TriggerFixture() { drainEvents(); }

    void put(std::vector<Trigger> triggers, std::vector<SavedTrigger> saved = {}) {
        Menu menu(menuID, uuid(1), QStringLiteral("Main"));
        menu.triggers = std::move(triggers);
        awaitTask(menuStore->inner->addMenus({menu}));
        awaitTask(menus.load());
        libraryStore->stored.savedTriggers = std::move(saved);
        awaitTask(library.load());
        menuStore->calls.clear();
        libraryStore->saves = 0;
    }
    // What the store holds, read after every change started before has had its turn.
    std::vector<Trigger> stored() {
        settle();
        return awaitTask(menuStore->inner->menu(menuID))->triggers;
    }
    std::vector<SavedTrigger> storedLibrary() {
        settle();
        return libraryStore->stored.savedTriggers;
    }
    // Changes take turns, so a change that alters nothing (and writes nothing) ends after every
    // change before it.
    void settle() {
        awaitTask(menus.removeTrigger(uuid(999999), menuID));
        awaitTask(library.setActionGroup(uuid(999999), std::nullopt));
    }
    bool ringHotkeyOn() const { return hotkeys.isEnabled(RingHotkeySetup::toggleLurelRing()); }
};

} // namespace tessarune::test
