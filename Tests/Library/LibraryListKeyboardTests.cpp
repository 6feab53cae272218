/*
 * Drives the library pane's action list by keyboard and checks what follows in the pane, its model
 * and the store. Each test opens a pane on a given library and sends key events to the list, which
 * lead to a moved selection, a sheet, a menu, a dialog or a stored change. Stored changes may
 * arrive later, so tests spin the event loop until the store shows them before looking rows up
 * again. Further tests cover what accessibility reads, how many widgets the pane holds and how
 * imported icons are drawn.
 */
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "Features/Settings/Library/LibraryListModel.hpp"
#include "Features/Settings/Library/LibraryListView.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "Features/Settings/Library/LibraryRows.hpp"
#include "Library/LibraryFixtures.hpp"
#include "Library/LibraryPaneHarness.hpp"
#include "Support/FakeIconFileChooser.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/ShownAnnouncement.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace library_keys {

// The list and model are fetched from the pane on every call, not kept, because a test may replace
// the pane by opening another library.
struct LibraryKeys : LibraryPaneHarness {
    LibraryListView* list() const { return pane->actionList(); }
    const LibraryListModel& model() const { return *pane->actionModel(); }
    // Delivers one press, not marked as a repeat, straight to the list before returning. The list
    // needs no keyboard focus for this, so only the tests about focus wait for it.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(list(), &event);
    }
    // The selected row as the pane lists it: "[group]" for a header, else the action's name.
    QString selected() const {
        const int row = list()->currentRow();
        if (row < 0) {
            return QStringLiteral("none");
        }
        const LibraryListEntry& entry = model().entry(row);
        // The brackets tell a header from an action of the same name. The header of the ungrouped
        // actions has no group value and is written 未分類.
        return entry.kind == LibraryListEntry::Kind::header ? u'[' + entry.group.value_or(QStringLiteral("未分類")) + u']'
                                                            : model().action(row)->name();
    }
    // Matches the visible text exactly and looks at this menu's own entries only, so an entry of a
    // submenu has to be sought in that submenu.
    QAction* entry(QMenu* menu, const QString& title) const {
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        ADD_FAILURE() << "no entry " << qPrintable(title);
        return nullptr;
    }
};

// Lists as seven rows: [A], action 1, action 2, [B], action 3, [未分類], action 4. The ungrouped
// action comes last, under a header of its own.
GlobalLibrary twoGroups() {
    return GlobalLibrary{{}, actionsIn({"A", "A", "B", nullptr}), names({"A", "B"})};
}

} // namespace library_keys

using namespace library_keys;

TEST_F(LibraryKeys, ArrowsHomeAndEndMoveTheSelectionThatTheFocusStartsOnTheFirstRow) {
    open(twoGroups());
    EXPECT_EQ(list()->focusPolicy(), Qt::StrongFocus);
    // Focus needs an active window, and activation may take some turns of the event loop, hence
    // the wait below.
    pane->activateWindow();
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return list()->hasFocus(); }));
    EXPECT_EQ(selected(), QStringLiteral("[A]"));
    // Headers are stops like any other row. End goes to action 4 in row 6, Up from there to the
    // ungrouped header, and the last Up stays on [A], as the selection doesn't wrap round.
    const std::vector<std::pair<int, const char*>> steps{
        {Qt::Key_Down, "action 1"}, {Qt::Key_Down, "action 2"}, {Qt::Key_Down, "[B]"},  {Qt::Key_End, "action 4"},
        {Qt::Key_Up, "[未分類]"},   {Qt::Key_Home, "[A]"},     {Qt::Key_Up, "[A]"},
    };
    for (const auto& [pressed, expected] : steps) {
        key(pressed);
        EXPECT_EQ(selected(), QString::fromUtf8(expected)) << "after key " << std::hex << pressed;
    }
}

