/*
 * Publishes a before and an after content to a MenuItemListModel and compares the row signals it
 * emits with the expected ones. The signal recorder is attached after the first publish and told
 * the row count at that point, so it hears just the difference between the two contents. Rows are
 * also compared with those of a second model that got the after content in one go, which shows
 * that patching rows ends in the same state as building them. The later tests cover a change of
 * menu type, a large list, and what a row answers for its roles, flags and lookups.
 */
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "MenuEditorList/ItemListSamples.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::itemID;
using test::itemsWithOrders;
using test::sampleItem;

namespace {

// What the model told its views, one line a signal; each line also checks the row count it leaves.
struct ItemModelSignals {
    QStringList lines;
    // Holds 0 until a test sets it. A recorder attached to a filled model needs the current row
    // count here before the next change, or the first signal adds a count line.
    int expectedRows = 0;

    explicit ItemModelSignals(MenuItemListModel& model) {
        // Each connection below keeps its own copy of this lambda, but all copies write through
        // the same this. The recorder must therefore stay where it was built and outlive every
        // signal it is to hear.
        const auto check = [this, &model](const QString& line, int delta) {
            expectedRows += delta;
            lines << line;
            // Compared inside the signal, so a count that is wrong between two steps shows up even
            // when the final count is right.
            if (model.rowCount() != expectedRows) {
                lines << u"count %1, not %2"_s.arg(model.rowCount()).arg(expectedRows);
                // Takes over the real count after a mismatch, so that one wrong step is reported
                // once and not again at each later signal.
                expectedRows = model.rowCount();
            }
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [check](const QModelIndex&, int first, int last) {
            check(u"insert %1-%2"_s.arg(first).arg(last), last - first + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [check](const QModelIndex&, int first, int last) {
            check(u"remove %1-%2"_s.arg(first).arg(last), -(last - first + 1));
        });
        // Qt gives the target in the numbering before the move. Row 0 moved to 2 is put before the
        // old row 2 and ends as row 1.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [check](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             check(u"move %1 to %2"_s.arg(first).arg(to), 0);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [check](const QModelIndex& from, const QModelIndex& to) {
            check(u"changed %1-%2"_s.arg(from.row()).arg(to.row()), 0);
        });
        // A reset may change the count by any amount, so it bypasses the check and takes the new
        // count as it is.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this, &model] {
            lines << u"reset"_s;
            expectedRows = model.rowCount();
        });
    }
};

// Orders follow the position, not the number: {1, 3} gives item 1 order 0 and item 3 order 1.
// Leaving a number out thus renumbers the items after it.
std::vector<MenuItem> itemsNumbered(const std::vector<int>& numbers) {
    std::vector<MenuItem> items;
    int64_t order = 0;
    for (const int n : numbers) {
        items.push_back(sampleItem(n, order++));
    }
    return items;
}

// The rows as "item n" and "empty slot".
QStringList itemModelRows(const MenuItemListModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        // A row without an item is a free slot, written with its slot counted from 0.
        const MenuItem* item = model.item(row);
        rows << (item != nullptr ? item->title : u"empty %1"_s.arg(model.data(model.index(row), MenuItemListModel::SlotRole).toLongLong()));
    }
    return rows;
}

} // namespace

