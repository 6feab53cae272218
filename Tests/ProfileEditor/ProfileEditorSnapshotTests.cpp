#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"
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

} // namespace

// A large menu is read where the controller keeps it, never copied to list or show it; and what the
// model hands out follows each publish.
TEST(ProfileEditorSnapshot, MenusAreTheControllersOwnAcrossPublishes) {
    test::ProfileFixture f;
    f.put({f.appProfile({uuid(2), uuid(3)}, uuid(2))},
          {menu(3, "small"), menuWithItems(2, "large", 500), menu(4, "other profile", 9)});

    const std::vector<const Menu*>& listed = f.model->profileMenus();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], snapshotMenuOf(f.controller, uuid(2)));
    EXPECT_EQ(listed[1], snapshotMenuOf(f.controller, uuid(3)));
    EXPECT_EQ(f.model->selectedMenu(), snapshotMenuOf(f.controller, uuid(2)));

    startDetached(&f.controller, f.controller.changeMenu(uuid(3), [](Menu& m) {
        m.name = QStringLiteral("renamed");
        return true;
    }), QStringLiteral("renaming"));
    f.settle();
    const Menu* renamed = snapshotMenuOf(f.controller, uuid(3));
    ASSERT_NE(renamed, nullptr);
    ASSERT_EQ(f.model->profileMenus().size(), 2u);
    EXPECT_EQ(f.model->profileMenus()[1], renamed);
    EXPECT_EQ(f.model->profileMenus()[1]->name, QStringLiteral("renamed"));
    EXPECT_EQ(f.model->profileMenus()[0]->items.size(), 500u);
}
