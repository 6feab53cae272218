/*
 * Drives the settings item list on a real display with pointer input and checks which requests its
 * drags and clicks send out. A test calls show, which publishes items to the section and waits
 * until the window is exposed and its rows are at rest. Only then are row centres read as screen
 * positions and used for a drag. The section's signals and its menu inserter write one line each
 * into calls, and the tests compare that whole list, so a doubled or stray request fails too.
 * Moves and reorders also change items and publish again, which lets the tests check the rows
 * after a drop.
 */
#include "LiveSupport.hpp"

#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Features/Settings/ProfileEditor/MenuListModel.hpp"
#include "Features/Settings/ProfileEditor/MenuListView.hpp"
#include "MenuEditorList/ItemListSamples.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Support/TestArtifacts.hpp"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;
using test::itemID;
using test::itemsWithOrders;

namespace {

// Reads the last twelve digits of the id as a decimal number, so an id ending in 000000000050
// gives "50". An id with hex letters there would give "0", so this suits only numbered sample ids.
QString number(const QUuid& id) { return QString::number(id.toString(QUuid::WithoutBraces).right(12).toInt()); }

// The item list on its own in a window, standing in for the detail column: callbacks are recorded,
// and moves and reorders are applied to the shown items as the column's publish would.
class MenuItemListLiveTest : public ::testing::Test {
protected:
    // Declared before window, so it is destroyed after the section, which window owns and which is
    // built with it.
    FakeDesktopAppIndex apps;
    QWidget window;
    MenuItemListSection* section = nullptr;
    LiveInput input;
    QStringList calls;
    MenuType type = MenuType::pie;
    std::vector<MenuItem> items;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        section = new MenuItemListSection(apps, nullptr, &window);
        layout->addWidget(section);
        QObject::connect(section, &MenuItemListSection::moveToSlotRequested, section, [this](const QUuid& id, int64_t slot) {
            calls << u"move %1 to %2"_s.arg(number(id)).arg(slot);
            // The call is recorded before the items change, and the new arrangement is published
            // at once, so the rows already move while a test waits on calls.
            items = MenuItem::itemsMovingToSlot(items, id, slot);
            publish();
        });
        QObject::connect(section, &MenuItemListSection::reorderRequested, section, [this](const std::vector<QUuid>& ids) {
            QStringList numbers;
            std::vector<MenuItem> reordered;
            // Rebuilds the items in the order of the ids. An item whose id is not in the list
            // would drop out, so the section has to name all the items it shows.
            for (const QUuid& id : ids) {
                numbers << number(id);
                for (const MenuItem& item : items) {
                    if (item.id() == id) {
                        reordered.push_back(item);
                    }
                }
            }
            calls << u"reorder "_s + numbers.join(u',');
            items = std::move(reordered);
            publish();
        });
        // Records the insertion and reports success but leaves items alone, so a second drop still
        // meets the same three rows.
        section->setMenuInserter([this](const QUuid& id, int64_t at) {
            calls << u"insertMenu %1 at %2"_s.arg(number(id)).arg(at);
            return true;
        });
        QObject::connect(section, &MenuItemListSection::deleteItemRequested, section,
                         [this](const MenuItem& item) { calls << u"delete "_s + item.title; });
        QObject::connect(section, &MenuItemListSection::itemSelected, section,
                         [this](const QUuid& id) { calls << u"select "_s + number(id); });
        window.resize(440, 660);
        window.move(40, 40);
    }
    void show(MenuType menuType, std::vector<MenuItem> shown) {
        type = menuType;
        items = std::move(shown);
        publish();
        window.show();
        ASSERT_TRUE(waitExposed(window));
        settle();
    }
    // A reorder changes only the positions in items, not each item's order value. A list is
    // therefore published as it stands, while a ring is arranged by slot.
    void publish() {
        std::vector<MenuItem> sorted = MenuItem::slotOrdered(items);
        if (type == MenuType::list) {
            sorted = items;
        }
        section->setContent({u"Menu"_s, type, std::move(sorted), false, std::nullopt, std::nullopt}, {});
    }
    // Rows slide to their places after a change, so a position read before this returns could
    // belong to a row still on its way.
    void settle() { ASSERT_TRUE(waitUntil([&] { return !section->rowsAnimating(); })); }
    QPoint centre(QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
    int row(int item) const { return section->rowOf(itemID(item)); }
    QPoint centreOf(int item) const { return section->rowGlobalRect(row(item)).center(); }
    // Takes a slot rather than an item, so it also finds the row of a free slot, which no item id
    // leads to.
    QPoint centreOfSlot(int64_t slot) const { return section->rowGlobalRect(section->rowOfSlot(slot)).center(); }
    // Dereferences the row's state unchecked, so the item must be among the rows shown.
    ItemRow::State state(int item) const { return *section->rows()->rowState(row(item)); }
    // The items whose rows show the delete cross.
    QStringList crossesShown() {
        QStringList shown;
        for (const MenuItem& item : items) {
            if (section->rows()->showsDelete(section->rowOf(item.id()))) {
                shown << number(item.id());
            }
        }
        return shown;
    }
    void shoot(const char* name) {
        EXPECT_TRUE(screenshotTo(window, test::artifactsDir() + u"/menu-item-list-live-"_s + QString::fromLatin1(name) + u".png"_s));
    }
    // A hand's drag from `from` to `to` (see dragByHand).
    void drag(QPoint from, QPoint to, const DragEnd& end = {}) {
        EXPECT_TRUE(dragByHand(input.client(), from, to, end)) << "the drag went as the hand moved";
    }
};

TEST_F(MenuItemListLiveTest, ARingItemDraggedOntoAFilledSlotSwapsAndOntoAFreeSlotMoves) {
    show(MenuType::pie, itemsWithOrders({0, 3, 5}));
    shoot("ring-gaps");

    // Item 1 (slot 0) onto item 3's slot 5, looking at the screen while the drag is under way.
    // The dragged row dims and the slot under the pointer is highlighted before the button goes up.
    drag(centreOf(1), centreOf(3),
         {[&] { return state(1).dimmed && state(3).highlighted; },
          [&] {
              // Grabs the screen area rather than the widget, so whatever is drawn over the window
              // during the drag is in the picture too.
              const QRect frame = window.frameGeometry();
              QGuiApplication::primaryScreen()
                  ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                  .save(test::artifactsDir() + u"/menu-item-list-live-ring-drag.png"_s);
          }});
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); })) << "no drop arrived";
    EXPECT_EQ(calls, QStringList{u"move 1 to 5"_s});
    settle();
    // The orders 0, 3, 5 have become 5, 3, 0: items 1 and 3 have traded slots and item 2 has kept
    // its own.
    EXPECT_EQ(ItemRow::identifier(state(1).item.order), u"settings.menuList.row.5"_s);
    EXPECT_EQ(ItemRow::identifier(state(3).item.order), u"settings.menuList.row.0"_s);

    // Item 2 (slot 3) onto the free slot 1: slot 3 becomes free and the row shows at full strength.
    calls.clear();
    drag(centreOf(2), centreOfSlot(1));
    // The wait is for a non-empty list, so without the clear above the first drag's entry would
    // end it at once.
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); })) << "no drop arrived";
    EXPECT_EQ(calls, QStringList{u"move 2 to 1"_s});
    settle();
    // The slot that item 2 left still has a row, now an empty one; a negative index would mean
    // that the row had gone.
    ASSERT_GE(section->rowOfSlot(3), 0);
    EXPECT_FALSE(state(2).dimmed);
    EXPECT_FALSE(section->dragState().draggingID);
    EXPECT_FALSE(section->dragState().dropTargetSlot);
    shoot("ring-after-moves");
}

