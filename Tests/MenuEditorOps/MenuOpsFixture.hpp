#pragma once

#include "Data/Models/ItemNotation.hpp"
#include "Data/Stores/ControllerTurns.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "Features/Settings/MenuEditor/MenuItemOperations.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Support/PlainMenuClipboard.hpp"
#include "Support/TestEnvironment.hpp"

#include <memory>

namespace tessarune::test {

inline QUuid opsID(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The item operations of one menu on the real controller, over a store whose writes can really
// suspend, with the selection, clipboard and copy notice the profile editor would lend.
struct MenuOpsFixture {
    std::shared_ptr<ScriptableMenuStore> store = std::make_shared<ScriptableMenuStore>();
    MenusController controller;
    MenuSelection selection;
    PlainMenuClipboard clipboard;

    MenuOpsFixture() { controller.setup(store); }

    MenuItemOperations ops(int menu = 10) { return MenuItemOperations(controller, opsID(menu), selection, clipboard); }

    // Stores the menus (of profile 1) and loads them.
    void put(std::vector<Menu> menus) {
        awaitTask(store->inner->addProfiles({Profile(opsID(1), QStringLiteral("p"))}));
        awaitTask(store->inner->addMenus(std::move(menus)));
        awaitTask(controller.load());
        store->calls.clear();
    }
    static Menu ring(const QString& notation, int id = 10) {
        return Menu(opsID(id), opsID(1), QStringLiteral("Ring %1").arg(id), MenuType::pie, std::nullopt, items(notation));
    }
    static Menu list(const QString& notation, int id = 10) {
        return Menu(opsID(id), opsID(1), QStringLiteral("List %1").arg(id), MenuType::list, std::nullopt, items(notation));
    }
    Menu stored(int id = 10) { return *awaitTask(store->inner->menu(opsID(id))); }
    // The stored items sorted by slot, in the letter notation ("?" for items made by the editor).
    std::string storedSlots(int id = 10) { return notation(MenuItem::slotOrdered(stored(id).items)); }
    // Waits until every change started before has been published and written.
    void settle() { awaitTurns(controller); }
    // Releases held writes one by one, as they come, until every change started before is through.
    void releaseAll() { releaseHeldWrites(*store, controller); }
};

} // namespace tessarune::test
