// The placement rules of the item operations, on menu values.

#include "MenuOpsFixture.hpp"

#include "Data/Models/ItemNotation.hpp"
#include "Features/Settings/MenuEditor/MenuItemOperations.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;
using namespace tessarune::test;
using namespace Qt::StringLiterals;

namespace {

using Rule = std::function<bool(Menu&)>;

// One row of the table below. The rule edits the menu in place and returns whether it changed it;
// "unchanged" expects both a false answer and the original items.
struct RuleCase {
    const char* what;
    Menu menu;
    Rule rule;
    const char* expected; // the items in stored sequence, or "unchanged"
};

// Order 99 lies outside the ring and matches no expected result, so whatever slot N ends up in was
// assigned by the rule under test.
const MenuItem incoming = letterItem(QStringLiteral("N"), 99);

// Passes the position on as given, even below 0 or above 11, because bringing it into range is
// part of what is tested.
Rule insertAt(int64_t position, bool pushing) {
    return [position, pushing](Menu& m) { return MenuItemOperations::inserting(m, incoming, position, pushing); };
}
Rule addAtSlot(int64_t slot) {
    return [slot](Menu& m) { return MenuItemOperations::addingItemAtSlot(m, incoming, slot); };
}
Rule add() {
    return [](Menu& m) { return MenuItemOperations::addingItem(m, incoming); };
}
// Turns each letter into an id without looking at the menu, so a letter such as X can stand for an
// item that is not there.
Rule reorder(const QString& letters) {
    return [letters](Menu& m) {
        std::vector<QUuid> ids;
        for (const QString& letter : letters.split(u' ')) {
            ids.push_back(letterID(letter));
        }
        return MenuItemOperations::reordering(m, ids);
    };
}

// Fills slots 0 to 11, each exactly once, so no slot of the ring is free.
const QString twelve = QStringLiteral("A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 L11");

} // namespace

TEST(MenuItemRules, PlaceAddInsertAndReorderItems) {
    using F = MenuOpsFixture;
    // A pushing insert moves items up to the next gap, but at 11 it moves them down: A5 B10 C11
    // becomes A5 B9 C10 with N in 11. Without pushing, a taken or out-of-range slot falls back to
    // the lowest free one. Fullness goes by the number of items, so twelve items refuse an add
    // even when one has order 14 and slot 11 is empty. In a reorder, an unknown id uses up a
    // number: A X B gives A0 B2, then C3 D4.
    const std::vector<RuleCase> cases = {
        {"add takes the lowest free ring slot", F::ring(u"A0 B1 C2 E4"_s), add(), "A0 B1 C2 E4 N3"},
        {"add into a full ring", F::ring(twelve), add(), "unchanged"},
        {"add to a list appends", F::list(u"A0 B1 C2"_s), add(), "A0 B1 C2 N3"},
        {"add to a list fills a gap", F::list(u"A0 B2"_s), add(), "A0 B2 N1"},
        {"add beside negative and high orders", F::ring(u"A-1 B0 C14"_s), add(), "A-1 B0 C14 N1"},
        {"add at a free slot", F::ring(u"A0 B2"_s), addAtSlot(1), "A0 B2 N1"},
        {"add at a taken slot", F::ring(u"A0 B2"_s), addAtSlot(2), "unchanged"},
        {"add at a slot of a full ring", F::ring(u"A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 L14"_s), addAtSlot(11), "unchanged"},
        {"pushing insert moves the run up", F::ring(u"A0 B1 C2 D3 E4 F5"_s), insertAt(3, true), "A0 B1 C2 D4 E5 F6 N3"},
        {"pushing insert at 11 moves the run down", F::ring(u"A5 B10 C11"_s), insertAt(11, true), "A5 B9 C10 N11"},
        {"pushing insert beyond the ring", F::ring(u"A0"_s), insertAt(15, true), "A0 N11"},
        {"pushing insert below the ring", F::ring(u"A0 B1"_s), insertAt(-2, true), "A1 B2 N0"},
        {"non-pushing insert at a taken slot", F::ring(u"A0 B1 C3"_s), insertAt(1, false), "A0 B1 C3 N2"},
        {"non-pushing insert outside the ring", F::ring(u"A0 B2"_s), insertAt(12, false), "A0 B2 N1"},
        {"non-pushing insert at a free slot", F::ring(u"A0 B2"_s), insertAt(7, false), "A0 B2 N7"},
        {"insert into a full ring", F::ring(twelve), insertAt(3, true), "unchanged"},
        {"insert into a full ring without pushing", F::ring(twelve), insertAt(3, false), "unchanged"},
        {"list insert renumbers in display order", F::list(u"C9 A0 B5"_s), insertAt(1, false), "A0 N1 B2 C3"},
        {"list insert before the start", F::list(u"A0 B5 C9"_s), insertAt(-3, true), "N0 A1 B2 C3"},
        {"list insert beyond the end", F::list(u"A0 B5 C9"_s), insertAt(40, false), "A0 B1 C2 N3"},
        {"reorder follows the list", F::ring(u"A0 B1 C2"_s), reorder(u"C A"_s), "C0 A1 B2"},
        {"reorder counts unknown ids", F::list(u"A0 B1 C2 D3"_s), reorder(u"A X B"_s), "A0 B2 C3 D4"},
        {"reorder to the same orders", F::list(u"A0 B1"_s), reorder(u"A B"_s), "unchanged"},
    };
    for (const RuleCase& c : cases) {
        // The rule works on a copy, which keeps the case's own menu as the reference for the
        // "unchanged" comparison.
        Menu menu = c.menu;
        const bool changed = c.rule(menu);
        const std::string expected = c.expected;
        EXPECT_EQ(changed, expected != "unchanged") << c.what;
        // Compared even when the rule returned false, since a refused rule must not leave a
        // half-edited menu behind.
        EXPECT_EQ(notation(menu.items), expected == "unchanged" ? notation(c.menu.items) : expected) << c.what;
    }
}

