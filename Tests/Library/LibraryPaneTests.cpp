/*
 * Drives a shown library pane the way a user does, by mouse, key and drop events on its lists and
 * clicks in its dialogs and sheets. An edit goes from the pane to the controller, which publishes
 * the new library to the list models and writes it to the in-memory store. Tests read the result
 * at both ends, in the rows and in the store's contents and save count. Writes finish later, so a
 * test waits for an expected change with spinUntil and drains events before it reads widgets. The
 * store can be told to fail or hold writes, which exposes the states in between.
 */
#include "Data/Stores/GlobalLibraryController.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "Features/Settings/Library/LibraryListModel.hpp"
#include "Features/Settings/Library/LibraryListView.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Library/LibraryFixtures.hpp"
#include "Library/LibraryPaneHarness.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace {

using Part = LibraryListView::Part;

// Call open first, since these accessors all go through the pane it creates.
struct PaneFixture : LibraryPaneHarness {

    LibraryListView* actions() const { return pane->actionList(); }
    LibraryListModel& actionModel() const { return *pane->actionModel(); }
    // Looks the row up anew on each call, because headers and moved groups shift row numbers. An
    // entry that is not in the list gives -1.
    int actionRow(int n) const { return actionModel().rowOf(libraryID(n)); }
    // Without a name this finds the ungrouped header; the result is -1 when the list has no such
    // header.
    int header(const std::optional<QString>& name) const { return actionModel().headerRow(name); }

    // The actions section as text: headers "[name n]", rows by their names.
    QStringList actionSection() const {
        // A flat list yields bare names, a grouped one yields lines such as "[Work 1]" followed by
        // the names in that group. One comparison therefore checks grouping, order and counts
        // together.
        QStringList out;
        if (pane->actionsEmpty()->isVisibleTo(pane.get())) {
            out << QStringLiteral("empty");
        }
        // Runs with each reading of the section: the list must be hidden when it has no rows and
        // visible otherwise.
        EXPECT_EQ(actions()->isVisibleTo(pane.get()), actionModel().rowCount() > 0);
        for (int row = 0; row < actionModel().rowCount(); ++row) {
            const LibraryListEntry& entry = actionModel().entry(row);
            if (entry.kind == LibraryListEntry::Kind::header) {
                out << QStringLiteral("[%1 %2]").arg(entry.group.value_or(QStringLiteral("未分類"))).arg(entry.count);
            } else {
                out << actionModel().content(row).name;
            }
        }
        return out;
    }
};

// Matches the whole text exactly and returns the first hit, or null if the dialog has no such
// button.
QAbstractButton* buttonTitled(QWidget* root, const QString& title) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// Null if no entry has exactly this text; the ellipsis in a title is one character and must be
// typed as such.
QAction* menuEntryTitled(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

// The event starts out ignored, so a widget must accept it for the key to stop there. Otherwise
// QApplication offers it to the parent widget, as it does with a real key.
void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, quint32 xKeycode, QWidget* target) {
    QKeyEvent event(type, key, modifiers, xKeycode, 0, 0);
    event.ignore();
    QApplication::sendEvent(target, &event);
}

// Sends the press alone, without a release, so what a test sees afterwards is the effect of the
// press.
void pressOnList(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendKey(QEvent::KeyPress, key, modifiers, 0, target);
}

// Positions are in viewport coordinates, the same ones partRect returns. `held` is the state after
// the event: the left button for a press, none for a release or a plain move.
void mouseOnList(LibraryListView* list, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
}

