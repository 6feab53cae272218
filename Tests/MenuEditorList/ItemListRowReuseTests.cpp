#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "MenuEditorList/ItemListSamples.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Support/TestEnvironment.hpp"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::itemID;
using test::itemsWithOrders;
using test::sampleItem;

namespace {

struct RowReuseSection {
    FakeDesktopAppIndex apps;
    FakeDesktopMotionSettings motion;
    MenuItemListSection section{apps, &motion};

    RowReuseSection() { section.resize(420, 700); }
    void publish(MenuType type, std::vector<MenuItem> items, std::optional<QUuid> selected = std::nullopt) {
        section.setContent({u"Menu"_s, type, MenuItem::slotOrdered(std::move(items)), false, std::nullopt, selected}, {});
        section.show();
        test::drainEvents();
    }
    // "item n @ order" and "empty slot" for the rows as shown, from the widgets themselves.
    QStringList rowTexts() const {
        QStringList texts;
        for (QWidget* row : section.rows()) {
            if (auto* item = qobject_cast<ItemRow*>(row)) {
                texts << u"%1 #%2 %3"_s.arg(item->state().item.title, item->state().number,
                                            item->acceptDrops() ? u"drops"_s : u"loose"_s);
            } else {
                texts << u"empty %1"_s.arg(static_cast<EmptySlotRow*>(row)->slot());
            }
        }
        return texts;
    }
};

} // namespace

// A publish keeps the rows it does not touch; a row that moves is the same widget (it glides rather
// than fading in); rows that go are deleted; each shown row reads as its item.
TEST(ItemListRowReuse, APublishKeepsUntouchedRowsAndMovesTheRowThatMoved) {
    RowReuseSection list;
    list.publish(MenuType::pie, itemsWithOrders({0, 1, 3}));
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"Item 2 #2 drops"_s, u"empty 2"_s, u"Item 3 #4 drops"_s}));
    ItemRow* first = list.section.itemRow(itemID(1));
    ItemRow* moving = list.section.itemRow(itemID(2));
    QPointer<EmptySlotRow> freed = list.section.emptySlotRow(2);

    list.publish(MenuType::pie, itemsWithOrders({0, 2, 3}));
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"empty 1"_s, u"Item 2 #3 drops"_s, u"Item 3 #4 drops"_s}));
    EXPECT_EQ(list.section.itemRow(itemID(1)), first);
    EXPECT_EQ(list.section.itemRow(itemID(2)), moving) << "the moved item keeps its row";
    EXPECT_FALSE(list.section.rowFading(moving));
    EXPECT_TRUE(list.section.rowFading(list.section.emptySlotRow(1))) << "the new free slot fades in";
    EXPECT_TRUE(test::spinUntil([&] { return freed.isNull(); }, 5000)) << "the filled slot's row goes";

    // Two items sharing a slot: the second becomes a loose row, then gets a slot back.
    list.publish(MenuType::pie, itemsWithOrders({0, 0, 3}));
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"empty 1"_s, u"empty 2"_s, u"Item 3 #4 drops"_s,
                                            u"Item 2 #1 loose"_s}));
    EXPECT_EQ(list.section.itemRow(itemID(2)), moving);
    list.publish(MenuType::list, itemsWithOrders({0, 1, 2}), itemID(2));
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"Item 2 #2 drops"_s, u"Item 3 #3 drops"_s}));
    EXPECT_TRUE(list.section.itemRow(itemID(2))->state().isSelected);
    EXPECT_FALSE(list.section.itemRow(itemID(1))->state().isSelected);

    // Items sharing one id each keep a row of their own through a move.
    std::vector<MenuItem> twins{sampleItem(1, 0), sampleItem(1, 1, u"Twin"_s), sampleItem(3, 2)};
    list.publish(MenuType::list, twins);
    std::swap(twins[1], twins[2]);
    twins[1].order = 1;
    twins[2].order = 2;
    list.publish(MenuType::list, twins);
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"Item 3 #2 drops"_s, u"Twin #3 drops"_s}));
}
