/*
 * Checks how a ring finds its root menu and keeps track of the sub-menus entered from it.
 * MenuNavigator picks the root from the profiles and menus held by a MenusController, and
 * MenuNavigationStack holds the path from that root to the current menu. The stack tests need no
 * controller, while the navigator tests share a fixture whose profiles each stand for one case of
 * the choice.
 */
#include "Features/LurelRing/Panel/MenuNavigationStack.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"

#include "Data/Models/Profile.hpp"
#include "Data/Stores/MenusController.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// A fresh id by default makes each menu distinct even when names match; passing an id makes a
// second menu with the same identity.
Menu namedMenu(const QString& name, QUuid id = QUuid::createUuid()) { return Menu(id, QUuid(), name); }

TEST(MenuNavigationStack, PushRefusesMenusAlreadyEnteredAndPopKeepsTheRoot) {
    const Menu a = namedMenu(QStringLiteral("A"));
    MenuNavigationStack stack(a);
    stack.push(namedMenu(QStringLiteral("B")));
    const Menu c = namedMenu(QStringLiteral("C"));
    stack.push(c);
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_EQ(stack.current().name, QStringLiteral("C"));

    // Same id, other contents: still refused.
    Menu renamedA = namedMenu(QStringLiteral("A again"), a.id());
    // The added item makes the contents differ as well as the name, so only the id can be the
    // cause of the refusal.
    renamedA.items.push_back(MenuItem(QUuid::createUuid(), QStringLiteral("x"), LurelIcon::emoji(QStringLiteral("x")),
                                      Action::openRing(), 0));
    // One repeat is of the root at the bottom and the other of the menu on top, so the whole path
    // is searched, not just the current entry.
    stack.push(renamedA);
    stack.push(c);
    EXPECT_EQ(stack.depth(), 3);

    // Two pops take the depth from 3 to 1; the third returns false and leaves the root in place.
    EXPECT_TRUE(stack.pop());
    EXPECT_TRUE(stack.pop());
    EXPECT_TRUE(stack.isAtRoot());
    EXPECT_FALSE(stack.pop());
    // Still "A" and not "A again": a refused push does not replace the entry it matched.
    EXPECT_EQ(stack.root().name, QStringLiteral("A"));
    EXPECT_EQ(stack.depth(), 1);
}

// The menus must stay declared above the profiles, because members are initialised in order and
// the profiles copy the menus' ids.
struct NavigatorFixture : ::testing::Test {
    Menu globalDefault = namedMenu(QStringLiteral("global default"));
    Menu globalOther = namedMenu(QStringLiteral("global other"));
    Menu appFirst = namedMenu(QStringLiteral("app first"));
    Menu appDefault = namedMenu(QStringLiteral("app default"));

    // The default is listed second, so picking it cannot be confused with picking the first menu.
    // Having no bundle id, this profile matches no application by name.
    Profile global{QUuid::createUuid(), QStringLiteral("Global"), std::nullopt, std::nullopt,
                   {globalOther.id(), globalDefault.id()}, globalDefault.id()};
    Profile withDefault{QUuid::createUuid(), QStringLiteral("Editor"), QStringLiteral("editor"), std::nullopt,
                        {appFirst.id(), appDefault.id()}, appDefault.id()};
    Profile withoutDefault{QUuid::createUuid(), QStringLiteral("Term"), QStringLiteral("term"), std::nullopt,
                           {appFirst.id(), appDefault.id()}, std::nullopt};
    // Its default is a new id that belongs to no stored menu, as after a deletion.
    Profile deletedDefault{QUuid::createUuid(), QStringLiteral("Gone"), QStringLiteral("gone"), std::nullopt, {},
                           QUuid::createUuid()};
    Profile empty{QUuid::createUuid(), QStringLiteral("Empty"), QStringLiteral("empty"), std::nullopt, {},
                  std::nullopt};

    // The global menus are stored either way; only the profile that lists them is left out, so a
    // missing root comes from the missing profile and not from missing menus.
    std::unique_ptr<MenusController> controller(bool withGlobal) {
        std::vector<Profile> profiles{withDefault, withoutDefault, deletedDefault, empty};
        if (withGlobal) {
            profiles.push_back(global);
        }
        return MenusController::preview(profiles, {globalDefault, globalOther, appFirst, appDefault});
    }
};

TEST_F(NavigatorFixture, RootMenuFollowsTheProfileOfTheApplication) {
    const auto menus = controller(true);
    const MenuNavigator navigator(*menus);
    const struct {
        std::optional<QString> bundleID;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("editor"), QStringLiteral("app default")},
        {QStringLiteral("term"), QStringLiteral("app first")},           // no default: first menu
        {QStringLiteral("unknown.app"), QStringLiteral("global default")}, // no profile: the global one
        {std::nullopt, QStringLiteral("global default")},
        {QStringLiteral("gone"), std::nullopt},  // default deleted: no retry with the global profile
        {QStringLiteral("empty"), std::nullopt}, // no menus
    };
    for (const auto& example : cases) {
        const auto root = navigator.rootMenu(example.bundleID);
        // Names are compared as optionals, so finding no menu equals an expected nullopt and an
        // unexpected menu shows its name in the failure.
        EXPECT_EQ(root ? std::optional<QString>(root->name) : std::nullopt, example.expected)
            << example.bundleID.value_or(QStringLiteral("(none)")).toStdString();
    }
    // A sub-menu is looked up by its id alone, with no application given, and an unknown id gives
    // nothing.
    EXPECT_EQ(navigator.submenu(appFirst.id())->name, QStringLiteral("app first"));
    EXPECT_FALSE(navigator.submenu(QUuid::createUuid()));
}

TEST_F(NavigatorFixture, WithoutGlobalProfileAnUnknownApplicationHasNoMenu) {
    const auto menus = controller(false);
    const MenuNavigator navigator(*menus);
    EXPECT_FALSE(navigator.rootMenu(QStringLiteral("unknown.app")));
    EXPECT_FALSE(navigator.globalRootMenu());
}

} // namespace
