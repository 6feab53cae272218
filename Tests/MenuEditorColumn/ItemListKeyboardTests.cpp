#include "ColumnFixture.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"

#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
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