// A press and a release on a painted part of a row.
void clickRowPart(LibraryListView* list, int row, Part part) {
    const QPoint at = list->partRect(row, part).center();
    // A part the row does not have gives an empty rectangle. The assertion leaves only this
    // helper, so the calling test records a failure but goes on.
    ASSERT_FALSE(list->partRect(row, part).isEmpty());
    // Brings the pointer over the part before the press, as a real click would.
    mouseOnList(list, QEvent::MouseMove, at, Qt::NoButton);
    mouseOnList(list, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouseOnList(list, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A drag of `text` entering the list and dropped on a row.
bool dropOnRow(LibraryListView* list, int row, const QString& text) {
    // The drag events only point at this object, so it has to outlive them; sendEvent delivers
    // each one before it returns.
    QMimeData data;
    data.setText(text);
    const QPoint at = list->partRect(row, Part::body).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    // Read between the move and the drop, because the drop clears the highlight. The drop is sent
    // even if the row was not highlighted, so a false result also lets a test check that nothing
    // was written.
    const bool targeted = list->targetedRow() == row;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    EXPECT_EQ(list->targetedRow(), -1) << "the highlight goes with the drop";
    return targeted;
}

QStringList rows(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) {
        out << QString::fromUtf8(item);
    }
    return out;
}

} // namespace

// Takes one pane through its three looks: the empty notice, a flat list and a grouped list.
TEST_F(PaneFixture, EmptyFlatAndGroupedLists) {
    open(GlobalLibrary::empty);
    EXPECT_EQ(pane->triggerSection()->countText(), QStringLiteral("0件"));
    EXPECT_EQ(pane->actionSection()->countText(), QStringLiteral("0件"));
    EXPECT_EQ(actionSection(), QStringList{QStringLiteral("empty")});
    EXPECT_TRUE(pane->triggersEmpty()->isVisibleTo(pane.get()));
    EXPECT_FALSE(pane->banner()->isVisible());
    EXPECT_EQ(pane->objectName(), QStringLiteral("settings.library.root"));

    awaitTask(controller.addAction(textAction(1, QStringLiteral(" \u3000"))));
    awaitTask(controller.addAction(textAction(2)));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"action 1", "action 2"})) << "blank groups: a flat list without headers";

    // One real group is enough to bring in headers, also for the action left over: action 2 moves
    // up under Work and action 1 goes below the ungrouped header. The section still counts two, as
    // headers are not actions.
    awaitTask(controller.setActionGroup(libraryID(2), QStringLiteral("Work")));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"[Work 1]", "action 2", "[未分類 1]", "action 1"}));
    EXPECT_EQ(pane->actionSection()->countText(), QStringLiteral("2件"));
    EXPECT_EQ(actions()->height(), actions()->sizeHint().height()) << "the list is as tall as its rows";
    EXPECT_LE(pane->column()->width(), 720) << "the column keeps to 720 at the leading edge";
    EXPECT_EQ(pane->column()->x(), 0);
}

