#include "ColumnFixture.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"

#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::uuid;

namespace item_list_keyboard_tests {

void pressOnItems(test::ColumnFixture& f, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(f.column()->listColumn(), &event);
    f.drain();
}

// The item actions the Menu key opened, and one of them (or of its submenu) by text.
QMenu* itemActions(test::ColumnFixture& f) {
    return f.column()->findChild<QMenu*>(u"settings.menuDetail.itemActions"_s);
}
QAction* itemAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}
void closeItemActions(test::ColumnFixture& f) {
    QMenu* menu = itemActions(f);
    menu->close();
    delete menu;
}

std::vector<std::pair<QString, int64_t>> storedSlots(test::ColumnFixture& f, int menu) {
    std::vector<std::pair<QString, int64_t>> placed;
    for (const MenuItem& item : MenuItem::slotOrdered(f.storedMenu(uuid(menu)).items)) {
        placed.emplace_back(item.title, item.order);
    }
    return placed;
}

} // namespace item_list_keyboard_tests

using namespace item_list_keyboard_tests;

TEST(ItemListKeyboard, ArrowsSelectAndTheActionsMoveARingsItemBetweenSlotsAndDeleteIt) {
    test::ColumnFixture f;
    f.putStandard(); // a (slot 0), b (1), c (4)
    f.open();
    pressOnItems(f, Qt::Key_Down);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(100)) << "nothing selected: the first item";
    pressOnItems(f, Qt::Key_End);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(102));
    pressOnItems(f, Qt::Key_Down);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(102)) << "the last stays";
    // Up over the free slots 3 and 2 (they select nothing) to b.
    for (const int64_t slot : {3, 2}) {
        pressOnItems(f, Qt::Key_Up);
        EXPECT_EQ(f.selection.selectedItemID(), std::nullopt);
        EXPECT_EQ(f.column()->itemList()->rows()->currentRow(), f.column()->itemList()->rowOfSlot(slot));
    }
    pressOnItems(f, Qt::Key_Up);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(101));

    // A reader hears the selected row as selected, and its press selects as a click does.
    const auto exposed = [&](int item) {
        MenuItemListSection* list = f.column()->itemList();
        return list->rows()->accessibleRow(list->rowOf(uuid(item)));
    };
    ASSERT_TRUE(exposed(101) && exposed(100));
    EXPECT_TRUE(exposed(101)->state().selected);
    EXPECT_FALSE(exposed(100)->state().selected);
    exposed(100)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    f.drain();
    EXPECT_EQ(f.selection.selectedItemID(), uuid(100));
    pressOnItems(f, Qt::Key_Down);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(101));

    // Move down: into the next slot, free or not; to a slot: swapping with its occupant.
    pressOnItems(f, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(itemActions(f), nullptr);
    itemAction(itemActions(f), u"下へ移動"_s)->trigger();
    f.settle();
    EXPECT_EQ(storedSlots(f, 10), (std::vector<std::pair<QString, int64_t>>{{u"a"_s, 0}, {u"b"_s, 2}, {u"c"_s, 4}}));
    closeItemActions(f);

    pressOnItems(f, Qt::Key_Menu);
    QAction* toSlot = itemAction(itemActions(f), u"スロットへ移動"_s);
    ASSERT_TRUE(toSlot && toSlot->menu());
    EXPECT_FALSE(itemAction(toSlot->menu(), u"3"_s)->isEnabled()) << "its own slot";
    itemAction(toSlot->menu(), u"5"_s)->trigger();
    f.settle();
    EXPECT_EQ(storedSlots(f, 10), (std::vector<std::pair<QString, int64_t>>{{u"a"_s, 0}, {u"c"_s, 2}, {u"b"_s, 4}}));
    closeItemActions(f);

    // The first slot cannot move up; Delete deletes as the cross does.
    pressOnItems(f, Qt::Key_Home);
    pressOnItems(f, Qt::Key_Menu);
    EXPECT_FALSE(itemAction(itemActions(f), u"上へ移動"_s)->isEnabled());
    closeItemActions(f);
    pressOnItems(f, Qt::Key_Delete);
    f.settle();
    EXPECT_EQ(storedSlots(f, 10), (std::vector<std::pair<QString, int64_t>>{{u"c"_s, 2}, {u"b"_s, 4}}));
}

