#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"
#include "Features/Settings/ProfileEditor/MenuListModel.hpp"
#include "Features/Settings/ProfileEditor/MenuListView.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "ProfileEditor/ProfileEditorFixture.hpp"
#include "Support/ShownAnnouncement.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>
#include <QSignalBlocker>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::menu;
using test::uuid;

namespace menu_list_keyboard_tests {

std::vector<MenuListModel::Row> listRows(const std::vector<int>& ids, int selected = -1) {
    std::vector<MenuListModel::Row> rows;
    for (const int id : ids) {
        rows.push_back({menu(id, "M"), MenuRow::State{false, id == selected, true}});
    }
    return rows;
}

// The profile editor pane over three menus (10 the default), its list focused.
struct KeyboardPane : test::ProfileFixture {
    FakeKeyboardCapture keyboard;
    KeyRecordingHub hub{&keyboard, nullptr};
    std::unique_ptr<ProfileEditorPane> pane;

    KeyboardPane() {
        put({appProfile({uuid(10), uuid(11), uuid(12)}, uuid(10))}, {menu(10, "Main"), menu(11, "Two"), menu(12, "Three")});
        pane = std::make_unique<ProfileEditorPane>(
            ProfileEditorPane::Services{controller, clock, &hub, nullptr, {}}, u"org.example.app"_s,
            selection);
        pane->resize(720, 520);
        pane->show();
        test::drainEvents();
        list().setFocus();
    }
    MenuListView& list() { return pane->column().listView(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&list(), &event);
        test::drainEvents();
    }
};

} // namespace menu_list_keyboard_tests

using namespace menu_list_keyboard_tests;

TEST(MenuListModel, ReportsOnlyWhatChanged) {
    struct Case {
        const char* what;
        std::vector<int> before;
        std::vector<int> after;
        int selectedAfter;
        std::vector<int> changed; // rows repainted
        int inserted;             // row inserted, or -1
        int removed;              // row removed, or -1
        bool reset;
    };
    const Case cases[] = {
        {"the same rows", {1, 2, 3}, {1, 2, 3}, -1, {}, -1, -1, false},
        {"a selection moves", {1, 2, 3}, {1, 2, 3}, 3, {2}, -1, -1, false},
        {"one added in the middle", {1, 2, 3}, {1, 4, 2, 3}, -1, {}, 1, -1, false},
        {"one added at the end", {1, 2}, {1, 2, 3}, -1, {}, 2, -1, false},
        {"one removed", {1, 2, 3}, {1, 3}, -1, {}, -1, 1, false},
        {"the last removed", {1, 2, 3}, {1, 2}, -1, {}, -1, 2, false},
        {"reordered", {1, 2, 3}, {2, 1, 3}, -1, {}, -1, -1, true},
        {"one replaced", {1, 2, 3}, {1, 4, 3}, -1, {}, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuListModel model;
        model.setRows(listRows(c.before));
        std::vector<int> changedRows;
        int inserted = -1;
        int removed = -1;
        bool reset = false;
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& from) { changedRows.push_back(from.row()); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first) { inserted = first; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first) { removed = first; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { reset = true; });
        model.setRows(listRows(c.after, c.selectedAfter));
        EXPECT_EQ(changedRows, c.changed);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(reset, c.reset);
        ASSERT_EQ(model.rowCount(), int(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(model.data(model.index(int(i)), MenuListModel::MenuIDRole).toUuid(), uuid(c.after[i]));
        }
    }
}

TEST(MenuListKeyboard, ArrowsHomeAndEndSelectAndTheSelectedRowIsExposedAsSelected) {
    KeyboardPane f;
    EXPECT_TRUE(f.list().hasFocus());
    EXPECT_EQ(f.list().focusPolicy(), Qt::StrongFocus);
    f.press(Qt::Key_Down);
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(11));
    f.press(Qt::Key_End);
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(12));
    f.press(Qt::Key_Up);
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(11));
    EXPECT_TRUE(f.pane->column().row(uuid(11))->state.isSelected);
    f.press(Qt::Key_Home);
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(10));

    // Return and Space select the current row too (after the selection went elsewhere).
    f.selection.setSelectedMenuID(uuid(12));
    f.list().setCurrentIndex(f.list().model()->index(1, 0));
    {
        // Moved back without the list hearing of it, so that its current row is not the selected one.
        const QSignalBlocker unheard(f.selection);
        f.selection.setSelectedMenuID(uuid(12));
    }
    f.press(Qt::Key_Return);
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(11));

    // What a screen reader reads: a list whose selected item is the selected menu, named by it.
    QAccessibleInterface* listItem = QAccessible::queryAccessibleInterface(&f.list());
    ASSERT_NE(listItem, nullptr);
    EXPECT_EQ(listItem->role(), QAccessible::List);
    std::vector<QString> selectedNames;
    for (int i = 0; i < listItem->childCount(); ++i) {
        QAccessibleInterface* child = listItem->child(i);
        if (child && child->state().selected) {
            selectedNames.push_back(child->text(QAccessible::Name));
        }
    }
    EXPECT_EQ(selectedNames, std::vector<QString>{u"Two"_s});
}