// Each publish is told as the rows it touches: never a reset, and nothing for rows that look the same.
TEST(MenuItemListModel, APublishReportsOnlyTheRowsItChanges) {
    std::vector<MenuItem> renamed = itemsNumbered({1, 2, 3});
    renamed[1].title = u"Renamed"_s;
    std::vector<MenuItem> reselected = itemsNumbered({1, 2, 3});
    std::vector<MenuItem> ringFilled = itemsWithOrders({0, 3});
    // Item 3 takes slot 1 but stands last in the vector, so the case below passes the vector
    // through slotOrdered first.
    ringFilled.push_back(sampleItem(3, 1));
    struct Case {
        const char* what;
        MenuType type;
        std::vector<MenuItem> before;
        std::vector<MenuItem> after;
        std::optional<QUuid> selectedAfter;
        QStringList expected;
    };
    // Row numbers are those at the moment of each signal. With item 2 of three deleted, row 1 goes
    // first, then item 3, now in row 1, changes because its order fell from 2 to 1. The moved
    // items keep their order values, so a move is the whole report. A full reversal is expected as
    // one removal and one insertion. A filled ring slot is a removal and an insertion too, since a
    // free slot and an item are different rows.
    const std::vector<Case> cases{
        {"the same items", MenuType::list, itemsNumbered({1, 2, 3}), itemsNumbered({1, 2, 3}), std::nullopt, {}},
        {"one renamed", MenuType::list, itemsNumbered({1, 2, 3}), renamed, std::nullopt, {u"changed 1-1"_s}},
        {"another selected", MenuType::list, itemsNumbered({1, 2, 3}), reselected, itemID(3), {u"changed 0-0"_s, u"changed 2-2"_s}},
        {"one added at the end", MenuType::list, itemsNumbered({1, 2}), itemsNumbered({1, 2, 3}), std::nullopt,
         {u"insert 2-2"_s}},
        {"one deleted, the next renumbered", MenuType::list, itemsNumbered({1, 2, 3}), itemsNumbered({1, 3}),
         std::nullopt, {u"remove 1-1"_s, u"changed 1-1"_s}},
        {"one moved down past a neighbour", MenuType::list, itemsWithOrders({0, 1, 2}),
         {sampleItem(2, 1), sampleItem(1, 0), sampleItem(3, 2)}, std::nullopt, {u"move 0 to 2"_s}},
        {"one moved from the end to the top", MenuType::list, itemsWithOrders({0, 1, 2, 3}),
         {sampleItem(4, 3), sampleItem(1, 0), sampleItem(2, 1), sampleItem(3, 2)}, std::nullopt, {u"move 3 to 0"_s}},
        {"reversed", MenuType::list, itemsWithOrders({0, 1, 2}), {sampleItem(3, 2), sampleItem(2, 1), sampleItem(1, 0)},
         std::nullopt, {u"remove 0-2"_s, u"insert 0-2"_s}},
        {"a free ring slot filled", MenuType::pie, itemsWithOrders({0, 3}), MenuItem::slotOrdered(ringFilled),
         std::nullopt, {u"remove 1-1"_s, u"insert 1-1"_s}},
        {"a ring's last slot emptied", MenuType::pie, itemsWithOrders({0, 1, 2}), itemsWithOrders({0, 1}), std::nullopt,
         {u"remove 2-2"_s}},
    };
    for (const Case& c : cases) {
        FakeDesktopAppIndex apps;
        MenuItemListModel model(apps);
        // Published before the recorder exists, so filling the model leaves no lines.
        model.setContent(c.type, c.before, itemID(1), {});
        ItemModelSignals heard(model);
        heard.expectedRows = model.rowCount();
        // Cases without a selection of their own keep item 1 selected, so selection adds no
        // changed rows to them.
        model.setContent(c.type, c.after, c.selectedAfter.value_or(itemID(1)), {});
        EXPECT_EQ(heard.lines, c.expected) << c.what;
        MenuItemListModel fresh(apps);
        fresh.setContent(c.type, c.after, c.selectedAfter.value_or(itemID(1)), {});
        EXPECT_EQ(itemModelRows(model), itemModelRows(fresh)) << c.what;
        for (int row = 0; row < model.rowCount(); ++row) {
            // The casts give the list one element type, since the Qt role and the model's roles
            // are different enums.
            for (const int role : {int(Qt::DisplayRole), int(MenuItemListModel::NumberRole), int(MenuItemListModel::SelectedRole)}) {
                EXPECT_EQ(model.data(model.index(row), role), fresh.data(fresh.index(row), role)) << c.what << " row " << row;
            }
        }
    }
}

TEST(MenuItemListModel, AListTurnedRingRepaintsEveryRowItKeeps) {
    FakeDesktopAppIndex apps;
    MenuItemListModel model(apps);
    model.setContent(MenuType::list, itemsWithOrders({0, 1, 2}), std::nullopt, {});
    ItemModelSignals heard(model);
    heard.expectedRows = model.rowCount();
    model.setContent(MenuType::pie, itemsWithOrders({0, 1, 2}), std::nullopt, {});
    // The items and their places are the same, so the change of type alone makes the rows differ.
    // Neighbouring changed rows are told as one span, unlike rows 0 and 2 in the selection case
    // above.
    EXPECT_EQ(heard.lines, QStringList{u"changed 0-2"_s});
}