TEST(ItemListKeyboard, AListsItemMovesUpAndDownAmongItsNeighbours) {
    test::ColumnFixture f;
    Menu list = test::menu(11, "List");
    list.type = MenuType::list;
    list.items = {test::item(110, "x", 0), test::item(111, "y", 1), test::item(112, "z", 2)};
    f.put({f.appProfile({uuid(11)}, uuid(11))}, {list});
    f.open();
    f.selectItem(uuid(110));
    pressOnItems(f, Qt::Key_Menu);
    ASSERT_NE(itemActions(f), nullptr);
    EXPECT_FALSE(itemAction(itemActions(f), u"上へ移動"_s)->isEnabled()) << "the first row";
    EXPECT_EQ(itemAction(itemActions(f), u"スロットへ移動"_s), nullptr) << "a list has no placed";
    itemAction(itemActions(f), u"下へ移動"_s)->trigger();
    f.settle();
    closeItemActions(f);
    QStringList titles;
    for (const MenuItem& item : MenuItem::slotOrdered(f.storedMenu(uuid(11)).items)) {
        titles << item.title;
    }
    EXPECT_EQ(titles, (QStringList{u"y"_s, u"x"_s, u"z"_s}));

    pressOnItems(f, Qt::Key_Menu);
    itemAction(itemActions(f), u"上へ移動"_s)->trigger();
    f.settle();
    titles.clear();
    for (const MenuItem& item : MenuItem::slotOrdered(f.storedMenu(uuid(11)).items)) {
        titles << item.title;
    }
    EXPECT_EQ(titles, (QStringList{u"x"_s, u"y"_s, u"z"_s}));
}

// The item keys are the list's alone. With the pointer resting on item a (its cross showing) and b
// selected, keys on a control inside the column (either add button, or the cross however it got the
// focus) delete, move or open nothing; the list's own Delete, on its rows or on the column, then
// deletes the selected item.
TEST(ItemListKeyboard, OnlyTheListsOwnKeysActOnItsItems) {
    test::ColumnFixture f;
    f.putStandard(); // a (slot 0), b (1), c (4)
    f.open();
    f.selectItem(uuid(101));
    QWidget* window = f.pane->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == window; }, 5000));
    MenuItemListView* rows = f.column()->itemList()->rows();
    test::moveTo(rows->viewport(), rows->rowFrame(f.column()->itemList()->rowOf(uuid(100))).center());
    f.drain();
    ASSERT_TRUE(rows->deleteButton()->isVisible());

    const auto press = [&](int key) {
        QWidget* target = QApplication::focusWidget();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : QString());
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : QString());
        QApplication::sendEvent(target, &up);
        f.drain();
    };
    const std::vector<std::pair<QString, int64_t>> all{{u"a"_s, 0}, {u"b"_s, 1}, {u"c"_s, 4}};
    const auto shown = [&](const QString& name) -> QWidget* {
        for (QWidget* found : f.column()->findChildren<QWidget*>(name)) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    };
    const QList<QWidget*> inside{shown(A11y::settings::triggerAdd), shown(A11y::settings::menuListAdd),
                                 rows->deleteButton()};
    for (QWidget* control : inside) {
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        for (const int key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Down, Qt::Key_End, Qt::Key_Menu}) {
            // Every key on the control: an arrow on a button may move the focus on, to the rows.
            control->setFocus(Qt::OtherFocusReason);
            press(key);
        }
        if (control == rows->deleteButton()) {
            press(Qt::Key_Space);
            press(Qt::Key_Return);
        }
        f.settle();
        EXPECT_EQ(storedSlots(f, 10), all);
        EXPECT_EQ(f.selection.selectedItemID(), uuid(101));
        EXPECT_EQ(itemActions(f), nullptr);
    }

    rows->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), rows);
    press(Qt::Key_Delete);
    f.settle();
    EXPECT_EQ(storedSlots(f, 10), (std::vector<std::pair<QString, int64_t>>{{u"a"_s, 0}, {u"c"_s, 4}}));
    f.column()->listColumn()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), f.column()->listColumn());
    press(Qt::Key_Delete);
    f.settle();
    EXPECT_EQ(storedSlots(f, 10).size(), 1u);
}

