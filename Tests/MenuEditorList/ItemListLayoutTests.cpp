/*
 * Checks how a menu's items become the rows of the item list, and the number and count texts
 * beside them. A ring gets a row for each slot up to its last filled one, followed by the items
 * that have no slot row; a list gets one row per item. The helper describe turns a layout into a
 * short string, so one comparison covers kind, order and position of its rows.
 */
#include "Features/Settings/MenuEditor/ItemListLayout.hpp"
#include "MenuEditorList/ItemListSamples.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace tessarune;
using test::itemsWithOrders;

namespace {

// The rows as a short text: "1" for the row of item 1, "_4" for the free slot 4, "~3" for item 3
// shown loose (no slot row of its own).
std::string describe(const ItemListLayout& layout) {
    std::string text;
    for (const ItemListLayout::Row& row : layout.rows) {
        if (!text.empty()) {
            text += ' ';
        }
        switch (row.kind) {
        case ItemListLayout::Row::Kind::item:
            // The index points into the items as given and not to a slot: a single item with order
            // 5 still prints as 1.
            text += std::to_string(row.itemIndex + 1);
            break;
        case ItemListLayout::Row::Kind::emptySlot:
            text += '_' + std::to_string(row.slot);
            break;
        case ItemListLayout::Row::Kind::looseItem:
            text += '~' + std::to_string(row.itemIndex + 1);
            break;
        }
    }
    return text;
}

TEST(ItemListLayoutTest, RingSlotRowsShowGapsRepeatsAndOrdersOutsideTheRing) {
    // With this order, a layout that built a row for each slot up to the highest order would never
    // finish.
    constexpr int64_t huge = std::numeric_limits<int64_t>::max();
    struct Case {
        std::vector<int64_t> orders;
        std::string rows;
        bool compact;
    };
    // Take orders 0, 0, 2: item 1 fills slot 0, slot 1 is free, item 3 fills slot 2, and item 2
    // follows loose because its slot is taken. Compacting is offered as soon as there is a free or
    // a loose row. Order 11 is the last one with a slot row, and 12 is already loose.
    const Case cases[] = {
        {{0, 1, 2}, "1 2 3", false},
        {{0, 3}, "1 _1 _2 2", true},
        {{5}, "_0 _1 _2 _3 _4 1", true},
        {{}, "", false},
        // Items sharing a slot: the first fills it, the others stay reachable and compacting is offered.
        {{0, 0, 2}, "1 _1 3 ~2", true},
        {{0, 1, 1}, "1 2 ~3", true},
        // Negative orders and orders beyond the ring never make slot rows, and never a huge range.
        {{-1, 0, 1}, "2 3 ~1", true},
        {{-5, -2}, "~1 ~2", true},
        {{0, 12, huge}, "1 ~2 ~3", true},
        {{11}, "_0 _1 _2 _3 _4 _5 _6 _7 _8 _9 _10 1", true},
    };
    for (const Case& c : cases) {
        const ItemListLayout layout = ItemListLayout::of(MenuType::pie, itemsWithOrders(c.orders));
        EXPECT_EQ(describe(layout), c.rows) << ::testing::PrintToString(c.orders);
        EXPECT_EQ(layout.showsCompact, c.compact) << ::testing::PrintToString(c.orders);
    }
}

TEST(ItemListLayoutTest, AListShowsEveryItemInTheGivenSequenceWithoutSlots) {
    // Repeated and negative orders change nothing here. The sequence is taken as given and not
    // sorted, so the caller has to pass the items in display order.
    const ItemListLayout layout = ItemListLayout::of(MenuType::list, itemsWithOrders({0, 5, 9, -3, 5}));
    EXPECT_EQ(describe(layout), "1 2 3 4 5");
    EXPECT_FALSE(layout.showsCompact);
}

TEST(ItemListLayoutTest, NumbersCountFromOneAndOrdersOutsideTheMenuShowADash) {
    EXPECT_EQ(ItemListLayout::numberText(MenuType::pie, 0), QStringLiteral("1"));
    EXPECT_EQ(ItemListLayout::numberText(MenuType::pie, 11), QStringLiteral("12"));
    EXPECT_EQ(ItemListLayout::numberText(MenuType::pie, 12), QStringLiteral("–"));
    EXPECT_EQ(ItemListLayout::numberText(MenuType::pie, -1), QStringLiteral("–"));
    EXPECT_EQ(ItemListLayout::numberText(MenuType::list, 40), QStringLiteral("41"));
    EXPECT_EQ(ItemListLayout::numberText(MenuType::list, -1), QStringLiteral("–"));
    // Adding one to the largest value would overflow, so it gets the dash as well, although a list
    // has no upper slot limit.
    EXPECT_EQ(ItemListLayout::numberText(MenuType::list, std::numeric_limits<int64_t>::max()), QStringLiteral("–"));
    // Only a ring shows its capacity of 12 next to the count; a list has no fixed size to compare
    // with.
    EXPECT_EQ(ItemListLayout::countText(MenuType::pie, 3), QStringLiteral("3 / 12"));
    EXPECT_EQ(ItemListLayout::countText(MenuType::list, 3), QStringLiteral("3"));
}

} // namespace