TEST_F(LibraryKeys, ReturnSpaceAndDeleteActOnTheSelectedRowAsItsButtonsDo) {
    open(twoGroups());
    // Rows are looked up by id because headers take up rows too: action 2 is in row 2 here, but
    // only thanks to the header above it.
    list()->setCurrentRow(model().rowOf(libraryID(2)));
    key(Qt::Key_Return);
    ASSERT_TRUE(pane->sheet());
    EXPECT_EQ(pane->sheetKey(), QStringLiteral("00000000-0000-0000-0000-000000000002"));
    pane->sheet()->reject();
    drainEvents();
    list()->setCurrentRow(model().headerRow(QStringLiteral("B")));
    key(Qt::Key_Space);
    ASSERT_TRUE(pane->groupDialog()) << "Space on a header renames its group";
    EXPECT_EQ(pane->groupDialogField()->text(), QStringLiteral("B"));
    pane->groupDialog()->reject();
    key(Qt::Key_Delete);
    ASSERT_TRUE(pane->dissolveDialog()) << "Delete on a header asks as its dissolve button does";
    pane->dissolveDialog()->reject();
    drainEvents();
    // The sheet and both dialogs were opened and rejected, and none of that may write to the
    // store.
    EXPECT_EQ(store->saves, 0);

    list()->setCurrentRow(model().rowOf(libraryID(2)));
    key(Qt::Key_Delete);
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions.size() == 3; })) << "an entry goes at once";
    // A row of -1 means that the model no longer lists the entry.
    EXPECT_EQ(model().rowOf(libraryID(2)), -1);
}

// The lists' press rule: Delete held on an entry deletes that one only, and Return, Space or Delete
// with a modifier does nothing (no sheet, no dialog, nothing deleted), nor does an arrow move.
TEST_F(LibraryKeys, AHeldDeleteDeletesOneEntryAndAModifiedKeyNothing) {
    open(GlobalLibrary{{}, actionsIn({nullptr, nullptr, nullptr}), {}});
    list()->setCurrentRow(model().rowOf(libraryID(1)));
    for (const auto& [pressed, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Return, Qt::ShiftModifier}, {Qt::Key_Space, Qt::ShiftModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
             {Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_Down, Qt::ControlModifier}}) {
        key(pressed, modifiers);
    }
    // Lets anything the presses might have queued run first, so the checks below don't pass just
    // because they look too early.
    drainEvents();
    EXPECT_FALSE(pane->sheet());
    EXPECT_EQ(store->saves, 0);
    EXPECT_EQ(selected(), QStringLiteral("action 1"));
    key(Qt::Key_Delete);
    for (int i = 0; i < 4; ++i) {
        // The last argument marks the press as an auto-repeat, which is what a held key sends
        // after its first press.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(list(), &repeat);
        drainEvents();
    }
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions.size() == 2; }));
    // The wait ends as soon as two entries are left. Running the remaining events gives a second,
    // unwanted deletion the chance to show before the count is checked.
    drainEvents();
    EXPECT_EQ(store->stored.savedActions.size(), 2U) << "one deleted";
    EXPECT_EQ(store->saves, 1);
}

// Entries deleted by the keys: they go to the entry that took its row, and once the list is empty and
// hides, to the section's add row, where a reader hears why; each deletion is told once stored.
TEST_F(LibraryKeys, TheKeysStayInTheSectionAsItsEntriesAreDeleted) {
    open(GlobalLibrary{{}, actionsIn({nullptr, nullptr}), {}});
    pane->activateWindow();
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return list()->hasFocus(); }));
    // With no groups in the library there is no header, so the first row is an action.
    ASSERT_EQ(selected(), QStringLiteral("action 1"));
    key(Qt::Key_Delete);
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions.size() == 1; }));
    EXPECT_TRUE(announcedSoon(list(), QStringLiteral("「action 1」を削除しました")));
    // Action 2 has moved up into the row of the deleted entry and is selected, so a further Delete
    // needs no arrow key first.
    EXPECT_EQ(selected(), QStringLiteral("action 2"));
    EXPECT_TRUE(list()->hasFocus());

    key(Qt::Key_Delete);
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions.empty(); }));
    EXPECT_TRUE(announcedSoon(list(), QStringLiteral("「action 2」を削除しました")));
    EXPECT_FALSE(list()->isVisible());
    QWidget* add = pane->actionSection()->addRow();
    // A hidden widget can't keep the focus, so it has to be handed on within the section or the
    // user would lose their place.
    EXPECT_TRUE(add->hasFocus());
    EXPECT_EQ(add->accessibleDescription(), pane->actionsEmpty()->text());
}

