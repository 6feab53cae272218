#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "MenuEditorList/ItemListSamples.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Support/TestEnvironment.hpp"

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
    // Sets the content without running the event loop: rows are where a glide starts until it does.
    void setContent(MenuType type, std::vector<MenuItem> items, std::optional<QUuid> selected = std::nullopt) {
        section.setContent({u"Menu"_s, type, MenuItem::slotOrdered(std::move(items)), false, std::nullopt, selected}, {});
    }
    void publish(MenuType type, std::vector<MenuItem> items, std::optional<QUuid> selected = std::nullopt) {
        setContent(type, std::move(items), selected);
        section.show();
        test::drainEvents();
    }
    // "item n @ order" and "empty slot" for the rows as the view draws them.
    QStringList rowTexts() const {
        QStringList texts;
        const MenuItemListModel& model = section.rows()->listModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (const std::optional<ItemRow::State> item = section.rows()->rowState(row)) {
                const bool drops = model.flags(model.index(row)) & Qt::ItemIsDropEnabled;
                texts << u"%1 #%2 %3"_s.arg(item->item.title, item->number, drops ? u"drops"_s : u"loose"_s);
            } else {
                texts << u"empty %1"_s.arg(model.index(row).data(MenuItemListModel::SlotRole).toLongLong());
            }
        }
        return texts;
    }
};

} // namespace

// A publish moves the rows it does not replace (they glide rather than fading in), and only new rows
// fade in; each shown row reads as its item.
TEST(ItemListRowReuse, APublishKeepsUntouchedRowsAndMovesTheRowThatMoved) {
    RowReuseSection list;
    list.publish(MenuType::pie, itemsWithOrders({0, 1, 3}));
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"Item 2 #2 drops"_s, u"empty 2"_s, u"Item 3 #4 drops"_s}));
    const int movingTop = list.section.rows()->rowFrame(list.section.rowOf(itemID(2))).top();

    // Looked at before the event loop runs again: under load its first turn can already hold a step.
    list.setContent(MenuType::pie, itemsWithOrders({0, 2, 3}));
    const int moved = list.section.rowOf(itemID(2));
    EXPECT_EQ(list.section.rows()->rowFrame(moved).top(), movingTop) << "the moved row glides from where it was";
    test::drainEvents();
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"empty 1"_s, u"Item 2 #3 drops"_s, u"Item 3 #4 drops"_s}));
    EXPECT_FALSE(list.section.rowFading(moved)) << "the moved item keeps its row";
    EXPECT_TRUE(list.section.rowFading(list.section.rowOfSlot(1))) << "the new free slot fades in";
    EXPECT_FALSE(list.section.rowFading(list.section.rowOf(itemID(3))));

    // Two items sharing a slot: the second becomes a loose row, then gets a slot back.
    list.publish(MenuType::pie, itemsWithOrders({0, 0, 3}));
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"empty 1"_s, u"empty 2"_s, u"Item 3 #4 drops"_s,
                                            u"Item 2 #1 loose"_s}));
    list.publish(MenuType::list, itemsWithOrders({0, 1, 2}), itemID(2));
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"Item 2 #2 drops"_s, u"Item 3 #3 drops"_s}));
    EXPECT_TRUE(list.section.rows()->rowState(list.section.rowOf(itemID(2)))->isSelected);
    EXPECT_FALSE(list.section.rows()->rowState(list.section.rowOf(itemID(1)))->isSelected);

    // Items sharing one id each keep a row of their own through a move.
    std::vector<MenuItem> twins{sampleItem(1, 0), sampleItem(1, 1, u"Twin"_s), sampleItem(3, 2)};
    list.publish(MenuType::list, twins);
    std::swap(twins[1], twins[2]);
    twins[1].order = 1;
    twins[2].order = 2;
    list.publish(MenuType::list, twins);
    EXPECT_EQ(list.rowTexts(), (QStringList{u"Item 1 #1 drops"_s, u"Item 3 #2 drops"_s, u"Twin #3 drops"_s}));
    EXPECT_FALSE(list.section.rowFading(2)) << "the twin moved, it is not new";
}
