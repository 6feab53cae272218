/*
 * Checks how Menu is read and written as JSON, how it picks its display icon, and how menus refer
 * to one another. The small builders number the menus, so a test can describe a graph of menus as
 * menu(1, {uuid(2)}), meaning that menu 1 opens menu 2. The searches for cycles, orphans and
 * submenus are static and work on a plain list of menus, in which two entries may share an id. The
 * remaining tests cover decode failures, equality and hashing.
 */
#include "Data/Models/Menu.hpp"

#include "Support/DecodeFailures.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

const QUuid profileID = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

// Spread like real identifiers, so that hashing sees realistic keys.
QUuid uuid(int n) {
    // A version 5 id is computed from the namespace and the name, so uuid(2) gives the same id on
    // every call. The graphs below depend on this, since menus and the items that open them name
    // each other by number alone.
    return QUuid::createUuidV5(profileID, QByteArray::number(n));
}

// The target also serves as the item's own id, so two items that open the same menu differ at most
// in their order.
MenuItem opening(const QUuid& target, int64_t order = 0) {
    return MenuItem(target, QStringLiteral("open"), QStringLiteral("folder"), Action::openMenu(target),
                    order);
}

// Every item gets the default order 0, and with no targets the menu has no items.
Menu menu(int n, std::vector<QUuid> opens = {}) {
    std::vector<MenuItem> items;
    for (const QUuid& target : opens) {
        items.push_back(opening(target));
    }
    return Menu(uuid(n), profileID, QStringLiteral("menu %1").arg(n), MenuType::pie, std::nullopt,
                std::move(items));
}

Menu read(const char* json) {
    // The document is a named local so that it outlives the reader built on it.
    const JsonValue doc = parseJson(QByteArray(json));
    return Menu::fromJson(JsonReader(doc));
}

// Goes through encoded text and not just a JsonValue, so the encoder and the parser take part in
// the comparison as well.
Menu roundTrip(const Menu& m) {
    const JsonValue stored = parseJson(encodeJson(m.toJson()));
    return Menu::fromJson(JsonReader(stored));
}

} // namespace

// Null for type and items counts as absent, and the unknown member is ignored. The lower-case id
// is accepted but written in upper case. On writing, type, items and triggers appear with their
// defaults, while the unset icon and domain are left out.
TEST(Menu, TheThreeRequiredKeysReadAsAnEmptyPieMenu) {
    const Menu m = read(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                           "name":"Main","type":null,"items":null,"extra":true})");
    EXPECT_EQ(m, Menu(profileID, profileID, QStringLiteral("Main")));
    EXPECT_EQ(m.toJson(), parseJson(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Main","type":"pie","items":[],"triggers":[]})"));
}

TEST(Menu, AFullMenuRoundTripsWithItsDomainUnchanged) {
    // The order 4611686018427387904 is 2^62, far outside the 32-bit range. The domain has outer
    // spaces and capitals, which must be stored as they are: neither trimmed nor lowered.
    const Menu m(uuid(1), profileID, QStringLiteral("サイト"), MenuType::list,
                 LurelIcon::emoji(QStringLiteral("🛒")),
                 {opening(uuid(2), 3), MenuItem(uuid(9), QStringLiteral("Copy #n"), QStringLiteral("doc"),
                                                Action::keystroke(KeyCombo(8, 0x100000)), 4611686018427387904,
                                                QStringLiteral("c"), RingAppearance::LabelDisplay::textOnly)},
                 {Trigger(uuid(7), TriggerKind::mouse(2, 0x80000), OperationMode::toggle)},
                 QStringLiteral("  WWW.Shop.TEST "));
    const Menu back = roundTrip(m);
    EXPECT_EQ(back, m);
    EXPECT_EQ(qHash(back), qHash(m));
    EXPECT_EQ(back.urlDomain, QStringLiteral("  WWW.Shop.TEST "));
    EXPECT_EQ(
        read(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                      "name":"L","type":"list"})")
            .type,
        MenuType::list);
}