// A model reset would lose the current row and hover, so this test watches the model's signals as
// well as the state they protect. The 40 rows make the pane tall enough to scroll.
TEST_F(PaneFixture, APublishChangesRowsInPlaceSoSelectionHoverAndScrollSurvive) {
    std::vector<SavedAction> many;
    for (int n = 1; n <= 40; ++n) {
        many.push_back(textAction(n));
    }
    open(GlobalLibrary{{}, many, {}});
    const int row = actionRow(30);
    actions()->setCurrentRow(row);
    mouseOnList(actions(), QEvent::MouseMove, actions()->partRect(row, Part::body).center(), Qt::NoButton);
    ASSERT_EQ(actions()->hoveredRow(), row);
    pane->verticalScrollBar()->setValue(300);
    // Connected after the pane is open, so that filling the list at the start is not counted.
    int inserted = 0;
    int reset = 0;
    std::vector<std::pair<int, int>> removed;
    std::vector<std::pair<int, int>> changed;
    QObject::connect(&actionModel(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&actionModel(), &QAbstractItemModel::modelReset, [&] { ++reset; });
    QObject::connect(&actionModel(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    QObject::connect(&actionModel(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { changed.emplace_back(from.row(), to.row()); });

    // Has the same id as an entry already in the library, so adding it replaces that entry in its
    // place and the number of rows stays at 40.
    SavedAction renamed = textAction(30);
    renamed.setName(QStringLiteral("renamed"));
    awaitTask(controller.addAction(renamed));
    drainEvents();
    EXPECT_EQ(inserted + reset + int(removed.size()), 0);
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{row, row}})) << "only the edited row";
    EXPECT_EQ(actionModel().content(row).name, QStringLiteral("renamed"));
    EXPECT_EQ(actions()->currentRow(), row);
    EXPECT_EQ(actions()->hoveredRow(), row);
    EXPECT_EQ(pane->verticalScrollBar()->value(), 300);

    // A removal and an insertion are row-level too, and the selection stays on its entry. A row read
    // as it leaves (the view measures the rows it gives up) is still its own entry, also the last one,
    // whose place is past the end of the new library.
    QStringList leaving;
    // This signal comes before the rows are gone, at a moment when the controller may already hold
    // the shorter library. The model must still answer for the old row.
    QObject::connect(&actionModel(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         for (int r = first; r <= last; ++r) {
                             leaving << actionModel().content(r).name;
                         }
                     });
    // Action 2 is in row 1, the only row reported as removed. Action 30 moves up from row 29 to
    // 28, and the current row must follow it.
    awaitTask(controller.removeAction(libraryID(2)));
    drainEvents();
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(actions()->currentRow(), actionRow(30));
    // With action 2 gone, action 40 is in row 38. After its removal the library ends at index 37,
    // so reading the leaving row from the new library would run past the end.
    actions()->setCurrentRow(actionRow(40));
    awaitTask(controller.removeAction(libraryID(40)));
    drainEvents();
    EXPECT_EQ(leaving, (QStringList{QStringLiteral("action 2"), QStringLiteral("action 40")}));
    EXPECT_EQ(reset, 0);
}

// The rows read the library where the controller keeps it, through each publish: opening the pane
// copies no saved action, and a snapshot held across an edit keeps what it held.
TEST_F(PaneFixture, TheListsReadTheControllersSnapshotInPlace) {
    // Compares addresses, not values: equal pointers show that the row reads the controller's own
    // object and not a copy.
    open(GlobalLibrary{{}, {textAction(1), textAction(2)}, {}});
    // Keeping this snapshot alive across the edit shows that a publish does not change a library
    // someone still holds.
    const GlobalLibraryController::LibrarySnapshot held = controller.librarySnapshot();
    EXPECT_EQ(actionModel().action(actionRow(2)), &held->savedActions[1]);

    SavedAction renamed = textAction(2);
    renamed.setName(QStringLiteral("renamed"));
    awaitTask(controller.addAction(renamed));
    drainEvents();
    EXPECT_EQ(held->savedActions[1].name(), QStringLiteral("action 2"));
    // After the publish the row must point into the controller's current library; still pointing
    // into the held one would show the old name.
    EXPECT_EQ(actionModel().action(actionRow(2)), &controller.library().savedActions[1]);
    EXPECT_EQ(actionModel().content(actionRow(2)).name, QStringLiteral("renamed"));
}

// Deletes the same action twice, first with a failing store and then with a working one. The error
// on the controller drives the banner, and the next successful write clears both.
TEST_F(PaneFixture, DeleteButtonRemovesAndAFailedWriteShowsTheBannerUntilOneSucceeds) {
    open(GlobalLibrary{{SavedTrigger(libraryID(50), QStringLiteral("T"), TriggerKind::mouse(2, 0x80000), OperationMode::click)},
                       {textAction(1), textAction(2)},
                       {}});
    ASSERT_EQ(pane->triggerModel()->rowCount(), 1);
    EXPECT_EQ(pane->triggerModel()->content(0).typeLabel, QStringLiteral("マウス"));
    EXPECT_EQ(pane->triggerModel()->content(0).value, TriggerKind::mouse(2, 0x80000).displayLabel());
    EXPECT_TRUE(pane->triggerList()->partRect(0, Part::move).isEmpty()) << "a trigger has no groups";

    store->failWrites = true;
    clickRowPart(actions(), actionRow(1), Part::remove);
    // The removal is written after the click returns, so the test waits for the error before it
    // looks at the banner and rows.
    ASSERT_TRUE(spinUntil([&] { return controller.lastWriteError().has_value(); }));
    drainEvents();
    EXPECT_TRUE(pane->banner()->isVisible());
    EXPECT_EQ(pane->banner()->message(), QStringLiteral("保存に失敗しました（アクション削除）"));
    EXPECT_GE(actionRow(1), 0) << "the row is back: nothing was deleted";

    // The row is looked up again for the second click, as it was put back when the first write
    // failed.
    store->failWrites = false;
    clickRowPart(actions(), actionRow(1), Part::remove);
    ASSERT_TRUE(spinUntil([&] { return !controller.lastWriteError().has_value(); }));
    drainEvents();
    EXPECT_FALSE(pane->banner()->isVisible());
    EXPECT_EQ(actionRow(1), -1);
    EXPECT_EQ(store->stored.savedActions.size(), 1u);

    clickRowPart(pane->triggerList(), 0, Part::remove);
    // Waits on the store and not on the row, since the list can change before the write is done.
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedTriggers.empty(); }));
    drainEvents();
    EXPECT_TRUE(pane->triggersEmpty()->isVisibleTo(pane.get()));
}

