#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "ProfileEditor/ProfileEditorFixture.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/DetachedTask.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessarune;
using test::menu;
using test::uuid;

namespace {

// The controller's own copy of the menu with that id.
const Menu* snapshotMenuOf(const MenusController& controller, const QUuid& id) {
    const auto& all = controller.menus();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Menu& m) { return m.id() == id; });
    return found == all.end() ? nullptr : &*found;
}

Menu menuWithItems(int n, const char* name, int items) {
    Menu result = menu(n, name);
    for (int i = 0; i < items; ++i) {
        result.items.push_back(MenuItem(uuid(1000 + i), QStringLiteral("item"), QStringLiteral("doc"),
                                        Action::text(QStringLiteral("hi")), i));
    }
    return result;
}

void renameMenu(MenusController& controller, const QUuid& id, const QString& name) {
    startDetached(&controller, controller.changeMenu(id, [name](Menu& m) {
        m.name = name;
        return true;
    }), QStringLiteral("renaming"));
}

} // namespace

// A large menu is read where the controller keeps it, never copied to list or show it; and what the
// model hands out follows each publish.
TEST(ProfileEditorSnapshot, MenusAreTheControllersOwnAcrossPublishes) {
    test::ProfileFixture f;
    f.put({f.appProfile({uuid(2), uuid(3)}, uuid(2))},
          {menu(3, "small"), menuWithItems(2, "large", 500), menu(4, "other profile", 9)});

    const auto listed = f.model->profileMenus();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(&*listed[0], snapshotMenuOf(f.controller, uuid(2)));
    EXPECT_EQ(&*listed[1], snapshotMenuOf(f.controller, uuid(3)));
    EXPECT_EQ(&*f.model->selectedMenu(), snapshotMenuOf(f.controller, uuid(2)));

    renameMenu(f.controller, uuid(3), QStringLiteral("renamed"));
    f.settle();
    const Menu* renamed = snapshotMenuOf(f.controller, uuid(3));
    ASSERT_NE(renamed, nullptr);
    ASSERT_EQ(f.model->profileMenus().size(), 2u);
    EXPECT_EQ(&*f.model->profileMenus()[1], renamed);
    EXPECT_EQ(f.model->profileMenus()[1]->name, QStringLiteral("renamed"));
    EXPECT_EQ(f.model->profileMenus()[0]->items.size(), 500u);
}

// A menu the model handed out is still that menu after the controller publishes: a rename that
// moves another menu in the snapshot, then the removal of one before it.
TEST(ProfileEditorSnapshot, AMenuHandedOutOutlivesEveryLaterPublish) {
    test::ProfileFixture f;
    f.put({f.appProfile({uuid(2), uuid(3), uuid(4)}, uuid(3))}, {menu(2, "a"), menu(3, "b"), menu(4, "c")});
    const auto shown = f.model->selectedMenu();
    const auto listed = f.model->profileMenus();
    ASSERT_EQ(shown->name, QStringLiteral("b"));

    renameMenu(f.controller, uuid(2), QStringLiteral("z")); // the snapshot's order becomes b, c, z
    f.settle();
    EXPECT_EQ(shown->id(), uuid(3));
    EXPECT_EQ(shown->name, QStringLiteral("b"));
    EXPECT_EQ(listed[0]->name, QStringLiteral("a")) << "the list read before keeps what it read";

    startDetached(&f.controller, f.controller.removeMenu(uuid(4)), QStringLiteral("removing"));
    f.settle();
    EXPECT_EQ(shown->name, QStringLiteral("b"));
    EXPECT_EQ(listed[2]->name, QStringLiteral("c"));
    EXPECT_EQ(test::names(f.model->profileMenus()), (test::Names{"z", "b"}));
}

// The detail column shows the controller's own menu, not a copy of it, and each publish of that
// menu reaches it in place.
TEST(ProfileEditorSnapshot, TheDetailColumnReadsTheShownMenuWhereTheControllerKeepsIt) {
    test::ProfileFixture f;
    f.put({f.appProfile({uuid(2)}, uuid(2))}, {menuWithItems(2, "large", 300)});
    FakeKeyboardCapture keyboard;
    KeyRecordingHub hub{&keyboard, nullptr};
    ProfileEditorPane pane(ProfileEditorPane::Services{f.controller, f.clock, &hub, nullptr, {}},
                           QStringLiteral("org.example.app"), f.selection);
    ASSERT_NE(pane.detailColumn(), nullptr);
    MenuDetailColumn* column = pane.detailColumn();
    EXPECT_EQ(&column->menu(), snapshotMenuOf(f.controller, uuid(2)));

    renameMenu(f.controller, uuid(2), QStringLiteral("renamed"));
    f.settle();
    ASSERT_EQ(pane.detailColumn(), column) << "the same menu keeps its column";
    EXPECT_EQ(&column->menu(), snapshotMenuOf(f.controller, uuid(2)));
    EXPECT_EQ(column->menu().name, QStringLiteral("renamed"));
    EXPECT_EQ(column->menu().items.size(), 300u);
}