// Delete and the row's actions delete as its delete control does; the keys go to the next menu (the
// one before it for the last), shown as the arrows show one, and a reader is told once it is stored.
TEST(MenuListKeyboard, DeleteAndTheRowActionsDeleteAsTheDeleteControlDoes) {
    KeyboardPane f;
    // The default menu stays, from the keyboard too, and says why: seen by its badge, and heard.
    f.press(Qt::Key_Delete);
    f.settle();
    EXPECT_EQ(f.stored().menuIDs, (std::vector<QUuid>{uuid(10), uuid(11), uuid(12)}));
    EXPECT_TRUE(test::announcedSoon(&f.list(), u"既定のメニューは削除できません"_s));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), u"既定のメニューは削除できません"_s);
    QToolTip::hideText();

    f.press(Qt::Key_Down);
    f.press(Qt::Key_Delete);
    f.settle();
    EXPECT_EQ(f.stored().menuIDs, (std::vector<QUuid>{uuid(10), uuid(12)}));
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(12)) << "the next menu";
    EXPECT_EQ(f.list().currentIndex().row(), 1);
    EXPECT_TRUE(test::announcedSoon(&f.list(), u"「Two」を削除しました"_s));

    // Shift+F10 on the default: its actions, delete disabled; on the other: delete enabled and done.
    const auto actions = [&] { return f.list().findChild<QMenu*>(u"settings.menuColumn.actions"_s); };
    const auto action = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    };
    f.list().setCurrentIndex(f.list().model()->index(0, 0));
    f.press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(actions(), nullptr);
    ASSERT_NE(action(actions(), u"削除"_s), nullptr);
    EXPECT_FALSE(action(actions(), u"削除"_s)->isEnabled());
    actions()->close();
    delete actions();

    f.press(Qt::Key_End);
    f.press(Qt::Key_Menu);
    ASSERT_NE(actions(), nullptr);
    QAction* remove = action(actions(), u"削除"_s);
    ASSERT_TRUE(remove && remove->isEnabled());
    remove->trigger();
    f.settle();
    EXPECT_EQ(f.stored().menuIDs, std::vector<QUuid>{uuid(10)});
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(10)) << "the last one's: the one before it";
    EXPECT_EQ(f.list().currentIndex().row(), 0);
    EXPECT_TRUE(test::announcedSoon(&f.list(), u"「Three」を削除しました"_s));
}

// The lists' press rule: Delete held on a menu deletes that one only; with a modifier Delete deletes
// nothing and Return selects nothing.
TEST(MenuListKeyboard, AHeldDeleteDeletesOneMenuAndAModifiedKeyNothing) {
    KeyboardPane f;
    f.press(Qt::Key_Down);
    ASSERT_EQ(f.selection.selectedMenuID(), uuid(11));
    f.press(Qt::Key_Delete, Qt::ShiftModifier);
    f.press(Qt::Key_Backspace, Qt::ControlModifier);
    {
        // Moved on without the list hearing of it: Return on its current row would select that again.
        const QSignalBlocker unheard(f.selection);
        f.selection.setSelectedMenuID(uuid(12));
    }
    f.press(Qt::Key_Return, Qt::ShiftModifier);
    f.press(Qt::Key_Space, Qt::ControlModifier);
    f.settle();
    EXPECT_EQ(f.stored().menuIDs, (std::vector<QUuid>{uuid(10), uuid(11), uuid(12)}));
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(12));
    ASSERT_EQ(f.list().currentIndex().row(), 1);
    f.press(Qt::Key_Delete);
    for (int i = 0; i < 4; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&f.list(), &repeat);
        test::drainEvents();
    }
    f.settle();
    EXPECT_EQ(f.stored().menuIDs, (std::vector<QUuid>{uuid(10), uuid(12)})) << "one deleted, the next kept";
}

TEST(MenuListKeyboard, AShownMenuRemovedElsewhereLeavesTheSelectionToThePane) {
    KeyboardPane f;
    f.press(Qt::Key_Down);
    ASSERT_EQ(f.selection.selectedMenuID(), uuid(11));
    // Gone through the controller (another window, an undo): its row goes while it is the current one.
    test::awaitTask(f.controller.removeMenu(uuid(11)));
    f.settle();
    test::drainEvents();
    EXPECT_NE(f.selection.selectedMenuID(), uuid(12)) << "the row that slid into its place is not chosen by itself";
    EXPECT_TRUE(f.pane->column().row(uuid(10))->state.isSelected) << "the default shows";
    EXPECT_EQ(f.list().currentIndex().row(), 0);
}

// A reader takes a list's current row for the focused element: only the list that has the keys has
// one. Its selected row stays selected without the keys, and is where the keys start again.
TEST(MenuListKeyboard, OnlyTheListWithTheKeysHasAFocusedRow) {
    KeyboardPane f;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&f.list());
    ASSERT_NE(list, nullptr);
    const auto rows = [&](bool focused) {
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* child = list->child(i);
            if (child && (focused ? child->state().focused : child->state().selected)) {
                names << child->text(QAccessible::Name);
            }
        }
        return names;
    };
    ASSERT_TRUE(f.list().hasFocus());
    EXPECT_EQ(rows(true), QStringList{u"Main"_s});

    auto* elsewhere = f.pane->findChild<QLineEdit*>();
    ASSERT_NE(elsewhere, nullptr);
    elsewhere->setFocus(Qt::TabFocusReason);
    test::drainEvents();
    ASSERT_FALSE(f.list().hasFocus());
    EXPECT_EQ(rows(true), QStringList()) << "no focused row in a list without the keys";
    EXPECT_EQ(rows(false), QStringList{u"Main"_s});

    f.list().setFocus(Qt::BacktabFocusReason);
    test::drainEvents();
    EXPECT_EQ(rows(true), QStringList{u"Main"_s});
    f.press(Qt::Key_Down);
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(11)) << "the keys go on from the selected row";
}
