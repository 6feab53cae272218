/*
 * Checks that the cells an IconGridView paints can be reached through Qt's accessibility tree, as
 * children of the grid's own interface. The Grid fixture records cellClicked, so a press made
 * through a cell's interface shows up as a click. That press arrives through the event loop, so
 * the tests process events before reading the clicks. Interfaces last as long as their cells: a
 * smaller count or the widget's end removes them.
 */
#include "DesignSystem/Components/IconGridView.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

using namespace tessarune;

namespace {

// A grid of 40 cells, four rows in view, named "cell N", the fourth drawn as the chosen one.
struct Grid {
    IconGridView view{IconGridView::Layout{}};
    std::vector<int> clicked;
    int count = 40;

    // The height shows only the first rows of 40 cells, which the offscreen check on cell 39
    // relies on.
    Grid() {
        view.resize(300, 4 * 35);
        view.setTooltips([](int index) { return QStringLiteral("cell %1").arg(index); });
        view.setCellSelected([](int index) { return index == 3; });
        QObject::connect(&view, &IconGridView::cellClicked, [this](int index) { clicked.push_back(index); });
        view.setCount(count);
        view.show();
    }
    QAccessibleInterface* grid() { return QAccessible::queryAccessibleInterface(&view); }
    QAccessibleInterface* cell(int index) { return grid()->child(index); }
};

} // namespace

TEST(PaintedElements, EveryCellIsANamedButtonWhereItIsDrawn) {
    Grid g;
    QAccessibleInterface* grid = g.grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->childCount(), g.count) << "the cells, then the scroll area's own parts";
    for (int index : {0, 3, 7, 39}) {
        SCOPED_TRACE(index);
        QAccessibleInterface* cell = g.cell(index);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->isValid());
        EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("cell %1").arg(index));
        EXPECT_EQ(cell->role(), QAccessible::Button);
        EXPECT_EQ(cell->parent(), grid);
        EXPECT_EQ(grid->indexOfChild(cell), index);
        EXPECT_EQ(g.cell(index), cell) << "one interface per cell while the cells stay";
        // cellRect is in viewport coordinates, while accessible rectangles and childAt use the
        // screen's, so the centre is mapped first. The lookup must work for cell 39 too, though it
        // is out of view.
        const QRectF drawn = g.view.cellRect(index);
        const QPoint centre = g.view.viewport()->mapToGlobal(drawn.center().toPoint());
        EXPECT_TRUE(cell->rect().contains(centre));
        EXPECT_EQ(grid->childAt(centre.x(), centre.y()), cell);
        EXPECT_TRUE(cell->state().selectable);
        EXPECT_EQ(cell->state().selected, index == 3);
        EXPECT_EQ(cell->state().offscreen, index == 39) << "the last row is scrolled out of view";
    }
    // The scroll area's own parts stay reachable after the cells.
    const int widgets = grid->childCount() - g.count;
    for (int i = 0; i < widgets; ++i) {
        QAccessibleInterface* part = grid->child(g.count + i);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(grid->indexOfChild(part), g.count + i);
    }
}

TEST(PaintedElements, ThePressActionDoesWhatAClickDoes) {
    Grid g;
    QAccessibleInterface* cell = g.cell(5);
    QAccessibleActionInterface* actions = cell->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(QStringLiteral("no such action"));
    EXPECT_TRUE(test::spinUntil([&] { return !g.clicked.empty(); }));
    // Spinning stops at the first click; draining the rest would let a second one, from the
    // unknown action, reach the list.
    test::drainEvents();
    EXPECT_EQ(g.clicked, std::vector<int>{5});
}

TEST(PaintedElements, NewCellsDropTheOldOnesAndAPendingPressOfThem) {
    Grid g;
    const int before = g.grid()->childCount();
    QAccessibleInterface* old = g.cell(30);
    // The id is taken while the cell exists, because the old pointer must not be used after
    // setCount; looking up the id then gives null.
    const QAccessible::Id oldId = QAccessible::uniqueId(old);
    old->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    g.view.setCount(10); // before the press has run
    test::drainEvents();
    EXPECT_TRUE(g.clicked.empty()) << "a press of a cell that is gone presses nothing";
    EXPECT_EQ(QAccessible::accessibleInterface(oldId), nullptr);
    // Going from 40 cells to 10 removes 30 children; the scroll area's own parts still count.
    EXPECT_EQ(g.grid()->childCount(), before - 30);
    QAccessibleInterface* fresh = g.cell(9);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text(QAccessible::Name), QStringLiteral("cell 9"));
    EXPECT_EQ(g.grid()->indexOfChild(fresh), 9);
}

TEST(PaintedElements, CellsWithTheirOwnNamesAreDescribedByTheTooltip) {
    Grid g;
    // Without cell names the tooltip serves as the name; with them it becomes the description.
    g.view.setCellNames([](int index) { return QStringLiteral("App %1").arg(index); });
    QAccessibleInterface* cell = g.cell(2);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("App 2"));
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("cell 2"));
}

TEST(PaintedElements, AGoneWidgetTakesItsCellsWithIt) {
    QAccessible::Id cellId = 0;
    {
        Grid g;
        // Only the id is carried out of the scope, as the interface goes with the widget.
        cellId = QAccessible::uniqueId(g.cell(1));
        ASSERT_NE(QAccessible::accessibleInterface(cellId), nullptr);
    }
    EXPECT_EQ(QAccessible::accessibleInterface(cellId), nullptr);
}