// A fault in a nested value fails the whole menu instead of dropping that value, and the path
// leads to it, with array positions counted from zero as in items[0].id. Type names are
// case-sensitive, so "Pie" is as unacceptable as "ring".
TEST(Menu, AnyBadValueFailsTheWholeMenu) {
    test::expectDecodeFailures(
        {
            {R"({"profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x"})",
             DecodeError::Kind::keyNotFound, "id"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":null,"name":"x"})",
             DecodeError::Kind::valueNotFound, "profileID"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
             DecodeError::Kind::keyNotFound, "name"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                 "name":"x","type":"ring"})",
             DecodeError::Kind::dataCorrupted, "type"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                 "name":"x","type":"Pie"})",
             DecodeError::Kind::dataCorrupted, "type"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                 "name":"x","icon":{"value":"a"}})",
             DecodeError::Kind::keyNotFound, "icon.type"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                 "name":"x","items":[{}]})",
             DecodeError::Kind::keyNotFound, "items[0].id"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                 "name":"x","triggers":{}})",
             DecodeError::Kind::typeMismatch, "triggers"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","profileID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                 "name":"x","urlDomain":1})",
             DecodeError::Kind::typeMismatch, "urlDomain"},
        },
        [](const JsonReader& r) { Menu::fromJson(r); });
}

TEST(Menu, DisplayIconFallsBackToTheSymbolOfItsType) {
    Menu m = menu(1);
    EXPECT_EQ(m.displayIcon(), LurelIcon::sfSymbol(QStringLiteral("circle.grid.cross")));
    // Changing the type of an existing menu must change the icon at once, so the fallback has to
    // be worked out from the current type on each call. Once the menu has an icon of its own, that
    // one wins.
    m.type = MenuType::list;
    EXPECT_EQ(m.displayIcon(), LurelIcon::sfSymbol(QStringLiteral("list.bullet")));
    m.icon = LurelIcon::svg(QStringLiteral("a.svg"));
    EXPECT_EQ(m.displayIcon(), LurelIcon::svg(QStringLiteral("a.svg")));
}

TEST(Menu, ReferencedMenusAreOnlyDirectOpenMenuTargets) {
    // Menu 2 is opened by two items and must be listed twice, because the result keeps duplicates.
    // The text, ring and shortcut folder actions add nothing, and neither does the openMenu step
    // for menu 5, since it sits inside a macro.
    Menu m = menu(1, {uuid(2)});
    m.items.push_back(
        MenuItem(uuid(20), QStringLiteral("t"), QStringLiteral("t"), Action::text(QStringLiteral("hi")), 1));
    m.items.push_back(opening(uuid(2)));
    m.items.push_back(MenuItem(uuid(21), QStringLiteral("r"), QStringLiteral("r"), Action::openRing(), 2));
    m.items.push_back(MenuItem(uuid(22), QStringLiteral("f"), QStringLiteral("f"),
                               Action::openShortcutFolder(QStringLiteral("Work")), 3));
    m.items.push_back(MenuItem(uuid(23), QStringLiteral("m"), QStringLiteral("m"),
                               Action::macro({MacroStep{Action::openMenu(uuid(5)), 0}}), 4));
    EXPECT_EQ(m.referencedMenuIDs(), (std::vector{uuid(2), uuid(2)}));
}

TEST(Menu, CycleSearch) {
    struct Case {
        const char* name;
        std::vector<Menu> menus;
        int start;
        bool cycle;
    };
    // In the diamond, menu 4 is reached through both 2 and 3 without closing a loop, so meeting a
    // menu a second time is not enough to report a cycle. A loop between 2 and 3 counts even
    // though the start, menu 1, is not on it. Where two menus share an id, only the first one's
    // items are followed: an empty menu 2 in front hides the one that leads back to 1, and
    // swapping them makes the cycle appear.
    const std::vector<Case> cases = {
        {"A and B open each other, from A", {menu(1, {uuid(2)}), menu(2, {uuid(1)})}, 1, true},
        {"A and B open each other, from B", {menu(1, {uuid(2)}), menu(2, {uuid(1)})}, 2, true},
        {"A opens itself", {menu(1, {uuid(1)})}, 1, true},
        {"diamond", {menu(1, {uuid(2), uuid(3)}), menu(2, {uuid(4)}), menu(3, {uuid(4)}), menu(4)}, 1, false},
        {"cycle not through the start",
         {menu(1, {uuid(2)}), menu(2, {uuid(3)}), menu(3, {uuid(2)})},
         1,
         true},
        {"target names no menu", {menu(1, {uuid(9)})}, 1, false},
        {"start names no menu", {menu(1, {uuid(1)})}, 9, false},
        {"no menus", {}, 1, false},
        {"first of a shared id wins", {menu(1, {uuid(2)}), menu(2), menu(2, {uuid(1)})}, 1, false},
        {"first of a shared id wins, cyclic", {menu(1, {uuid(2)}), menu(2, {uuid(1)}), menu(2)}, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Menu::hasCycle(uuid(c.start), c.menus), c.cycle) << c.name;
    }
}