namespace item_list_keyboard_tests {

void pressTab(bool forward) {
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    test::drainEvents();
}

QWidget* shownNamed(QWidget* root, const QString& name) {
    for (QWidget* found : root->findChildren<QWidget*>(name)) {
        if (found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

} // namespace item_list_keyboard_tests

// The rows are one Tab stop where they are drawn, between the controls above them (the site block on
// a browser's menu, else the trigger's add button) and the add button below, in a ring
// and in a list, before any row was clicked and after a change of menu. Down there selects the first
// item; Shift+Tab back onto them brings the selected row into view in a column scrolled away from it.
TEST(ItemListKeyboard, TheRowsAreOneTabStopBetweenTheControlsAboveAndTheAddButton) {
    struct Case {
        QString bundleID;
        QString above; // the object name of the Tab stop before the rows, or "" for one of the site block
    };
    for (const Case& shown : {Case{u"org.example.app"_s, A11y::settings::triggerAdd}, Case{u"firefox-esr"_s, {}}}) {
        SCOPED_TRACE(shown.bundleID.toStdString());
        test::ColumnFixture f(shown.bundleID);
        Menu ring = test::menu(10, "Ring");
        Menu list = test::menu(11, "List");
        list.type = MenuType::list;
        for (int n = 0; n < 8; ++n) {
            ring.items.push_back(test::item(100 + n, "r", n));
            list.items.push_back(test::item(200 + n, "l", n));
        }
        f.put({Profile(uuid(1), u"App"_s, shown.bundleID, std::nullopt, {uuid(10), uuid(11)}, uuid(10))}, {ring, list});
        f.open(shown.bundleID);
        QWidget* window = f.pane->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == window; }, 5000));
        for (const int menu : {10, 11}) {
            SCOPED_TRACE(menu);
            f.select(uuid(menu));
            ASSERT_FALSE(f.selection.selectedItemID().has_value());
            MenuItemListView* rows = f.column()->itemList()->rows();
            QWidget* add = shownNamed(f.column(), A11y::settings::menuListAdd);
            ASSERT_NE(add, nullptr);
            add->setFocus(Qt::OtherFocusReason);
            pressTab(false);
            ASSERT_EQ(QApplication::focusWidget(), rows);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(rows)->text(QAccessible::Name), u"アクション"_s);
            pressTab(false);
            QWidget* above = QApplication::focusWidget();
            ASSERT_NE(above, nullptr);
            if (shown.above.isEmpty()) {
                EXPECT_TRUE(f.column()->domainField()->isAncestorOf(above)) << qPrintable(above->accessibleName());
            } else {
                EXPECT_EQ(above->objectName(), shown.above);
            }
            pressTab(true);
            ASSERT_EQ(QApplication::focusWidget(), rows);
            pressOnItems(f, Qt::Key_Down);
            EXPECT_EQ(f.selection.selectedItemID(), uuid(menu == 10 ? 100 : 200));
            EXPECT_EQ(QApplication::focusWidget(), rows);
            pressTab(true);
            EXPECT_EQ(QApplication::focusWidget(), add);
        }

