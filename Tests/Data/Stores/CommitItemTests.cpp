/*
 * Checks that committing an edit to a menu item through the controller changes the edited fields
 * but leaves the item's stored order alone. The test seeds the inner store directly, loads the
 * controller from it, moves the item with a menu update and only then commits the edit. The
 * outcome is read both from the controller and from a snapshot of the inner store.
 */
#include "Data/Models/MenuItemEdit.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace commit_item_tests {

// Pads n with zeros to the twelve digits of the last group, so cuid(101) ends in 000000000101.
QUuid cuid(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

MenuItemEdit editOf(const QUuid& itemID, const QString& title) {
    return MenuItemEdit{itemID, title, LurelIcon::emoji(QStringLiteral("✨")), Action::text(QStringLiteral("hi")),
                        QStringLiteral("k"), RingAppearance::LabelDisplay::textOnly};
}

} // namespace commit_item_tests

using namespace commit_item_tests;

TEST(CommitItem, AppliesTheEditedFieldsAndKeepsTheStoredSlot) {
    auto store = std::make_shared<test::ScriptableMenuStore>();
    MenusController controller;
    controller.setup(store);
    Menu menu(cuid(10), cuid(1), QStringLiteral("m"));
    menu.items = {MenuItem(cuid(100), QStringLiteral("a"), QStringLiteral("command"), Action::emptyKeystroke(), 0),
                  MenuItem(cuid(101), QStringLiteral("b"), QStringLiteral("command"), Action::emptyKeystroke(), 5)};
    awaitTask(store->inner->addProfiles({Profile(cuid(1), QStringLiteral("p"))}));
    awaitTask(store->inner->addMenus({menu}));
    awaitTask(controller.load());

    // The item was moved to slot 9 after the editor scheduled its commit.
    Menu moved = menu;
    // The edit built by editOf carries no order, so the 9 set here, in place of the seeded 5, can
    // only come from the stored item.
    moved.items[1].order = 9;
    awaitTask(controller.updateMenu(moved));
    awaitTask(controller.commitItem(cuid(10), editOf(cuid(101), QStringLiteral("late"))));

    const MenuItem item = controller.menu(cuid(10))->items[1];
    EXPECT_EQ(item.order, 9) << "a late commit does not move the item back";
    EXPECT_EQ(item.title, QStringLiteral("late"));
    EXPECT_EQ(item.icon, LurelIcon::emoji(QStringLiteral("✨")));
    EXPECT_EQ(item.action, Action::text(QStringLiteral("hi")));
    EXPECT_EQ(item.selectionKey, QStringLiteral("k"));
    EXPECT_EQ(item.labelDisplay, RingAppearance::LabelDisplay::textOnly);
    EXPECT_EQ(controller.menu(cuid(10))->items[0].title, QStringLiteral("a"));
    const auto stored = awaitTask(store->inner->snapshot());
    ASSERT_TRUE(stored.menus);
    EXPECT_EQ(stored.menus->front().items[1].title, QStringLiteral("late")) << "written through";

    // Forgets the calls recorded so far, so that the count covers just the next two commits: an
    // unknown item in a known menu, then a known item in an unknown menu.
    store->calls.clear();
    awaitTask(controller.commitItem(cuid(10), editOf(cuid(999), QStringLiteral("x"))));
    awaitTask(controller.commitItem(cuid(99), editOf(cuid(101), QStringLiteral("x"))));
    EXPECT_EQ(store->count("updateMenu"), 0) << "a menu or item that is gone is left alone";
    EXPECT_EQ(controller.menu(cuid(10))->items[1].title, QStringLiteral("late"));
}