// A part acts only when press and release both fall on it. Sliding from remove to edit must
// neither delete the action nor open its sheet, so a user can still back out of a press.
TEST_F(PaneFixture, APressOnOnePartAndAReleaseOnAnotherDoesNothing) {
    open(GlobalLibrary{{}, {textAction(1)}, {}});
    const QPoint remove = actions()->partRect(0, Part::remove).center();
    const QPoint edit = actions()->partRect(0, Part::edit).center();
    mouseOnList(actions(), QEvent::MouseButtonPress, remove, Qt::LeftButton);
    mouseOnList(actions(), QEvent::MouseButtonRelease, edit, Qt::NoButton);
    // There is no change to wait for here, so queued events are given time to run before the test
    // checks that nothing came of them.
    drainEvents(6);
    EXPECT_EQ(store->saves, 0);
    EXPECT_FALSE(pane->sheet());
}

// The save count is the measure throughout: it rises by one for each drop that changes something
// and stays put for the others.
TEST_F(PaneFixture, HeadersTakeActionAndGroupDropsAndIgnoreOtherText) {
    open(GlobalLibrary{{}, actionsIn({"A", "B", "C", nullptr}), names({"A", "B", "C"})});
    ASSERT_GE(header(QStringLiteral("C")), 0);
    ASSERT_GE(header(std::nullopt), 0);
    EXPECT_TRUE(actions()->partRect(header(std::nullopt), Part::dissolve).isEmpty()) << "the ungrouped stays";

    EXPECT_TRUE(dropOnRow(actions(), header(QStringLiteral("C")), QStringLiteral("from another application")))
        << "any text highlights";
    drainEvents();
    EXPECT_EQ(store->saves, 0) << "text that does not parse is ignored";
    // The payload is valid this time, so it is the target that refuses it: only headers are
    // highlighted and accept drops.
    EXPECT_FALSE(dropOnRow(actions(), actionRow(1), LibraryDnD::actionPayload(libraryID(4)))) << "rows take no drop";
    drainEvents();
    EXPECT_EQ(store->saves, 0);

    // Action 4 was the one ungrouped action, so the ungrouped header disappears as the count of C
    // goes to 2.
    dropOnRow(actions(), header(QStringLiteral("C")), LibraryDnD::actionPayload(libraryID(4)));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 1; }));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"[A 1]", "action 1", "[B 1]", "action 2", "[C 2]", "action 3", "action 4"}));

    // A is taken out of A, B, C and put before C, which gives B, A, C.
    dropOnRow(actions(), header(QStringLiteral("C")), LibraryDnD::groupPayload(QStringLiteral("A")));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 2; }));
    EXPECT_EQ(store->stored.actionGroupOrder, names({"B", "A", "C"}));

    // The list has to show the new order before the next header is looked up, or the drop would be
    // aimed at an old row.
    drainEvents();
    dropOnRow(actions(), header(QStringLiteral("A")), LibraryDnD::actionPayload(libraryID(3)));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 3; }));
    drainEvents();
    ASSERT_EQ(header(std::nullopt), -1) << "no ungrouped action is left";
    // Three drops that parse or look valid but have nothing to change: C on itself, a group
    // payload without a name, and an id that the library does not contain.
    dropOnRow(actions(), header(QStringLiteral("C")), LibraryDnD::groupPayload(QStringLiteral("C")));
    dropOnRow(actions(), header(QStringLiteral("C")), QStringLiteral("tngroup:"));
    dropOnRow(actions(), header(QStringLiteral("C")), LibraryDnD::actionPayload(libraryID(999)));
    drainEvents(6);
    EXPECT_EQ(store->saves, 3) << "a group on itself, an empty group name and a deleted action write nothing";
}