TEST_F(LibraryKeys, TheRowMenuEditsDeletesAndMovesToAGroupAndTheSelectionFollows) {
    open(twoGroups());
    list()->setCurrentRow(model().rowOf(libraryID(1)));
    // Shift+F10 opens the same menu as the Menu key used further down. It is the one modified key
    // here that the list acts on.
    key(Qt::Key_F10, Qt::ShiftModifier);
    // A QPointer turns null if the menu is deleted, so the check below can't be fooled by a stale
    // address.
    QPointer<QMenu> menu = pane->rowMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    QStringList titles;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            titles << action->text();
            EXPECT_FALSE(action->icon().isNull()) << qPrintable(action->text());
        }
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("編集"), QStringLiteral("グループへ移動"), QStringLiteral("削除")}));
    QMenu* move = entry(menu, QStringLiteral("グループへ移動"))->menu();
    ASSERT_TRUE(move);
    entry(move, QStringLiteral("B"))->trigger();
    // Triggering an entry from code doesn't close its menu as a click would, so the test closes
    // it.
    menu->close();
    // The action keeps index 0 in the stored list; the move changes its group, and its row in the
    // list follows from that.
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions[0].group() == QStringLiteral("B"); }));
    drainEvents();
    EXPECT_EQ(list()->currentRow(), model().rowOf(libraryID(1))) << "the selection went with the action";
    EXPECT_EQ(model().entry(model().rowOf(libraryID(1)) - 1).group, QStringLiteral("B")) << "first in B";

    key(Qt::Key_Menu);
    ASSERT_TRUE(pane->rowMenu());
    entry(pane->rowMenu(), QStringLiteral("編集"))->trigger();
    ASSERT_TRUE(pane->sheet());
    EXPECT_EQ(pane->sheetKey(), QStringLiteral("00000000-0000-0000-0000-000000000001"));
    pane->sheet()->reject();
    drainEvents();
    key(Qt::Key_Menu);
    entry(pane->rowMenu(), QStringLiteral("削除"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return store->stored.savedActions.size() == 3; }));
}

TEST_F(LibraryKeys, AHeadersMenuRenamesDissolvesAndMovesTheGroupUpOrDown) {
    open(GlobalLibrary{{}, actionsIn({"A", "B", "C"}), names({"A", "B", "C"})});
    list()->setCurrentRow(model().headerRow(QStringLiteral("A")));
    key(Qt::Key_Menu);
    ASSERT_TRUE(pane->rowMenu());
    // The entry is still present at the end of the order, just disabled, so the menu has the same
    // entries for each group.
    EXPECT_FALSE(entry(pane->rowMenu(), QStringLiteral("上へ移動"))->isEnabled()) << "the first group";
    entry(pane->rowMenu(), QStringLiteral("下へ移動"))->trigger();
    // Moving down swaps the group with its neighbour: A, B, C becomes B, A, C. The actions
    // themselves aren't part of this order.
    ASSERT_TRUE(spinUntil([&] { return store->stored.actionGroupOrder == names({"B", "A", "C"}); }));
    drainEvents();
    EXPECT_EQ(list()->currentRow(), model().headerRow(QStringLiteral("A"))) << "the selection stays on the group";

    key(Qt::Key_Menu);
    entry(pane->rowMenu(), QStringLiteral("上へ移動"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return store->stored.actionGroupOrder == names({"A", "B", "C"}); }));
    // Gives the list time to follow the store, since the row of C is looked up next.
    drainEvents();
    list()->setCurrentRow(model().headerRow(QStringLiteral("C")));
    key(Qt::Key_Menu);
    EXPECT_FALSE(entry(pane->rowMenu(), QStringLiteral("下へ移動"))->isEnabled()) << "the last group";
    entry(pane->rowMenu(), QStringLiteral("グループ名を変更"))->trigger();
    ASSERT_TRUE(pane->groupDialog());
    EXPECT_EQ(pane->groupDialogField()->text(), QStringLiteral("C"));
    pane->groupDialog()->reject();
    key(Qt::Key_Menu);
    entry(pane->rowMenu(), QStringLiteral("グループを解散"))->trigger();
    // Dissolving from the menu only asks, the same as Delete on a header does; the group is still
    // there at this point.
    ASSERT_TRUE(pane->dissolveDialog());
}