TEST(MenuItemListModel, TenThousandItemsTakeOneRenameAsOneChangedRow) {
    FakeDesktopAppIndex apps;
    MenuItemListModel model(apps);
    std::vector<MenuItem> items;
    for (int n = 1; n <= 10000; ++n) {
        // Item n sits in row n - 1, so item 7 is row 6 and item 9 is row 8 below.
        items.push_back(sampleItem(n, n - 1));
    }
    model.setContent(MenuType::list, items, std::nullopt, {});
    ItemModelSignals heard(model);
    heard.expectedRows = model.rowCount();
    items[5000].title = u"Renamed"_s;
    model.setContent(MenuType::list, items, std::nullopt, {});
    EXPECT_EQ(heard.lines, QStringList{u"changed 5000-5000"_s});
    model.setSelectedItemID(itemID(7));
    model.setSelectedItemID(itemID(9));
    // The lines pile up over the whole test. The first selection had no earlier one to repaint and
    // gives row 6 alone; the second gives row 6 again for the loss and row 8 for the gain.
    EXPECT_EQ(heard.lines, (QStringList{u"changed 5000-5000"_s, u"changed 6-6"_s, u"changed 6-6"_s, u"changed 8-8"_s}));
    EXPECT_TRUE(model.data(model.index(8), MenuItemListModel::SelectedRole).toBool());
}

TEST(MenuItemListModel, RowsReadAsTheirItemsTargetsAndFreeSlots) {
    FakeDesktopAppIndex apps;
    MenuItemListModel model(apps);
    std::vector<MenuItem> items{
        MenuItem(itemID(1), u"Open\ntools"_s, u"folder"_s, Action::openMenu(itemID(50)), 0),
        MenuItem(itemID(2), u"Gone"_s, u"folder"_s, Action::openMenu(itemID(51)), 2),
        sampleItem(3, 0), // shares slot 0: a loose row
    };
    // Just menu 50 gets a name here. Item 2 opens menu 51, which has none, and so reads as
    // deleted.
    model.setContent(MenuType::pie, items, std::nullopt, {{itemID(50), u"Tools"_s}});
    // Orders 0, 2 and 0 give slot 0, free slot 1 and slot 2, then the item that found slot 0
    // taken.
    EXPECT_EQ(itemModelRows(model), (QStringList{u"Open\ntools"_s, u"empty 1"_s, u"Gone"_s, u"Item 3"_s}));
    const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(0, Qt::AccessibleTextRole).toString(), u"Open tools"_s) << "one line";
    EXPECT_EQ(at(0, MenuItemListModel::SubtitleRole).toString(), u"メニュー: Tools"_s);
    EXPECT_TRUE(at(0, MenuItemListModel::OpensMenuRole).toBool());
    EXPECT_EQ(at(2, Qt::AccessibleDescriptionRole).toString(), u"メニュー: (削除済み)"_s);
    // Numbers are shown from 1, so slot 2 reads 3, and free slot 1 asks for an action in slot 2.
    EXPECT_EQ(at(2, MenuItemListModel::NumberRole).toString(), u"3"_s);
    EXPECT_EQ(at(1, Qt::AccessibleTextRole).toString(), u"スロット 2 にアクションを追加"_s);
    EXPECT_FALSE(model.flags(model.index(1)).testFlag(Qt::ItemIsSelectable));
    EXPECT_FALSE(model.flags(model.index(3)).testFlag(Qt::ItemIsDropEnabled)) << "a loose row names no slot";
    EXPECT_EQ(model.rowOf(itemID(3)), 3);
    EXPECT_EQ(model.rowOfSlot(1), 1);
    // Slot 2 is part of the ring but holds an item, and rowOfSlot finds free slots.
    EXPECT_EQ(model.rowOfSlot(2), -1);
    // Row 9 lies past the four rows and answers with an invalid QVariant.
    EXPECT_FALSE(model.data(model.index(9), Qt::DisplayRole).isValid());
}
