#include "Features/Settings/Library/LibraryListModel.hpp"
#include "Features/Settings/Library/LibraryListView.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Library/LibraryFixtures.hpp"
#include "Library/LibraryPaneHarness.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace library_reader {

using LibraryListReader = LibraryPaneHarness;

// A reader's action on a row, through the list's accessible interface as AT-SPI calls it.
void readerActsOnLibraryRow(LibraryListView* list, int row) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    const QString name = list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* child = table->child(i);
        if (child && child->role() == QAccessible::ListItem && child->text(QAccessible::Name) == name) {
            QAccessibleActionInterface* actions = child->actionInterface();
            ASSERT_TRUE(actions && !actions->actionNames().isEmpty());
            actions->doAction(actions->actionNames().first());
            drainEvents();
            return;
        }
    }
    ADD_FAILURE() << "no accessible row named " << qPrintable(name);
}

} // namespace library_reader

using namespace library_reader;

// A reader's action on an entry or a header selects it as a click does: it is the row Return, Delete
// and the row menu then act on, and acting on the selected row again keeps it selected.
TEST_F(LibraryListReader, TheReadersActionOnARowSelectsItAsAClickDoes) {
    open(GlobalLibrary{{}, actionsIn({"A", "A", "B", nullptr}), names({"A", "B"})});
    LibraryListView* list = pane->actionList();
    const LibraryListModel& model = *pane->actionModel();
    list->setCurrentRow(model.rowOf(libraryID(1)));

    for (const int row : {model.rowOf(libraryID(3)), model.headerRow(QStringLiteral("B")), model.rowOf(libraryID(3))}) {
        readerActsOnLibraryRow(list, row);
        EXPECT_EQ(list->currentRow(), row);
        EXPECT_TRUE(list->selectionModel()->isSelected(model.index(row, 0))) << row;
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    }
    readerActsOnLibraryRow(list, model.rowOf(libraryID(3)));
    EXPECT_EQ(list->currentRow(), model.rowOf(libraryID(3)));
    EXPECT_TRUE(list->selectionModel()->isSelected(model.index(model.rowOf(libraryID(3)), 0)))
        << "the reader's action on the selected row leaves it selected";
    EXPECT_EQ(pane->sheet(), nullptr);
}
