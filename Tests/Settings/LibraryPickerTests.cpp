/*
 * Checks the panels that offer saved actions and saved triggers: how an entry becomes a row of
 * symbol, name and value, and how a click or key on that row reports the entry to a callback. The
 * same rows are then tried empty, replaced, a thousand long and read out for accessibility. Clicks
 * and key presses are sent straight to the list, so a panel has to be shown and events drained
 * before its geometry or focus is used. The popover tests also follow the keyboard focus into the
 * panel, and one follows it back to the button.
 */
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

constexpr std::uint64_t command = EventFlags::maskCommand;

// Each entry gets its own new identifier, so entries with equal contents stay distinguishable. The
// fixed star icon differs from the symbols expected in rows, which shows that a row does not use
// it.
SavedAction saved(const QString& name, Action value) {
    return SavedAction(QUuid::createUuid(), name, std::move(value), QStringLiteral("group"),
                       LurelIcon::sfSymbol(QStringLiteral("star")));
}
SavedTrigger trigger(const QString& name, TriggerKind kind) {
    return SavedTrigger(QUuid::createUuid(), name, std::move(kind), OperationMode::click);
}

// Nothing is scrolled here: a row outside the viewport has to be brought into view first, or the
// click lands elsewhere.
void clickRow(SavedPickList& list, int row) {
    test::clickAt(list.viewport(), QRectF(list.rowRect(row)).center());
}