// A search that recursed once per menu would need 50000 nested calls here and could exhaust the
// stack.
TEST(Menu, CycleSearchSurvivesAVeryLongChain) {
    std::vector<Menu> chain;
    const int length = 50000;
    for (int n = 1; n <= length; ++n) {
        // The last menu opens number 50001, which is not in the list, so the chain simply ends
        // there.
        chain.push_back(
            Menu(uuid(n), profileID, QString(), MenuType::pie, std::nullopt, {opening(uuid(n + 1))}));
    }
    EXPECT_FALSE(Menu::hasCycle(uuid(1), chain));
    // Pointing the last menu back at the first closes a single loop through the whole chain, which
    // shows only after all of it has been followed.
    chain.back().items = {opening(uuid(1))};
    EXPECT_TRUE(Menu::hasCycle(uuid(1), chain));
}

TEST(Menu, OrphansAreMenusNoProfileNames) {
    const std::vector<Menu> menus = {menu(1), menu(2, {uuid(3)}), menu(3), menu(4)};
    // The second profile lists no menus but has menu 4 as its default, and that alone keeps menu 4
    // from being an orphan.
    const std::vector<Profile> profiles = {
        Profile(uuid(100), QStringLiteral("a"), std::nullopt, std::nullopt, {uuid(1)}),
        Profile(uuid(101), QStringLiteral("b"), std::nullopt, std::nullopt, {}, uuid(4))};
    // Menu 3 is opened by menu 2 but listed by no profile.
    std::vector<QUuid> orphanIDs;
    for (const Menu& m : Menu::orphanMenus(profiles, menus)) {
        orphanIDs.push_back(m.id());
    }
    // The orphans come back in the order of the menu list. With no profiles at all, every menu is
    // an orphan.
    EXPECT_EQ(orphanIDs, (std::vector{uuid(2), uuid(3)}));
    EXPECT_EQ(Menu::orphanMenus({}, menus), menus);
    const Profile all(uuid(102), QStringLiteral("c"), std::nullopt, std::nullopt, {uuid(2), uuid(3)});
    EXPECT_TRUE(Menu::orphanMenus({profiles[0], profiles[1], all}, menus).empty());
}

TEST(Menu, ResolveSubmenuTakesTheFirstWithTheId) {
    const std::vector<Menu> menus = {menu(1), Menu(uuid(2), profileID, QStringLiteral("first")),
                                     Menu(uuid(2), profileID, QStringLiteral("second"))};
    EXPECT_EQ(Menu::resolveSubmenu(uuid(2), menus)->name, QStringLiteral("first"));
    // An id that no menu has gives an empty result.
    EXPECT_FALSE(Menu::resolveSubmenu(uuid(3), menus));
}

TEST(Menu, EqualityAndHashCoverEveryField) {
    const Menu base = menu(1, {uuid(2)});
    // There is one copy per changeable field, and the index in the failure message tells which one
    // was missed. The change to an item's order checks that the comparison reaches into the items.
    std::vector<Menu> variants(7, base);
    variants[0].profileID = uuid(50);
    variants[1].name = QStringLiteral("other");
    variants[2].type = MenuType::list;
    variants[3].icon = LurelIcon::sfSymbol(QStringLiteral("star"));
    variants[4].items.front().order = 5;
    variants[5].triggers = {Trigger(uuid(7), TriggerKind::mouse(3, 0), OperationMode::click)};
    // A present but empty domain must differ from an absent one.
    variants[6].urlDomain = QString();
    for (size_t i = 0; i < variants.size(); ++i) {
        EXPECT_NE(variants[i], base) << "field " << i;
        // Unequal values may in general share a hash, so this asks for more than a container
        // needs: it shows that the field feeds into the hash.
        EXPECT_NE(qHash(variants[i]), qHash(base)) << "field " << i;
    }
    // The id is passed to the constructor here instead of being assigned like the other fields, so
    // this case builds a new menu from the base's values.
    Menu sameButNewID(uuid(99), base.profileID, base.name, base.type, base.icon, base.items);
    EXPECT_NE(sameButNewID, base);
}
