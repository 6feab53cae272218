/*
 * Checks how the list view turns a menu into rows and how pointer input on those rows becomes
 * signals. setContent() sorts the items and, when its flag is true, puts a back row on top, so row
 * numbers shift by one between the two modes. Tests take positions from rowRect() and cardRect(),
 * send moves and clicks there, and compare what the connected handlers recorded. The last test
 * replaces the content from inside such handlers.
 */
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace {

// Each call makes new ids, so two menus differ in identity even when their items are equal.
Menu listMenu(std::vector<MenuItem> items) {
    return Menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("リスト"), MenuType::list, std::nullopt,
                std::move(items));
}

} // namespace

TEST(MenuListRuntimeViewTest, RowsFollowTheOrderWithTheBackRowFirst) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    // Sorted by order this gives d (-1), b (0), then a and c (both 2) in the sequence they were
    // passed. A negative order is simply sorted first.
    const Menu menu = listMenu({ringItem(2, QStringLiteral("a")), ringItem(0, QStringLiteral("b")),
                                ringItem(2, QStringLiteral("c")), ringItem(-1, QStringLiteral("d"))});
    view.setContent(menu, true);
    ASSERT_EQ(view.rowCount(), 5);
    // Values are indexes into the menu's items as passed, not orders; -1 marks the back row.
    const std::vector<int> expected{-1, 3, 1, 0, 2};
    for (int row = 0; row < view.rowCount(); ++row) {
        EXPECT_EQ(view.rowItemIndex(row), expected[row]) << row;
    }
    view.setContent(menu, false);
    EXPECT_EQ(view.rowCount(), 4);
    // Without the back row everything moves up one, so row 0 is now d, at index 3.
    EXPECT_EQ(view.rowItemIndex(0), 3);

    // Without items only the header (and the back row) remain; the card grows without a cap.
    view.setContent(listMenu({}), false);
    const int headerOnly = view.sizeHint().height();
    view.setContent(listMenu({}), true);
    const int withBack = view.sizeHint().height();
    EXPECT_GT(withBack, headerOnly);
    std::vector<MenuItem> many;
    for (int order = 0; order < 30; ++order) {
        many.push_back(ringItem(order));
    }
    view.setContent(listMenu(many), true);
    EXPECT_EQ(view.rowCount(), 31);
    // Both menus have a back row, so header and back row cancel out and the 30 items alone account
    // for the difference.
    EXPECT_NEAR(view.sizeHint().height() - withBack, 30 * view.rowRect(0).height(), 1.0);
    EXPECT_EQ(view.sizeHint().width(), 240);
    // Rows touch without a gap, so a pointer moving down the list is never between two of them.
    EXPECT_DOUBLE_EQ(view.rowRect(1).top(), view.rowRect(0).bottom());
}

TEST(MenuListRuntimeViewTest, HoverAndClicksReportItemsAndTheBackRowSeparately) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    std::vector<std::optional<QString>> hovers;
    std::vector<QString> activated;
    int backs = 0;
    QObject::connect(&view, &MenuListRuntimeView::hoveredItemChanged, [&](const std::optional<MenuItem>& item) {
        // An empty optional records that the hover ended.
        hovers.push_back(item ? std::optional(item->title) : std::nullopt);
    });
    QObject::connect(&view, &MenuListRuntimeView::itemActivated,
                     [&](const MenuItem& item) { activated.push_back(item.title); });
    QObject::connect(&view, &MenuListRuntimeView::backRequested, [&] { ++backs; });
    view.setContent(listMenu({ringItem(0, QStringLiteral("one")), ringItem(1, QStringLiteral("two"))}), true);

    moveTo(&view, view.rowRect(0).center()); // the back row reports nothing
    moveTo(&view, view.rowRect(1).center());
    moveTo(&view, view.rowRect(2).topRight() + QPointF(-2, 2)); // the spacer end is in the row
    moveTo(&view, view.rowRect(0).center());
    moveTo(&view, view.cardRect().topLeft() - QPointF(10, 10));
    // Going from "one" to "two" reports an end in between. The back row counts as no item:
    // entering it first reports nothing, entering it later ends "two", and leaving the card from
    // it adds nothing more.
    EXPECT_EQ(hovers, (std::vector<std::optional<QString>>{QStringLiteral("one"), std::nullopt, QStringLiteral("two"),
                                                            std::nullopt}));
    EXPECT_FALSE(view.hoveredRow());

    clickAt(&view, view.rowRect(0).center());
    clickAt(&view, view.rowRect(2).center());
    // A full card height below the centre is half a height past the bottom edge.
    clickAt(&view, view.cardRect().center() + QPointF(0, view.cardRect().height())); // outside the card
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(activated, (std::vector<QString>{QStringLiteral("two")}));
}

TEST(MenuListRuntimeViewTest, CallbacksMaySetNewContentWhileTheyRun) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    const Menu sub = listMenu({ringItem(0, QStringLiteral("only"))});
    view.setContent(listMenu({ringItem(0, QStringLiteral("one")), ringItem(1, QStringLiteral("two")),
                              ringItem(2, QStringLiteral("three"))}),
                    false);
    QString clicked;
    QObject::connect(&view, &MenuListRuntimeView::itemActivated, [&](const MenuItem& item) {
        // The title is read after the swap on purpose: the item handed to the handler must outlive
        // the menu it came from, or this would read freed memory.
        view.setContent(sub, true);
        clicked = item.title;
    });
    clickAt(&view, view.rowRect(2).center());
    EXPECT_EQ(clicked, QStringLiteral("three"));

    // Leaving a row whose callback swaps the content enters nothing of the old rows.
    view.setContent(listMenu({ringItem(0, QStringLiteral("a")), ringItem(1, QStringLiteral("b")),
                              ringItem(2, QStringLiteral("c"))}),
                    false);
    // Taken while three rows exist, because the swap leaves only one and row 2 could no longer be
    // asked for.
    const QPointF lastRow = view.rowRect(2).center();
    moveTo(&view, view.rowRect(0).center());
    // Connected once row 0 is already hovered, so the first report it gets is the end of that
    // hover, halfway through the move to the last row.
    QObject::connect(&view, &MenuListRuntimeView::hoveredItemChanged, [&](const std::optional<MenuItem>& item) {
        if (!item) {
            view.setContent(sub, false);
        }
    });
    moveTo(&view, lastRow);
    EXPECT_EQ(view.rowCount(), 1);
    // The move was aimed at old row 2. Once the handler has swapped the content, that row number
    // must not be stored as hovered, since only row 0 exists.
    EXPECT_FALSE(view.hoveredRow());
}