TEST_F(LibraryKeys, TheSelectedRowIsExposedAsSelectedWithWhatItShows) {
    // The group order is left empty on purpose of the check below: a group that only an action
    // names still gets its header, which makes two rows.
    open(GlobalLibrary{{}, {SavedAction(libraryID(1), QStringLiteral("挨拶"), Action::text(QStringLiteral("こんにちは")),
                                        QStringLiteral("定型文"))},
                       {}});
    list()->setCurrentRow(1);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->role(), QAccessible::List);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("保存したアクション"));
    ASSERT_EQ(view->childCount(), 2);
    QAccessibleInterface* header = view->child(0);
    QAccessibleInterface* row = view->child(1);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("グループ 定型文、1件"));
    // Only the current row may report itself as selected, so a screen reader isn't told that the
    // header is selected as well.
    EXPECT_FALSE(header->state().selected);
    EXPECT_TRUE(row->state().selected);
    // The accessible name is the model's spoken text, which begins with the action's name so that
    // it is heard first.
    EXPECT_EQ(row->text(QAccessible::Name), model().spokenText(1));
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("挨拶、"))) << qPrintable(row->text(QAccessible::Name));
}

TEST_F(LibraryKeys, WidgetsDoNotGrowWithTheLibrary) {
    const auto widgetsWith = [this](int actions) {
        GlobalLibrary library;
        for (int n = 0; n < actions; ++n) {
            // n % 50 spreads the actions over the same 50 groups in both runs: 60 actions fill ten
            // groups with two each, 10,000 put 200 in each. The number of headers is therefore
            // equal, and only the actions grow.
            library.savedActions.push_back(SavedAction(QUuid::createUuid(), QStringLiteral("a%1").arg(n),
                                                       Action::text(QStringLiteral("t")), QStringLiteral("g%1").arg(n % 50)));
        }
        // Drops the previous pane first, so the second count has nothing of the first run in it.
        pane.reset();
        open(std::move(library));
        // Renders the pane before counting, so widgets that come into being only on layout or
        // painting are included.
        pane->grab();
        return pane->findChildren<QWidget*>().size();
    };
    const auto few = widgetsWith(60);
    EXPECT_EQ(widgetsWith(10'000), few);
    // Equal counts alone would also hold for a pane that makes a widget per group; the limit keeps
    // the total small as well.
    EXPECT_LT(few, 100);
}

TEST_F(LibraryKeys, ImportedIconsAreDrawnInTheirRows) {
    const LurelIcon svg = SVGIconStore().importSVG(goodIconSvg);
    std::vector<SavedAction> actions{textAction(1), textAction(2)};
    actions[0].setIcon(svg);
    // A question mark symbol serves as the comparison, so the tiles differ only once the first row
    // draws something else.
    actions[1].setIcon(LurelIcon::sfSymbol(QStringLiteral("questionmark")));
    open(GlobalLibrary{{}, actions, {}});
    // The icon tile of each row (its left end), once the file is decoded.
    const auto tile = [this](int row) {
        // Only the left 48 pixels are taken. The rows' names differ, and a wider cut would make
        // the images unequal without any icon being drawn.
        const QRect frame = list()->partRect(row, LibraryListView::Part::body);
        return list()->viewport()->grab(QRect(frame.left(), frame.top(), 48, frame.height())).toImage();
    };
    // The tiles are grabbed anew on each try, because decoding may finish after the first paint.
    EXPECT_TRUE(spinUntil([&] { return tile(0) != tile(1); })) << "the imported SVG, not the fallback";
}