// The ungrouped header stands for having no group, so it cannot be renamed, dissolved or reordered
// against, but an action dropped on it loses its group.
TEST_F(PaneFixture, UngroupedHeaderTakesActionsButNotGroups) {
    open(GlobalLibrary{{}, actionsIn({"A", nullptr}), {}});
    const int ungrouped = header(std::nullopt);
    ASSERT_GE(ungrouped, 0);
    // Asked of the pane directly, then by key with the header selected, so both ways in are
    // covered.
    pane->requestRename(std::nullopt);
    pane->requestDissolve(std::nullopt);
    actions()->setCurrentRow(ungrouped);
    pressOnList(actions(), Qt::Key_Return);
    pressOnList(actions(), Qt::Key_Delete);
    pressOnList(actions(), Qt::Key_Menu);
    EXPECT_FALSE(pane->groupDialog());
    EXPECT_FALSE(pane->dissolveDialog());
    EXPECT_FALSE(pane->rowMenu()) << "the ungrouped header has no actions";
    EXPECT_FALSE(pane->sheet());
    dropOnRow(actions(), ungrouped, LibraryDnD::groupPayload(QStringLiteral("A")));
    drainEvents(6);
    EXPECT_EQ(store->saves, 0);
    // Action 1 was in A. The drop must store no group at all, not an empty name.
    dropOnRow(actions(), ungrouped, LibraryDnD::actionPayload(libraryID(1)));
    ASSERT_TRUE(spinUntil([&] { return store->saves == 1; }));
    EXPECT_EQ(store->stored.savedActions[0].group(), std::nullopt);
}

