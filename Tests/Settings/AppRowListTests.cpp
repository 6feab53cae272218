/*
 * Checks a list of applications grouped under section headers, first at its model and then at its
 * view. Entries built from two groups of items go in through setEntries(), the model tells its
 * views about them as row changes, and the view answers clicks, keys and accessible actions with
 * toggleRequested or picked. A click leaves the model as it was, so a test has to call
 * setEntries() again before a switch turns. The view tests share one fixture that owns model, view
 * and icons, while the model test listens to the model's signals directly.
 */
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/PaintedElements.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace app_row_list_tests {

// The title is the key in upper case, so a check can tell the two apart: the key "editor" gives
// the title "EDITOR".
AppRowItem appRowListItem(const QString& key, bool on = false) {
    return {key, key.toUpper(), std::nullopt, on, {}};
}

// Header titles are fixed and the groups keep their order. A group without items gets no header
// either: {mail} and {} give two entries, the first header and mail.
std::vector<AppListEntry> appRowListEntries(const std::vector<AppRowItem>& running,
                                            const std::vector<AppRowItem>& other) {
    // sectioned() takes pointers to the two vectors, so both must live through the call.
    // Temporaries in a caller's argument list do, as they last until the end of the full
    // expression.
    return AppRowListModel::sectioned({{u"開いているアプリ"_s, &running}, {u"その他の除外中"_s, &other}});
}

// What the model told its views, in order: "+first-last", "-first-last", "~first-last", "reset".
struct AppRowListChanges {
    QStringList told;
    // The lambdas hold this and are connected without a context object, so nothing disconnects
    // them when the recorder goes away. It must stay at one address, and the model must not change
    // its rows after the recorder is gone.
    explicit AppRowListChanges(AppRowListModel& model) {
        // span is local to the constructor, so the lambdas take a copy of it; a reference would
        // dangle as soon as the constructor returns.
        const auto span = [](int first, int last) { return QString::number(first) + u'-' + QString::number(last); };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this, span](const QModelIndex&, int first, int last) { told << u"+"_s + span(first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this, span](const QModelIndex&, int first, int last) { told << u"-"_s + span(first, last); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this, span](const QModelIndex& top, const QModelIndex& bottom) {
                             told << u"~"_s + span(top.row(), bottom.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { told << u"reset"_s; });
    }
    // Leaves the list empty, so the next call returns just what was told since this one.
    QStringList take() { return std::exchange(told, {}); }
};

// A shown list of two sections over a checkable model.
struct AppRowListWorld {
    // The order of the members matters: the loader is built on the cache, and the view on the
    // model and the loader. They are destroyed in reverse, so the view goes before what it refers
    // to.
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppRowListModel model{true};
    AppRowListView view;

    explicit AppRowListWorld(AppRowListView::Trailing trailing = AppRowListView::Trailing::toggle)
        : view(&model, icons, trailing, {14, 560, 6, 6}) {
        view.setAccessibleName(u"除外するアプリ"_s);
        view.resize(420, 300);
        // Gives row 0 a header, row 1 mail (off), row 2 editor (on), row 3 a header and row 4
        // notes (on). The view is already attached, so the rows reach it as a change of the model.
        model.setEntries(appRowListEntries({appRowListItem(u"mail"_s), appRowListItem(u"editor"_s, true)},
                                           {appRowListItem(u"notes"_s, true)}));
        view.show();
    }
    // The accessible children are counted like the rows, headers included, so a row number serves
    // as the child index. The key has to be listed, since rowOf() gives -1 for others. The
    // const_cast is there because Qt's query takes a non-const object.
    QAccessibleInterface* item(const QString& key) const {
        return QAccessible::queryAccessibleInterface(const_cast<AppRowListView*>(&view))->child(model.rowOf(key));
    }
};

void pressAppRowListKey(QWidget* target, int key) {
    // Space carries its text as a real key press would; other keys carry none. sendEvent()
    // delivers at once and takes no ownership, so the event can live on the stack and its effect
    // can be checked right after.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : QString());
    QApplication::sendEvent(target, &event);
}

} // namespace app_row_list_tests

using namespace app_row_list_tests;

// New rows reach the view as the smallest row-level change: a flipped switch updates its row alone,
// a row moving to another section is removed and inserted with the rows between, and nothing resets.
TEST(AppRowListModel, AppliesNewRowsAsRowLevelChangesWithoutAReset) {
    AppRowListModel model(true);
    AppRowListChanges changes(model);
    const auto mail = appRowListItem(u"mail"_s);
    const auto editor = appRowListItem(u"editor"_s);
    const auto notes = appRowListItem(u"notes"_s, true);
    // Two headers and three items enter an empty model as a single insertion of rows 0 to 4, which
    // puts the second header at row 3.
    model.setEntries(appRowListEntries({mail, editor}, {notes}));
    EXPECT_EQ(changes.take(), QStringList{u"+0-4"_s});
    EXPECT_EQ(model.rowOf(u"notes"_s), 4);
    EXPECT_EQ(model.headerRow(u"その他の除外中"_s), 3);

    struct Case {
        const char* what;
        std::vector<AppRowItem> running, other;
        QStringList told;
    };
    // Each case starts from the rows the one before it left. The launch leaves rows 0 to 5, so
    // keeping just mail removes editor, player, the second header and notes as one span, 2 to 5.
    // In the last case mail stays at row 1 and the header above it is exchanged: one removal at 0,
    // one insertion at 0.
    const std::vector<Case> cases{
        {"the same rows again", {mail, editor}, {notes}, {}},
        {"a switch flipped", {mail, appRowListItem(u"editor"_s, true)}, {notes}, {u"~2-2"_s}},
        {"a renamed row", {mail, {u"editor"_s, u"Editor 2"_s, std::nullopt, true, {}}}, {notes}, {u"~2-2"_s}},
        {"an application launched", {mail, {u"editor"_s, u"Editor 2"_s, std::nullopt, true, {}}, appRowListItem(u"player"_s)},
         {notes}, {u"+3-3"_s}},
        {"a section emptied", {mail}, {}, {u"-2-5"_s}},
        {"a row moved to another section", {}, {mail}, {u"-0-0"_s, u"+0-0"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.setEntries(appRowListEntries(c.running, c.other));
        EXPECT_EQ(changes.take(), c.told);
        // The count depends on the items and on which groups are empty, not on the titles, so "a"
        // and "b" will do for the expected size.
        ASSERT_EQ(model.rowCount(), int(AppRowListModel::sectioned({{u"a"_s, &c.running}, {u"b"_s, &c.other}}).size()));
    }
    EXPECT_EQ(model.entry(0).title, u"その他の除外中"_s);
    EXPECT_EQ(model.rowOf(u"mail"_s), 1);
    // notes left when its section was emptied, and a key that is not listed gives -1.
    EXPECT_EQ(model.rowOf(u"notes"_s), -1);
    EXPECT_EQ(model.data(model.index(1), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_EQ(model.flags(model.index(0)), Qt::NoItemFlags) << "a header takes no part in the keys";
}

// The switch shows the model's state only: a click on it asks for the opposite, a click beside it
// asks nothing, and a disabled list asks nothing at all.
TEST(AppRowListView, ASwitchClickAsksForTheOppositeAndTheSwitchShowsOnlyWhatItIsGiven) {
    AppRowListWorld world;
    std::vector<std::pair<QString, bool>> asked;
    QObject::connect(&world.view, &AppRowListView::toggleRequested,
                     [&asked](const QString& key, bool on) { asked.emplace_back(key, on); });
    QWidget* viewport = world.view.viewport();
    // The first two clicks hit switches: mail is off, so true is asked for, and editor is on, so
    // false. The third hits the middle of mail's row, beside the switch, and must add no request.
    test::clickAt(viewport, test::listClickPoint(world.view, u"mail"_s));
    test::clickAt(viewport, test::listClickPoint(world.view, u"editor"_s));
    test::clickAt(viewport, world.view.rowRect(u"mail"_s).center());
    EXPECT_EQ(asked, (std::vector<std::pair<QString, bool>>{{u"mail"_s, true}, {u"editor"_s, false}}));
    EXPECT_FALSE(test::listShowsOn(world.view, u"mail"_s)) << "the host decides";
    EXPECT_EQ(world.view.switchPosition(world.model.rowOf(u"mail"_s)), 0.0);

    // Both rows change in one call. Mail stands at 1.0 at once, while editor, whose switch was the
    // last one clicked, is still on its way from 1.0 to 0.0 when it is first read.
    world.model.setEntries(appRowListEntries({appRowListItem(u"mail"_s, true), appRowListItem(u"editor"_s)},
                                             {appRowListItem(u"notes"_s, true)}));
    const int editorRow = world.model.rowOf(u"editor"_s);
    EXPECT_EQ(world.view.switchPosition(world.model.rowOf(u"mail"_s)), 1.0) << "a change nobody asked for here jumps";
    EXPECT_GT(world.view.switchPosition(editorRow), 0.0) << "the asked change slides over";
    // The slide needs the event loop to advance. The comparison has no tolerance, so the slide
    // must end on exactly 0.0.
    EXPECT_TRUE(test::spinUntil([&] { return world.view.switchPosition(editorRow) == 0.0; }));
    world.view.grab().save(test::artifactsDir() + u"/app-row-list-switches.png"_s);

    world.view.setEnabled(false);
    test::clickAt(viewport, test::listClickPoint(world.view, u"notes"_s));
    EXPECT_EQ(asked.size(), 2u) << "switches take no edits while the list is disabled";
}

// A reader finds one named list: headers as text, applications as items named for them, checked while
// their switch is on, focused only while the list has the focus and the keys are on them, and
// pressed as a click on their switch (or, in a picker, on the row) does.
TEST(AppRowListView, ReadersFindANamedListOfItemsThatPressAsAClickDoes) {
    AppRowListWorld world;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&world.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), u"除外するアプリ"_s);
    QAccessibleInterface* header = list->child(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::StaticText);
    EXPECT_EQ(header->text(QAccessible::Name), u"開いているアプリ"_s);
    EXPECT_TRUE(header->actionInterface()->actionNames().isEmpty());

    // This interface is kept and read again after the focus has moved, so its state has to be
    // worked out at each query.
    QAccessibleInterface* editor = world.item(u"editor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->role(), QAccessible::ListItem);
    EXPECT_EQ(editor->text(QAccessible::Name), u"EDITOR"_s);
    EXPECT_EQ(editor->text(PaintedElements::identifierText), u"settings.appChooser.row.editor"_s);
    EXPECT_EQ(editor->text(QAccessible::Description), u"除外中"_s);
    EXPECT_TRUE(editor->state().checkable);
    EXPECT_TRUE(editor->state().checked);
    EXPECT_FALSE(world.item(u"mail"_s)->state().checked);
    // rowRect() is in the viewport's coordinates and the accessible rectangle in the screen's,
    // hence the mapping.
    EXPECT_EQ(editor->rect().center(), world.view.viewport()->mapToGlobal(world.view.rowRect(u"editor"_s).center()));

    world.view.activateWindow();
    // A widget reports focus only while its window is the active one, and activation may arrive
    // later through the event loop.
    ASSERT_TRUE(test::spinUntil([&] { return world.view.isActiveWindow(); }));
    // Setting the focus on a widget that already has it sends no focus event, so it is cleared
    // first to make the Tab arrival a real one.
    world.view.clearFocus();
    world.view.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::spinUntil([&] { return world.view.hasFocus(); }));
    EXPECT_EQ(world.view.currentKey(), u"mail"_s) << "Tab lands on the first row";
    EXPECT_TRUE(world.item(u"mail"_s)->state().focused);
    EXPECT_TRUE(world.item(u"mail"_s)->state().selected);
    EXPECT_FALSE(editor->state().focused);
    world.view.clearFocus();
    EXPECT_FALSE(world.item(u"mail"_s)->state().focused) << "the item keeps no focus the list lost";

    std::vector<std::pair<QString, bool>> asked;
    QObject::connect(&world.view, &AppRowListView::toggleRequested,
                     [&asked](const QString& key, bool on) { asked.emplace_back(key, on); });
    editor->actionInterface()->doAction(PaintedElements::pressAction());
    ASSERT_TRUE(test::spinUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked, (std::vector<std::pair<QString, bool>>{{u"editor"_s, false}}));

    // The model here is checkable as well, yet the items are not: the view's trailing part decides
    // what readers are told, and the description of a row that is on changes with it.
    AppRowListWorld picker(AppRowListView::Trailing::mark);
    std::vector<QString> picks;
    QObject::connect(&picker.view, &AppRowListView::picked, [&picks](const QString& key) { picks.push_back(key); });
    EXPECT_EQ(picker.item(u"editor"_s)->text(QAccessible::Description), u"追加済み"_s);
    EXPECT_FALSE(picker.item(u"editor"_s)->state().checkable);
    picker.item(u"mail"_s)->actionInterface()->doAction(PaintedElements::pressAction());
    ASSERT_TRUE(test::spinUntil([&] { return !picks.empty(); }));
    test::clickAt(picker.view.viewport(), picker.view.rowRect(u"notes"_s).topLeft() + QPoint(30, 5));
    EXPECT_EQ(picks, (std::vector<QString>{u"mail"_s, u"notes"_s})) << "a click anywhere on a picker's row picks it";
    EXPECT_EQ(picker.view.hoveredRow(), picker.model.rowOf(u"notes"_s));
}

// The keyboard's row stays on its application while the rows around it change and while it moves
// to another section; it is dropped when the application is no longer listed. The arrows skip the
// headers.
TEST(AppRowListView, TheKeyboardRowFollowsItsApplicationAcrossChanges) {
    AppRowListWorld world;
    pressAppRowListKey(&world.view, Qt::Key_End);
    EXPECT_EQ(world.view.currentKey(), u"notes"_s);
    // Up from notes at row 4 passes the header at row 3 and stops on editor at row 2.
    pressAppRowListKey(&world.view, Qt::Key_Up);
    EXPECT_EQ(world.view.currentKey(), u"editor"_s);
    pressAppRowListKey(&world.view, Qt::Key_Home);
    pressAppRowListKey(&world.view, Qt::Key_Up);
    EXPECT_EQ(world.view.currentKey(), u"mail"_s) << "the first row stays";
    pressAppRowListKey(&world.view, Qt::Key_Down);

    // Editor goes from row 2 to row 3, now below the second header, so both the key and the row
    // number are checked.
    world.model.setEntries(appRowListEntries({appRowListItem(u"mail"_s)},
                                             {appRowListItem(u"editor"_s, true), appRowListItem(u"notes"_s, true)}));
    EXPECT_EQ(world.view.currentKey(), u"editor"_s);
    EXPECT_EQ(world.view.currentRow(), world.model.rowOf(u"editor"_s));
    // With editor gone the row becomes -1 and does not pass to a neighbour.
    world.model.setEntries(appRowListEntries({appRowListItem(u"mail"_s)}, {appRowListItem(u"notes"_s, true)}));
    EXPECT_EQ(world.view.currentRow(), -1);
    world.model.setEntries(appRowListEntries({appRowListItem(u"mail"_s)},
                                             {appRowListItem(u"editor"_s, true), appRowListItem(u"notes"_s, true)}));
    EXPECT_EQ(world.view.currentRow(), -1) << "an application listed again comes back without the keys";
}
