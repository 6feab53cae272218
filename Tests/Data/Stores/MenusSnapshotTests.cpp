/*
 * Checks that the controller hands out its menus as shared, unchanging snapshots and still avoids
 * copying when nobody holds one. A reader that keeps a snapshot, or a single menu from it, goes on
 * seeing the old state while the controller moves to a new one. If no snapshot is held, a change
 * is made in the existing list. The fixture seeds the inner store and loads once, so the tests
 * start from the menus a, b and c.
 */
#include "Data/Stores/MenusController.hpp"
#include "ScriptableMenuStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/DetachedTask.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tessarune;
using test::awaitTask;

namespace {

QUuid snapshotUuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Keeps the list's order, so comparing the result checks the name order as well as the content.
std::vector<std::string> snapshotNames(const std::vector<Menu>& menus) {
    std::vector<std::string> out;
    for (const Menu& menu : menus) {
        out.push_back(menu.name.toStdString());
    }
    return out;
}

struct SnapshotFixture {
    std::shared_ptr<test::ScriptableMenuStore> store = std::make_shared<test::ScriptableMenuStore>();
    MenusController controller;

    SnapshotFixture() {
        controller.setup(store);
        const QUuid profile = snapshotUuid(1);
        awaitTask(store->inner->addProfiles({Profile(profile, QStringLiteral("p"))}));
        awaitTask(store->inner->addMenus({Menu(snapshotUuid(10), profile, QStringLiteral("a")),
                                          Menu(snapshotUuid(11), profile, QStringLiteral("b")),
                                          Menu(snapshotUuid(12), profile, QStringLiteral("c"))}));
        awaitTask(controller.load());
        store->calls.clear();
    }
};

} // namespace

// Whatever way a publish comes (an edit, a removal, a failed write read back, a reload from the
// store), a snapshot or a menu held from before keeps what it held, and the controller shows the new
// state.
TEST(MenusSnapshot, AHeldSnapshotNeverChangesUnderAnyPublish) {
    // `publish` makes the controller show a new state in one particular way, and `after` holds the
    // names expected then, in order.
    struct Case {
        const char* name;
        std::function<void(SnapshotFixture&)> publish;
        std::vector<std::string> after;
    };
    const auto rename = [](SnapshotFixture& f) {
        awaitTask(f.controller.changeMenu(snapshotUuid(10), [](Menu& m) {
            m.name = QStringLiteral("z"); // moves to the end of the name order
            return true;
        }));
    };
    // The added "aa" would sort between "a" and "b", so {"a", "b", "c"} shows that it was taken
    // back. The reload case writes to the inner store behind the controller's back, which sees
    // "b2" only after load().
    const std::vector<Case> cases = {
        {"a change that reorders", rename, {"b", "c", "z"}},
        {"a removal", [](SnapshotFixture& f) { awaitTask(f.controller.removeMenu(snapshotUuid(10))); }, {"b", "c"}},
        {"a failed write, read back",
         [&](SnapshotFixture& f) {
             f.store->failMenuWrites = true;
             awaitTask(f.controller.addMenu(Menu(snapshotUuid(13), snapshotUuid(1), QStringLiteral("aa"))));
         },
         {"a", "b", "c"}},
        {"a reload of what another writer stored",
         [](SnapshotFixture& f) {
             awaitTask(f.store->inner->updateMenu(Menu(snapshotUuid(11), snapshotUuid(1), QStringLiteral("b2"))));
             awaitTask(f.controller.load());
         },
         {"a", "b2", "c"}},
    };
    for (const Case& c : cases) {
        SnapshotFixture f;
        const MenusController::MenusSnapshot held = f.controller.menusSnapshot();
        const SharedMenu second = f.controller.sharedMenu(snapshotUuid(11));
        ASSERT_NE(second, nullptr);
        // The single menu is the element at index 1 of the held list itself and not a copy, so it
        // can stay unchanged only if that list does.
        ASSERT_EQ(second.get(), &(*held)[1]) << "handed out where the controller keeps it";

        c.publish(f);

        // If the removal worked on the held list, index 1 would turn from "b" into "c" and
        // `second` would show another menu. The checks on its name and id catch that.
        EXPECT_EQ(snapshotNames(*held), (std::vector<std::string>{"a", "b", "c"})) << c.name;
        EXPECT_EQ(second->name, QStringLiteral("b")) << c.name;
        EXPECT_EQ(second->id(), snapshotUuid(11)) << c.name;
        EXPECT_EQ(snapshotNames(f.controller.menus()), c.after) << c.name;
        EXPECT_EQ(snapshotNames(*f.controller.menusSnapshot()), c.after) << c.name;
    }
}

// Nobody holding a snapshot, a change edits the one the controller has: no copy of every menu.
TEST(MenusSnapshot, AnUnheldSnapshotIsChangedInPlace) {
    SnapshotFixture f;
    // A plain pointer, which does not count as holding the snapshot. Keeping the result of
    // menusSnapshot() here instead would force a copy and change the address.
    const Menu* before = f.controller.menus().data();
    // Changes the icon and not the name, so the menu keeps its place in the order.
    awaitTask(f.controller.changeMenu(snapshotUuid(11), [](Menu& m) {
        m.icon = LurelIcon::sfSymbol(QStringLiteral("star"));
        return true;
    }));
    EXPECT_EQ(f.controller.menus().data(), before);
    // The count agrees with the list for a profile with menus; an unknown profile gives 0 and an
    // unknown menu a null pointer.
    EXPECT_EQ(f.controller.menusFor(snapshotUuid(1)).size(), 3u);
    EXPECT_EQ(f.controller.menuCountFor(snapshotUuid(1)), 3);
    EXPECT_EQ(f.controller.menuCountFor(snapshotUuid(2)), 0);
    EXPECT_EQ(f.controller.sharedMenu(snapshotUuid(99)), nullptr);
}