// The event is delivered before the call returns, so its effect can be checked on the next line.
// Only Space carries text, as from a real keyboard, and repeat marks the press as coming from a
// held key.
void press(QWidget* widget, int key, bool repeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(LibrarySummary, EveryActionHasItsSymbolValueAndDesign) {
    struct Case {
        Action action;
        QString symbol;
        QString value;
        // True for values set in the monospaced design: combinations, addresses and application
        // identifiers. Free text, names and counts are not.
        bool mono;
    };
    const KeyCombo combo(9, command);
    // Round brackets make three copies of one step; braces would list elements instead.
    std::vector<MacroStep> three(3, MacroStep{Action::text(QStringLiteral("x")), 0});
    const Case cases[] = {
        {Action::keystroke(combo), QStringLiteral("keyboard"), combo.displayString(), true},
        {Action::text(QStringLiteral("こんにちは 👋")), QStringLiteral("text.cursor"), QStringLiteral("こんにちは 👋"), false},
        {Action::text(QString()), QStringLiteral("text.cursor"), QString(), false},
        {Action::urlOpen(QStringLiteral("https://example.com/a?b=c")), QStringLiteral("link"), QStringLiteral("example.com"), true},
        {Action::urlOpen(QStringLiteral("mailto:someone@example.com")), QStringLiteral("link"),
         QStringLiteral("mailto:someone@example.com"), true}, // no host: the whole text
        {Action::appLaunch(QStringLiteral("org.example.Editor")), QStringLiteral("app.dashed"),
         QStringLiteral("org.example.Editor"), true},
        {Action::openMenu(QUuid::createUuid()), QStringLiteral("circle.grid.cross"), QString(), false},
        {Action::windowManagement(WindowOp::nextDisplay), QStringLiteral("macwindow"), QStringLiteral("nextDisplay"), false},
        {Action::systemAction(SystemOp::keepAwakeToggle), QStringLiteral("gearshape"), QStringLiteral("keepAwakeToggle"), false},
        {Action::macro({}), QStringLiteral("square.stack.3d.down.right"), QStringLiteral("0 ステップ"), false},
        {Action::macro(three), QStringLiteral("square.stack.3d.down.right"), QStringLiteral("3 ステップ"), false},
        {Action::deviceControl({QStringLiteral("Buds"), std::nullopt, DeviceOp::routeOutput}), QStringLiteral("headphones"),
         QStringLiteral("Buds — ") + OperationNames::displayName(DeviceOp::routeOutput), false},
        {Action::runShortcut(QStringLiteral("Resize"), true), QStringLiteral("wand.and.stars"), QStringLiteral("Resize"), false},
        {Action::wifiConnect(QStringLiteral("Home")), QStringLiteral("wifi"), QStringLiteral("Home"), false},
        {Action::openShortcutFolder(QStringLiteral("Work")), QStringLiteral("folder"), QStringLiteral("Work"), false},
        {Action::openRing(), QStringLiteral("circle.hexagongrid.fill"), QString(), false},
    };
    for (const Case& c : cases) {
        // The kind's name goes into each message, since the rows of the table have no label of
        // their own.
        const std::string name = toText(c.action.kind()).toStdString();
        EXPECT_EQ(LibrarySummary::pickerSymbol(c.action), c.symbol) << name;
        EXPECT_EQ(LibrarySummary::pickerValueText(c.action), c.value) << name;
        EXPECT_EQ(LibrarySummary::pickerValueIsMono(c.action), c.mono) << name;
    }
    // A saved action's own icon never replaces the kind's symbol.
    EXPECT_EQ(ActionLibraryPicker::rowOf(saved(QStringLiteral("n"), Action::openRing())).symbol,
              QStringLiteral("circle.hexagongrid.fill"));
}

TEST(LibraryPickers, EmptyPanelsShowTheirHintsAndTheFooterStillAsks) {
    int recordNew = 0;
    // The third callback belongs to the footer button, which the trigger panel has for recording a
    // new trigger.
    TriggerLibraryPicker triggers({}, [](const SavedTrigger&) {}, [&] { ++recordNew; });
    ActionLibraryPicker actions({}, [](const SavedAction&) {});
    triggers.show();
    actions.show();
    // Lets the layout settle, so the widths and the visibility read next are final.
    test::drainEvents();
    EXPECT_EQ(triggers.width(), 320);
    EXPECT_EQ(actions.width(), 300);
    // isVisible() is true only when the parents are shown as well, so these checks need the panels
    // on screen.
    EXPECT_TRUE(triggers.hint()->isVisible());
    EXPECT_FALSE(triggers.list()->isVisible());
    EXPECT_TRUE(actions.hint()->isVisible());
    EXPECT_FALSE(actions.list()->isVisible());
    // The footer does not depend on the list, so recording a new trigger can be asked for with
    // nothing saved.
    triggers.footerButton()->click();
    EXPECT_EQ(recordNew, 1);
    // The pictures are written for people to look at; no expectation depends on them.
    triggers.grab().save(test::artifactsDir() + QStringLiteral("/library-triggers-empty.png"));
    actions.grab().save(test::artifactsDir() + QStringLiteral("/library-actions-empty.png"));
}

TEST(LibraryPickers, RowsReportTheirEntryOnEveryClickAndFollowANewList) {
    const std::vector<SavedTrigger> savedTriggers = {
        trigger(QStringLiteral("Paste plain"), TriggerKind::hotkey(KeyCombo(9, command | EventFlags::maskShift))),
        trigger(QStringLiteral("Side button"), TriggerKind::mouse(3, 0)),
    };
    std::vector<QUuid> pickedTriggers;
    TriggerLibraryPicker triggers(savedTriggers, [&](const SavedTrigger& t) { pickedTriggers.push_back(t.id()); }, {});
    // The symbol follows the kind of trigger, keyboard or pointer, and the value is the trigger's
    // own label in the monospaced design.
    EXPECT_EQ(triggers.list()->rows(),
              (std::vector<SavedPickRowContent>{
                  {QStringLiteral("keyboard"), QStringLiteral("Paste plain"), savedTriggers[0].kind().displayLabel(), true},
                  {QStringLiteral("cursorarrow.click"), QStringLiteral("Side button"), savedTriggers[1].kind().displayLabel(),
                   true}}));
    triggers.show();
    test::drainEvents();
    clickRow(*triggers.list(), 1);
    // The same row twice on purpose: a click on the row that is already current has to report
    // again and not count as no change.
    clickRow(*triggers.list(), 1);
    EXPECT_EQ(pickedTriggers, (std::vector<QUuid>{savedTriggers[1].id(), savedTriggers[1].id()}));

    // The first entry is too long for one row in both name and value, so it also tries a click on
    // a row whose texts are cut.
    const std::vector<SavedAction> savedActions = {
        saved(QStringLiteral("A name far too long to fit beside its value in one row of the panel"),
              Action::text(QStringLiteral("a value that is long as well, so that it is cut in its middle"))),
        saved(QStringLiteral("Docs"), Action::urlOpen(QStringLiteral("https://docs.example.com/x"))),
    };
    std::vector<QString> pickedActions;
    ActionLibraryPicker actions(savedActions, [&](const SavedAction& a) { pickedActions.push_back(a.name()); });
    actions.show();
    test::drainEvents();
    clickRow(*actions.list(), 0);
    EXPECT_EQ(pickedActions, (std::vector<QString>{savedActions[0].name()}));
    triggers.grab().save(test::artifactsDir() + QStringLiteral("/library-triggers.png"));
    actions.grab().save(test::artifactsDir() + QStringLiteral("/library-actions.png"));

    // The host hands another list: the panel shows it, and a click reports from it.
    actions.setSavedActions({savedActions[1]});
    clickRow(*actions.list(), 0);
    // Docs was the second row and is now the first. A panel that still reported from the old list
    // would give the long name here.
    EXPECT_EQ(pickedActions.back(), QStringLiteral("Docs"));
}

TEST(LibraryPickers, ListsStopGrowingAtTheirHeightAndScrollAThousandEntries) {
    std::vector<SavedAction> many;
    std::vector<SavedTrigger> manyTriggers;
    for (int i = 0; i < 1000; ++i) {
        // Key codes run from 0 to 49 and then start over; the names stay unique, so the entry
        // picked below can be identified.
        many.push_back(saved(QStringLiteral("Action %1").arg(i), Action::keystroke(KeyCombo(std::uint16_t(i % 50), command))));
        manyTriggers.push_back(trigger(QStringLiteral("Trigger %1").arg(i), TriggerKind::hotkey(KeyCombo(1, command))));
    }
    ActionLibraryPicker actions(many, [](const SavedAction&) {});
    TriggerLibraryPicker triggers(manyTriggers, [](const SavedTrigger&) {}, [] {});
    actions.show();
    triggers.show();
    test::drainEvents();
    // The height stops here and the remaining rows are reached by scrolling. The trigger list is
    // lower than the action list, and its footer must stay visible below it.
    EXPECT_EQ(actions.list()->height(), 240);
    EXPECT_EQ(triggers.list()->height(), 220);
    EXPECT_TRUE(triggers.footerButton()->isVisible());
    QScrollBar* bar = actions.list()->verticalScrollBar();
    // The range is in pixels, not rows: 1000 rows counted one by one could not pass 1000. Above
    // 30000 means that a row takes about 30 pixels or more.
    EXPECT_GT(bar->maximum(), 30000);
    std::vector<QString> picked;
    ActionLibraryPicker last(many, [&](const SavedAction& a) { picked.push_back(a.name()); });
    last.show();
    test::drainEvents();
    // The list is moved to its end first, because the click below works only on a row in view. Row
    // 999 is the last of 1000.
    last.list()->verticalScrollBar()->setValue(last.list()->verticalScrollBar()->maximum());
    clickRow(*last.list(), 999);
    EXPECT_EQ(picked, (std::vector<QString>{QStringLiteral("Action 999")}));
}

// Opened in its popover, a library list takes the keys on its first row: Down and Up move the cursor,
// a fresh Return or Space picks the cursor's entry (a held key's repeats pick nothing), and Escape
// closes the popover, the keys back on the button it was opened from. A reader hears the list named
// by the panel's title and each row as the library pane names its entry, an operation by its name.
TEST(LibraryPickers, ListsAreDrivenByKeysAndNamedForAReader) {
    // The third entry has an empty value, to show how a row is read out when there is nothing to
    // say after its kind.
    const std::vector<SavedAction> savedActions = {
        saved(QStringLiteral("署名"), Action::text(QStringLiteral("よろしく"))),
        saved(QStringLiteral("全画面"), Action::windowManagement(WindowOp::maximize)),
        saved(QStringLiteral("空"), Action::text(QString())),
    };
    const std::vector<SavedTrigger> savedTriggers = {
        trigger(QStringLiteral("サイド"), TriggerKind::mouse(3, 0)),
        trigger(QStringLiteral("貼り付け"), TriggerKind::hotkey(KeyCombo(9, command))),
    };
    QWidget window;
    // The popover is opened from this button, which is where the focus must return at the end.
    auto* button = new QPushButton(QStringLiteral("ライブラリから選ぶ"), &window);
    window.show();
    test::drainEvents();

    std::vector<QString> picked;
    auto* actions = new ActionLibraryPicker(savedActions, [&](const SavedAction& a) { picked.push_back(a.name()); });
    auto* popover = new PopoverFrame(actions, ActionLibraryPicker::panelWidth, 0, button);
    popover->open();
    test::drainEvents();
    SavedPickList* list = actions->list();
    // Required, not just expected: the key presses below stand for typing into the focused list
    // and mean little without it.
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 0);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(reader->role(), QAccessible::List);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("ライブラリから追加"));
    // Name, kind and value are joined by a comma. An empty value drops its comma too, and an
    // operation is read by its translated name, although its visible value is the raw identifier.
    const QStringList heard{QStringLiteral("署名、テキスト、よろしく"),
                            QStringLiteral("全画面、ウィンドウ操作、最大化"),
                            QStringLiteral("空、テキスト")};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString(), heard[row]) << row;
    }

    press(list, Qt::Key_Down);
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Up);
    // The cursor goes from row 0 to 1, to 2, and back to 1.
    EXPECT_EQ(list->currentIndex().row(), 1);
    press(list, Qt::Key_Return, true);
    press(list, Qt::Key_Space, true);
    EXPECT_TRUE(picked.empty()) << "repeats pick nothing";
    press(list, Qt::Key_Return);
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Space);
    // Return picked row 1, then Down moved to row 2 and Space picked that. The panel stays usable
    // after a pick.
    EXPECT_EQ(picked, (std::vector<QString>{QStringLiteral("全画面"), QStringLiteral("空")}));
    // The rule of every list of choices: a key with a modifier picks nothing; Home and End reach the ends.
    press(list, Qt::Key_Home);
    press(list, Qt::Key_Return, false, Qt::ControlModifier);
    press(list, Qt::Key_Space, false, Qt::ShiftModifier);
    // The cursor stands on row 0 for both presses, so an accepted one would have added a third
    // name.
    EXPECT_EQ(picked.size(), 2u);
    press(list, Qt::Key_Return);
    press(list, Qt::Key_End);
    press(list, Qt::Key_Return);
    // The plain Return picks row 0, then End moves to row 2, whose entry is picked a second time;
    // repeated picks are kept.
    EXPECT_EQ(picked, (std::vector<QString>{QStringLiteral("全画面"), QStringLiteral("空"), QStringLiteral("署名"), QStringLiteral("空")}));

    // Becomes null if the popover is deleted when it closes, so the check below works whether it
    // is deleted or merely hidden.
    QPointer<PopoverFrame> open(popover);
    press(list, Qt::Key_Escape);
    test::drainEvents();
    EXPECT_TRUE(!open || !open->isVisible());
    EXPECT_TRUE(button->hasFocus()) << "the keys are back on the button";

    TriggerLibraryPicker triggers(savedTriggers, [](const SavedTrigger&) {}, [] {});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(triggers.list())->text(QAccessible::Name), QStringLiteral("このメニューの開き方"));
    EXPECT_EQ(triggers.list()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("サイド、マウス、") + savedTriggers[0].kind().displayLabel());
    // Triggers are read by the same pattern of name, kind and label, here for a key combination
    // instead of a mouse button.
    EXPECT_EQ(triggers.list()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("貼り付け、キーボード、") + savedTriggers[1].kind().displayLabel());
}

// With nothing saved, the popover that opens holds the keys itself: a reader hears it named as its
// header, and why there is nothing to pick.
TEST(LibraryPickers, AnEmptyActionLibrarysPopoverIsNamedAndSaysWhy) {
    QWidget window;
    auto* anchor = new QPushButton(QStringLiteral("ライブラリから選ぶ"), &window);
    window.resize(400, 400);
    window.show();
    auto* picker = new ActionLibraryPicker({}, [](const SavedAction&) {});
    auto* popover = new PopoverFrame(picker, ActionLibraryPicker::panelWidth, 0, anchor);
    popover->open();
    test::drainEvents();
    QWidget* focused = QApplication::focusWidget();
    // Stops the test here when nothing has the focus; the accessible interface is asked of this
    // widget next.
    ASSERT_NE(focused, nullptr);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(focused);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("ライブラリから追加"));
    // The description must repeat the hint's visible text, so a reader hears the same reason that
    // is on screen. The hint is handed out as a plain widget and is expected to be a label.
    EXPECT_EQ(read->text(QAccessible::Description), qobject_cast<QLabel*>(picker->hint())->text());
    popover->close();
}