// Creating a group from the move menu closes the dialog first and writes afterwards, so a slow
// store never keeps the dialog open.
TEST_F(PaneFixture, NewGroupDialogClosesBeforeItsWriteAndTrimsTheName) {
    open(GlobalLibrary{{}, actionsIn({"A", nullptr}), {}});
    clickRowPart(actions(), actionRow(2), Part::move);
    ASSERT_TRUE(pane->rowMenu());
    QStringList symbols;
    for (QAction* entry : pane->rowMenu()->actions()) {
        // The divider has no icon and is left out. Action 2 is ungrouped, so the checkmark is on
        // the second entry and group A keeps its folder.
        if (!entry->isSeparator()) {
            EXPECT_FALSE(entry->icon().isNull()) << qPrintable(entry->text());
            symbols << entry->iconText();
        }
    }
    EXPECT_EQ(symbols, rows({"folder", "checkmark", "plus"})) << "the groups, the current one checked, then new";
    menuEntryTitled(pane->rowMenu(), QStringLiteral("新しいグループ…"))->trigger();
    ASSERT_TRUE(pane->groupDialog());
    EXPECT_TRUE(pane->groupDialog()->isVisible());
    EXPECT_EQ(pane->groupDialog()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(pane->groupDialogField()->text().isEmpty());
    // An ideographic space and a plain space in front and one behind must all be gone from the
    // stored name.
    pane->groupDialogField()->setText(QStringLiteral("\u3000 新しい "));
    // Held writes keep the store from finishing, so the closed dialog seen next cannot be a result
    // of the finished write.
    store->holdWrites = true;
    buttonTitled(pane->groupDialog(), QStringLiteral("作成"))->click();
    EXPECT_FALSE(pane->groupDialog() && pane->groupDialog()->isVisible()) << "closed at once";
    ASSERT_TRUE(spinUntil([&] { return store->heldWrites() == 1; }));
    store->release(0);
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions[1].group() == QStringLiteral("新しい"); }));

    drainEvents();
    // Opens the menu again on the same action, which is now in the new group, to try a name made
    // of spaces only.
    clickRowPart(actions(), actionRow(2), Part::move);
    ASSERT_TRUE(pane->rowMenu());
    menuEntryTitled(pane->rowMenu(), QStringLiteral("新しいグループ…"))->trigger();
    pane->groupDialogField()->setText(QStringLiteral("   "));
    buttonTitled(pane->groupDialog(), QStringLiteral("作成"))->click();
    drainEvents(6);
    EXPECT_EQ(store->saves, 1) << "a blank name writes nothing";
}

// Renaming starts from a click on the header's title, dissolving from its own part or a request to
// the pane. Both act only after their dialog is confirmed.
TEST_F(PaneFixture, RenameAndDissolveGoThroughTheirDialogs) {
    open(GlobalLibrary{{}, actionsIn({"Work", "Home", "Work"}), {}});
    clickRowPart(actions(), header(QStringLiteral("Work")), Part::title);
    ASSERT_TRUE(pane->groupDialog());
    EXPECT_EQ(pane->groupDialogField()->text(), QStringLiteral("Work"));
    // Trimming turns this back into the current name, so confirming it is no change.
    pane->groupDialogField()->setText(QStringLiteral(" Work "));
    buttonTitled(pane->groupDialog(), QStringLiteral("変更"))->click();
    drainEvents(6);
    EXPECT_EQ(store->saves, 0) << "the same name writes nothing";

    pane->requestRename(QStringLiteral("Work"));
    // Home already exists with action 2. Renaming Work to it brings actions 1 and 3 along, and the
    // merged group lists them in library order.
    pane->groupDialogField()->setText(QStringLiteral("Home"));
    buttonTitled(pane->groupDialog(), QStringLiteral("変更"))->click();
    ASSERT_TRUE(spinUntil([&] { return store->saves == 1; }));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"[Home 3]", "action 1", "action 2", "action 3"})) << "two groups became one";

    clickRowPart(actions(), header(QStringLiteral("Home")), Part::dissolve);
    QMessageBox* box = pane->dissolveDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("「Home」を解散しますか？"));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // The role marks the button as destructive to the platform's dialog layout, apart from the
    // cancel button.
    QAbstractButton* dissolve = buttonTitled(box, QStringLiteral("解散する"));
    ASSERT_TRUE(dissolve);
    EXPECT_EQ(box->buttonRole(dissolve), QMessageBox::DestructiveRole);
    buttonTitled(box, QStringLiteral("キャンセル"))->click();
    drainEvents(6);
    EXPECT_EQ(store->saves, 1) << "cancelling writes nothing";

    // Dissolving keeps the actions and only takes their group away. Home was the last group, so
    // the list is flat again.
    pane->requestDissolve(QStringLiteral("Home"));
    buttonTitled(pane->dissolveDialog(), QStringLiteral("解散する"))->click();
    ASSERT_TRUE(spinUntil([&] { return store->saves == 2; }));
    drainEvents();
    EXPECT_EQ(actionSection(), rows({"action 1", "action 2", "action 3"}));
}