        // A short window: the first row's selection scrolled out of view by the add button's focus.
        f.pane->resize(1100, 360);
        f.drain();
        MenuItemListView* rows = f.column()->itemList()->rows();
        QScrollArea* column = f.column()->listColumn();
        const auto rowShown = [&] {
            const QRect frame = rows->rowFrame(0);
            const QRect inColumn(rows->viewport()->mapTo(column->viewport(), frame.topLeft()), frame.size());
            return column->viewport()->rect().contains(inColumn);
        };
        ASSERT_EQ(QApplication::focusWidget(), shownNamed(f.column(), A11y::settings::menuListAdd));
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        f.drain();
        ASSERT_FALSE(rowShown()) << "the window is short enough";
        pressTab(false);
        ASSERT_EQ(QApplication::focusWidget(), rows);
        EXPECT_TRUE(rowShown());
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(rows)->child(0)->state().offscreen);
    }
}

namespace item_list_keyboard_tests {

// `count` presses of `key` on the list: the first fresh, the rest the repeats of the key held down.
void holdOnItems(test::ColumnFixture& f, int key, int count, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (int press = 0; press < count; ++press) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), press > 0);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
        f.drain();
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    f.settle();
}

// The keys on the rows of the shown menu, in an active window.
void keysOnRows(test::ColumnFixture& f) {
    QWidget* window = f.pane->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == window; }, 5000));
    f.column()->itemList()->rows()->setFocus(Qt::TabFocusReason);
    f.drain();
    ASSERT_EQ(QApplication::focusWidget(), f.column()->itemList()->rows());
}

} // namespace item_list_keyboard_tests