// Occurrences are taken in stored sequence, not by order. The A stored first, with order 2, gets
// 0, and the one titled "second A" gets 2 although its order was 0.
TEST(MenuItemRules, ReorderKeepsItemsThatShareAnID) {
    // A damaged store can hold one id twice: each listed occurrence takes one of them, none is lost.
    Menu menu = MenuOpsFixture::list(u"A2 B1 A0"_s);
    menu.items[2].title = u"second A"_s;
    ASSERT_TRUE(MenuItemOperations::reordering(menu, {letterID(u"A"_s), letterID(u"B"_s), letterID(u"A"_s)}));
    EXPECT_EQ(notation(menu.items), "A0 B1 A2");
    EXPECT_EQ(menu.items[2].title, u"second A"_s);
    // Neither A is listed this time, so both stay and follow B as 1 and 2.
    ASSERT_TRUE(MenuItemOperations::reordering(menu, {letterID(u"B"_s)}));
    EXPECT_EQ(notation(menu.items), "B0 A1 A2");
}

// In a ring the position is the selected slot plus one, held at 11; in a list it counts rows, so
// B4 in row 1 gives 2 and not 5. A selection that is not in the menu counts as none. The result
// can be below 0, as with order -4 giving -3, and the inserting rule then brings it up to 0.
TEST(MenuItemRules, PasteLandsAfterTheSelection) {
    using F = MenuOpsFixture;
    struct Case {
        const char* what;
        Menu menu;
        std::optional<QString> selected;
        int64_t position;
    };
    const std::vector<Case> cases = {
        {"ring: the slot after the selection", F::ring(u"A0 B1 C2 D3 E4"_s), u"C"_s, 3},
        {"ring: held at the last slot", F::ring(u"A10 B11"_s), u"B"_s, 11},
        {"ring: no selection takes the lowest free slot", F::ring(u"A0 B1 C3"_s), std::nullopt, 2},
        {"ring: a selection of another menu", F::ring(u"A0 B1"_s), u"Z"_s, 2},
        {"ring: every slot taken", F::ring(twelve), std::nullopt, 11},
        {"ring: after a negative order", F::ring(u"A-4 B0"_s), u"A"_s, -3},
        {"list: the row after the selection", F::list(u"A0 B4 C7 D9"_s), u"B"_s, 2},
        {"list: no selection appends", F::list(u"A0 B4 C7 D9"_s), std::nullopt, 4},
    };
    for (const Case& c : cases) {
        const std::optional<QUuid> selected = c.selected ? std::optional(letterID(*c.selected)) : std::nullopt;
        EXPECT_EQ(MenuItemOperations::pastePosition(c.menu, selected), c.position) << c.what;
    }
}

// Fixes which fields each builder sets itself and which it takes from its source, since menus
// edited through these operations end up storing them.
TEST(MenuItemRules, BuiltItemsCarryTheirFixedFields) {
    const MenuItem fresh = MenuItemOperations::newItem(opsID(5), 3);
    EXPECT_EQ(fresh.id(), opsID(5));
    EXPECT_EQ(fresh.title, QStringLiteral("新規アクション"));
    EXPECT_EQ(fresh.icon, LurelIcon::sfSymbol(QStringLiteral("keyboard")));
    EXPECT_EQ(fresh.action, Action::keystroke(KeyCombo(0, 0)));
    EXPECT_EQ(fresh.order, 3);
    EXPECT_FALSE(fresh.selectionKey || fresh.labelDisplay);

    const Menu list = MenuOpsFixture::list(QString(), 20);
    const MenuItem opener = MenuItemOperations::openMenuItem(opsID(6), list);
    EXPECT_EQ(opener.title, list.name);
    EXPECT_EQ(opener.icon, LurelIcon::sfSymbol(QStringLiteral("list.bullet")));
    EXPECT_EQ(opener.action, Action::openMenu(opsID(20)));
    // The same menu with and without an icon: its own icon wins, and `list.bullet` is what the
    // opener gets when the menu has none.
    Menu withIcon = list;
    withIcon.icon = LurelIcon::emoji(QStringLiteral("🎧"));
    EXPECT_EQ(MenuItemOperations::openMenuItem(opsID(6), withIcon).icon, LurelIcon::emoji(QStringLiteral("🎧")));

    // Both the selection key and the label display are set here, so the last check can tell that
    // the copy really dropped them.
    const MenuItem original(opsID(7), QStringLiteral("Tab #n"), LurelIcon::emoji(QStringLiteral("✨")),
                            Action::text(QStringLiteral("x")), 4, QStringLiteral("q"), RingAppearance::LabelDisplay::textOnly);
    const MenuItem copy = MenuItemOperations::pastedCopy(opsID(8), original);
    EXPECT_EQ(copy.id(), opsID(8));
    EXPECT_EQ(copy.title, original.title);
    EXPECT_EQ(copy.icon, original.icon);
    EXPECT_EQ(copy.action, original.action);
    EXPECT_FALSE(copy.selectionKey || copy.labelDisplay) << "the copy's key and label display are its own";
}
