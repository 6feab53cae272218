#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include <QAccessible>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace long_list_content {

Menu numberedListMenu(int count) {
    std::vector<MenuItem> items;
    items.reserve(static_cast<size_t>(count));
    for (int order = 0; order < count; ++order) {
        items.push_back(ringItem(order, QStringLiteral("Item %1 with a title too long for the card's row").arg(order)));
    }
    return Menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("長いリスト"), MenuType::list, std::nullopt,
                std::move(items));
}

} // namespace long_list_content

// Opening a list costs what its rows on the panel cost: no title is fitted to its row until the row is
// drawn, a fitted title is kept for the next frame, and new content starts afresh.
TEST(MenuListRuntimeViewLongList, TitlesAreFittedOnlyForTheRowsDrawn) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    view.setContent(long_list_content::numberedListMenu(10'000), true);
    ASSERT_EQ(view.rowCount(), 10'001);
    EXPECT_EQ(view.titlesFitted(), 0);

    QPixmap frame(view.size());
    view.render(&frame);
    const int onPanel = int(624 / view.rowRect(0).height()) + 2;
    const int fitted = view.titlesFitted();
    EXPECT_GT(fitted, 0);
    EXPECT_LE(fitted, onPanel);
    view.render(&frame);
    EXPECT_EQ(view.titlesFitted(), fitted) << "a drawn row keeps its fitted title";

    // A reader hears the whole title without fitting it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    EXPECT_EQ(list->child(9'000)->text(QAccessible::Name),
              QStringLiteral("Item 8999 with a title too long for the card's row"));
    EXPECT_EQ(view.titlesFitted(), fitted);

    view.setContent(long_list_content::numberedListMenu(12), false);
    EXPECT_EQ(view.titlesFitted(), 0);
    view.render(&frame);
    EXPECT_EQ(view.titlesFitted(), 12);
}

// The next open of the same menu from the same snapshot keeps the rows and titles laid out the
// last time; another menu, or the same one with a back row, is laid out anew.
TEST(MenuListRuntimeViewLongList, TheSameSnapshotsMenuAgainKeepsItsRows) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    const SharedMenu shared = std::make_shared<const Menu>(long_list_content::numberedListMenu(10'000));
    QPixmap frame(view.size());
    view.setContent(shared, false);
    view.render(&frame);
    ASSERT_GT(view.titlesFitted(), 0);

    view.setContent(shared, false);
    view.render(&frame);
    EXPECT_EQ(view.titlesFitted(), 0);
    EXPECT_EQ(view.rowCount(), 10'000);

    view.setContent(shared, true);
    EXPECT_EQ(view.rowCount(), 10'001);
    view.render(&frame);
    EXPECT_GT(view.titlesFitted(), 0);
    view.setContent(std::make_shared<const Menu>(*shared), true);
    view.render(&frame);
    EXPECT_GT(view.titlesFitted(), 0) << "an equal menu of another snapshot is not assumed the same";
}

// Readers are told the list manages its rows (a table of one column): they ask for the row under
// the pointer instead of walking ten thousand of them.
TEST(MenuListRuntimeViewLongList, ReadersAskTheListForItsRowsInsteadOfWalkingThem) {
    MenuListRuntimeView view;
    view.resize(624, 624);
    view.show();
    view.setContent(long_list_content::numberedListMenu(10'000), true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 10'001);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_TRUE(table->selectedRows().isEmpty());

    const std::optional<int> middle = view.rowAt(QPointF(312, 312));
    ASSERT_TRUE(middle);
    view.hoverAt(QPointF(312, 312));
    EXPECT_EQ(table->selectedRows(), QList<int>{*middle});
    QAccessibleInterface* cell = table->cellAt(*middle, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell, list->child(*middle));
    EXPECT_EQ(cell, list->focusChild());
    EXPECT_EQ(cell->role(), QAccessible::MenuItem);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), *middle);
    EXPECT_TRUE(cell->tableCellInterface()->isSelected());
}