// A ring's free slots are rows the keys reach as a pointer does: Down, Up, Home and End walk every
// row. On a free slot nothing is selected (the inspector shows its empty state), its row is the
// current one, focused for readers and ringed; Delete and modified or held keys do nothing there, and
// Return or Space adds an item in that slot as a click does, selected with the keys on its row.
TEST(ItemListKeyboard, TheArrowsWalkARingsFreeSlotsAndReturnThereAddsAnItemInIt) {
    test::ColumnFixture f;
    f.putStandard(); // a (slot 0), b (1), c (4): rows a, b, free 2, free 3, c
    f.open();
    ASSERT_NO_FATAL_FAILURE(keysOnRows(f));
    MenuItemListSection* list = f.column()->itemList();
    MenuItemListView* rows = list->rows();
    const auto onSlot = [&](int64_t slot) {
        const int row = list->rowOfSlot(slot);
        QAccessibleInterface* exposed = rows->accessibleRow(row);
        return row >= 0 && rows->currentRow() == row && rows->keyboardRow() == row && !f.selection.selectedItemID() &&
               exposed->state().focused && !exposed->state().selected &&
               exposed->text(QAccessible::Name) == u"スロット %1 にアクションを追加"_s.arg(slot + 1) &&
               f.column()->inspector().editor() == nullptr && f.column()->inspector().emptyState() != nullptr;
    };
    pressOnItems(f, Qt::Key_Down);
    pressOnItems(f, Qt::Key_Down);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(101));
    const QImage plain = rows->rowImage(list->rowOfSlot(2)).toImage();
    pressOnItems(f, Qt::Key_Down);
    EXPECT_TRUE(onSlot(2));
    EXPECT_NE(rows->rowImage(list->rowOfSlot(2)).toImage(), plain) << "the slot the keys are on is ringed";
    EXPECT_FALSE(rows->accessibleRow(list->rowOf(uuid(101)))->state().focused);
    pressOnItems(f, Qt::Key_Down);
    EXPECT_TRUE(onSlot(3));
    EXPECT_EQ(rows->rowImage(list->rowOfSlot(2)).toImage(), plain);
    pressOnItems(f, Qt::Key_Down);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(102));
    pressOnItems(f, Qt::Key_Up);
    pressOnItems(f, Qt::Key_Up);
    EXPECT_TRUE(onSlot(2));

    const std::vector<std::pair<QString, int64_t>> stored{{u"a"_s, 0}, {u"b"_s, 1}, {u"c"_s, 4}};
    for (const int key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        pressOnItems(f, key);
    }
    pressOnItems(f, Qt::Key_Return, Qt::ShiftModifier);
    pressOnItems(f, Qt::Key_Space, Qt::ControlModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(rows, &repeat);
    f.settle();
    EXPECT_EQ(storedSlots(f, 10), stored) << "nothing deleted or added";
    EXPECT_TRUE(onSlot(2));

    // Return as a click: an item in slot 2, selected, the keys on its row.
    pressOnItems(f, Qt::Key_Return);
    f.settle();
    const std::vector<MenuItem> items = MenuItem::slotOrdered(f.storedMenu(uuid(10)).items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2].order, 2);
    EXPECT_EQ(f.selection.selectedItemID(), items[2].id());
    EXPECT_EQ(rows->currentRow(), 2);
    EXPECT_EQ(list->rowOfSlot(2), -1);
    EXPECT_TRUE(rows->accessibleRow(2)->state().focused);
    EXPECT_NE(f.column()->inspector().editor(), nullptr);

    // Home and End reach the first and last rows; Space adds in the free slot left.
    pressOnItems(f, Qt::Key_End);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(102));
    pressOnItems(f, Qt::Key_Up);
    EXPECT_TRUE(onSlot(3));
    pressOnItems(f, Qt::Key_Space);
    f.settle();
    EXPECT_EQ(f.storedMenu(uuid(10)).items.size(), 5u);
    EXPECT_EQ(rows->listModel().rowCount(), 5) << "no free slot left";
    pressOnItems(f, Qt::Key_Home);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(100));

    // A ring whose first slots are free: the walk starts on the first of them.
    Menu late = test::menu(12, "Late");
    late.items = {test::item(120, "z", 2)};
    f.put({f.appProfile({uuid(12)}, uuid(12))}, {late});
    f.open();
    ASSERT_NO_FATAL_FAILURE(keysOnRows(f));
    list = f.column()->itemList();
    rows = list->rows();
    pressOnItems(f, Qt::Key_Down);
    EXPECT_TRUE(onSlot(0));
    pressOnItems(f, Qt::Key_End);
    EXPECT_EQ(f.selection.selectedItemID(), uuid(120));
    pressOnItems(f, Qt::Key_Home);
    EXPECT_TRUE(onSlot(0));
}

// A held Delete (its key's repeats) deletes the selected item once, on the rows and on the column
// alike; a fresh press deletes the next.
TEST(ItemListKeyboard, AHeldDeleteDeletesOneItem) {
    test::ColumnFixture f;
    Menu ring = test::menu(10, "Ring");
    for (int n = 0; n < 6; ++n) {
        ring.items.push_back(test::item(100 + n, "r", n));
    }
    f.put({f.appProfile({uuid(10)}, uuid(10))}, {ring});
    f.open();
    ASSERT_NO_FATAL_FAILURE(keysOnRows(f));
    f.selectItem(uuid(100));
    holdOnItems(f, Qt::Key_Delete, 6);
    EXPECT_EQ(f.storedMenu(uuid(10)).items.size(), 5u) << "one item for one held key";
    EXPECT_EQ(f.selection.selectedItemID(), uuid(101)) << "the keys on the next";
    holdOnItems(f, Qt::Key_Backspace, 6);
    EXPECT_EQ(f.storedMenu(uuid(10)).items.size(), 4u);
    f.column()->listColumn()->setFocus(Qt::MouseFocusReason);
    f.drain();
    holdOnItems(f, Qt::Key_Delete, 6);
    EXPECT_EQ(f.storedMenu(uuid(10)).items.size(), 3u);
    holdOnItems(f, Qt::Key_Delete, 1);
    EXPECT_EQ(f.storedMenu(uuid(10)).items.size(), 2u) << "a fresh press deletes the next";
}