TEST_F(MenuItemListLiveTest, AListIsReorderedByDraggingARowOntoAnother) {
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    drag(centreOf(1), centreOf(3));
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); })) << "no drop arrived";
    // Dragged downwards, the row takes the place of the one it is dropped on: 1,2,3 becomes 2,3,1,
    // with item 1 last rather than in front of item 3.
    EXPECT_EQ(calls, QStringList{u"reorder 2,3,1"_s});
    settle();
    EXPECT_LT(centreOf(3).y(), centreOf(1).y());
    // The rows moved under a pointer that stood still: only the row under it now shows its cross.
    EXPECT_EQ(crossesShown(), QStringList{u"1"_s});
    shoot("list");
}

TEST_F(MenuItemListLiveTest, AMenuRowDraggedIntoTheItemsInsertsAnItemThatOpensIt) {
    show(MenuType::list, itemsWithOrders({0, 1, 2}));
    MenuListModel model;
    model.setRows({{Menu(itemID(50), itemID(90), u"Tools"_s), {}}});
    MenuListView menus(model);
    menus.resize(220, 80);
    // Placed to the right of the item window, whose frame is known because it is already shown, so
    // that neither window covers the other's rows.
    menus.move(window.frameGeometry().right() + 20, 60);
    menus.show();
    ASSERT_TRUE(waitExposed(menus));
    const QPoint row = menus.viewport()->mapToGlobal(menus.rowFrame(0).center());

    // Onto row 2: in front of it; onto the add pill: at the end.
    drag(row, centreOf(2));
    // The calls are counted here and not cleared, so the comparison below covers both drops and
    // their order.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; })) << "no drop arrived";
    drag(row, centre(section->addPill()));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; })) << "no drop arrived";
    // Positions count from 0: in front of item 2 is 1, and the end of three items is 3.
    EXPECT_EQ(calls, (QStringList{u"insertMenu 50 at 1"_s, u"insertMenu 50 at 3"_s}));
    EXPECT_FALSE(section->dragState().menuDropActive);
    EXPECT_FALSE(section->dragState().dropTargetID);
}

TEST_F(MenuItemListLiveTest, TheHoverCrossDeletesItsItemAndADragDroppedOutsideLeavesNoRowDimmed) {
    show(MenuType::pie, itemsWithOrders({0, 1}));
    input.warpPointer(centreOf(2));
    ASSERT_TRUE(waitUntil([&] { return section->rows()->showsDelete(row(2)); }));
    shoot("hover-cross");
    // The cross is asked for without a row, so the pointer must already hover over item 2 when it
    // is clicked.
    input.click(section->rows()->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    // The handler only records the title and removes nothing, so item 1 is still in its row for
    // the drag below.
    EXPECT_EQ(calls, QStringList{u"delete Item 2"_s});

    calls.clear();
    const QPoint outside = window.frameGeometry().bottomRight() + QPoint(60, 40);
    drag(centreOf(1), outside);
    // A drop outside makes no call to wait for, so the end of the drag state is the sign that it
    // is over; only then does an empty list of calls mean anything.
    ASSERT_TRUE(waitUntil([&] { return !section->dragState().draggingID; })) << "the drag ended without a drop";
    EXPECT_FALSE(state(1).dimmed);
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
