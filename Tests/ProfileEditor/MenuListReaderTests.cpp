/*
 * Checks that a screen reader's action on a menu list row comes out of the view as a select
 * request for that row's menu. A two-row MenuListModel feeds a bare MenuListView, with no pane or
 * controller to answer, so the recorded ids are the only trace a request leaves.
 */
#include "Features/Settings/ProfileEditor/MenuListModel.hpp"
#include "Features/Settings/ProfileEditor/MenuListView.hpp"
#include "ProfileEditor/ProfileEditorFixture.hpp"

#include <QAccessible>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tessarune;
using test::menu;
using test::uuid;

// A screen reader's action on a menu row asks for that menu as a click does; on the row already
// selected it asks for nothing and the row stays selected.
TEST(MenuListReader, TheReadersActionOnARowSelectsItsMenu) {
    MenuListModel model;
    std::vector<MenuListModel::Row> rows;
    for (const int id : {1, 2}) {
        rows.push_back({menu(id, id == 1 ? "One" : "Two"), MenuRow::State{false, id == 1, true}});
    }
    model.setRows(rows);
    MenuListView view(model);
    view.resize(300, 300);
    view.show();
    // Runs before the recorder is connected, so requests counts only what the reader's actions
    // cause.
    view.syncSelection();
    std::vector<QUuid> requests;
    QObject::connect(&view, &MenuListView::selectRequested, [&](const QUuid& id) { requests.push_back(id); });

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    // Finds a row by role and name instead of child index, which is why the two menus need
    // different names.
    const auto rowItem = [&](int row) -> QAccessibleInterface* {
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* child = list->child(i);
            if (child && child->role() == QAccessible::ListItem && model.index(row).data().toString() ==
                                                                         child->text(QAccessible::Name)) {
                return child;
            }
        }
        return nullptr;
    };
    QAccessibleInterface* second = rowItem(1);
    ASSERT_TRUE(second && second->actionInterface());
    ASSERT_FALSE(second->actionInterface()->actionNames().isEmpty());
    second->actionInterface()->doAction(second->actionInterface()->actionNames().first());
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, std::vector<QUuid>{uuid(2)});

    // The request for menu 2 was only recorded and the rows were not set again, so the model still
    // marks menu 1 as selected.
    requests.clear();
    QAccessibleInterface* first = rowItem(0);
    ASSERT_TRUE(first && first->actionInterface());
    first->actionInterface()->doAction(first->actionInterface()->actionNames().first());
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(view.selectionModel()->isSelected(model.index(0)));
}