// The pane holds one sheet at a time, identified by its key: "new" for an added entry, or the id
// of the one being edited.
TEST_F(PaneFixture, SheetsAreKeyedAndSaveClosesThemBeforeTheWrite) {
    open(GlobalLibrary{{}, {textAction(1, QStringLiteral("G"))}, {}});
    pane->actionSection()->addRow()->click();
    ASSERT_TRUE(pane->sheet());
    EXPECT_EQ(pane->sheetKey(), QStringLiteral("new"));
    EXPECT_EQ(pane->sheet()->windowModality(), Qt::WindowModal);
    // A QPointer turns null when its object is destroyed, so it can tell a replaced sheet from one
    // that was reused for the next entry.
    QPointer<EditorScaffold> first = pane->sheet();

    clickRowPart(actions(), actionRow(1), Part::edit);
    EXPECT_EQ(pane->sheetKey(), QStringLiteral("00000000-0000-0000-0000-000000000001"));
    drainEvents();
    EXPECT_FALSE(first) << "a new key replaces the sheet";

    auto* editor = qobject_cast<SavedActionEditor*>(pane->sheet());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("アクションを編集"));
    editor->nameField()->setText(QStringLiteral("  changed "));
    // With the write held, the next checks see the order of events: the sheet closes, the row
    // shows the trimmed name, and only the release lets the store have it.
    store->holdWrites = true;
    editor->saveButton()->click();
    drainEvents();
    EXPECT_FALSE(pane->sheet()) << "closed before the write";
    ASSERT_TRUE(spinUntil([&] { return store->heldWrites() == 1; }));
    EXPECT_EQ(actionModel().content(actionRow(1)).name, QStringLiteral("changed")) << "published at once";
    store->release(0);
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions[0].name() == QStringLiteral("changed"); }));
    EXPECT_EQ(store->stored.savedActions.size(), 1u) << "an edited entry keeps its id";

    // Saving a new trigger into a store that fails: the sheet stays closed and the banner shows it.
    store->holdWrites = false;
    store->failWrites = true;
    pane->triggerSection()->addRow()->click();
    auto* trigger = qobject_cast<SavedTriggerEditor*>(pane->sheet());
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->title(), QStringLiteral("開き方を保存"));
    // Saving is not possible on an untouched sheet; it is once the name is filled in and a trigger
    // is recorded.
    EXPECT_FALSE(trigger->saveButton()->isEnabled());
    trigger->nameField()->setText(QStringLiteral("開く"));
    trigger->setRecorded(TriggerKind::mouse(2, 0));
    ASSERT_TRUE(trigger->saveButton()->isEnabled());
    trigger->saveButton()->click();
    // The message names the operation that failed, here saving a trigger, unlike the deletion
    // message in the banner test above.
    ASSERT_TRUE(spinUntil([&] { return controller.lastWriteError() == QStringLiteral("保存に失敗しました（トリガー保存）"); }));
    drainEvents();
    EXPECT_FALSE(pane->sheet());
    // The failed write takes the new trigger out of the controller's library again, so the list
    // does not show an entry that was never stored.
    EXPECT_TRUE(controller.library().savedTriggers.empty());
}

// The title for a new action differs from the one for editing, which shows that the add button
// opened an empty sheet. Cancelling must close it without reaching the store.
TEST_F(PaneFixture, CancellingASheetWritesNothing) {
    open(GlobalLibrary::empty);
    pane->actionSection()->addRow()->click();
    auto* editor = qobject_cast<SavedActionEditor*>(pane->sheet());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("アクションを保存"));
    editor->cancelButton()->click();
    drainEvents();
    EXPECT_FALSE(pane->sheet());
    EXPECT_EQ(store->saves, 0);
}

