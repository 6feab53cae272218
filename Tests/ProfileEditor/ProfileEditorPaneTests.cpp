/*
 * Drives a shown ProfileEditorPane with synthetic pointer, key and focus events, and checks both
 * what its widgets show and what reaches the store. A test puts its profile and menus first, then
 * opens the pane, acts on a widget, and settles before it reads a stored value, because a write is
 * not finished when the click returns. The pane, its menu column and its create sheet work on the
 * fixture's controller, clock, selection and key hub, so a test can also select a menu, pass time
 * or type a key from outside. The sheet tests follow a new menu from the add pill through
 * recording to the stored trigger.
 */
#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/CopyToast.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/ProfileEditor/MenuCreateSheet.hpp"
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"
#include "Features/Settings/ProfileEditor/MenuListView.hpp"
#include "Features/Settings/ProfileEditor/MenuRow.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "ProfileEditor/ProfileEditorFixture.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::awaitTask;
using test::menu;
using test::uuid;

namespace {

// Member order matters: destruction runs backwards, so the pane goes first, then the hub it points
// to, then the keyboard the hub points to. The controller, clock and selection come from the base
// and outlive all three. Keep the pane last.
struct PaneFixture : test::ProfileFixture {
    FakeKeyboardCapture keyboard;
    KeyRecordingHub hub{&keyboard, nullptr};
    std::unique_ptr<ProfileEditorPane> pane;

    // The base is told which application the profile belongs to, while open takes its own argument
    // with the same default. A test of the global profile has to pass nullopt to both.
    explicit PaneFixture(std::optional<QString> bundleID = u"org.example.app"_s)
        : ProfileFixture(bundleID) {}

    // Call it after put, so that the pane is built over the test's menus. Draining the events
    // after show lets the layout happen before a test asks for row frames.
    void open(std::optional<QString> bundleID = u"org.example.app"_s) {
        pane = std::make_unique<ProfileEditorPane>(
            ProfileEditorPane::Services{controller, clock, &hub, nullptr, {}}, std::move(bundleID),
            selection);
        pane->resize(720, 520);
        pane->show();
        test::drainEvents();
    }
    MenuListColumn& column() { return pane->column(); }
    // The result of save is dropped, so an image that can't be written does not fail the test.
    void shot(const char* name) { pane->grab().save(test::artifactsDir() + u"/"_s + QString::fromLatin1(name) + u".png"_s); }
    // The pointer over the middle of the menu's row, or over its delete control.
    QPointF rowCentre(const QUuid& id) { return QRectF(column().listView().rowFrame(column().rowIndex(id))).center(); }
    // Like rowCentre, this looks the row up by menu id at the moment of the call, so it stays
    // right after a deletion has shifted the rows.
    QPointF deleteCentre(const QUuid& id) {
        return QRectF(column().listView().deleteControl(column().rowIndex(id))).center();
    }
    // A Qt item or scroll view gets its mouse events through its viewport, so the pointer helpers
    // are aimed here and not at the view itself.
    QWidget* listViewport() { return column().listView().viewport(); }
};

// Three different rows: a plain one, one with a Japanese name, and a list menu whose name is too
// wide for the column, so that the saved picture shows the cut.
std::vector<Menu> threeMenus() {
    Menu withItems = menu(12, "Long name that does not fit in the column at all, really not");
    withItems.type = MenuType::list;
    return {menu(10, "Main"), menu(11, "ウィンドウ整理"), withItems};
}

} // namespace

// Menu 10 is the profile's default, 11 an ordinary row and 12 a list menu. Nothing is selected at
// first, so the default stands in for the selection.
TEST(ProfileEditorPane, ColumnShowsTheProfilesMenusWithTheirFlags) {
    PaneFixture f;
    f.put({f.appProfile({uuid(10), uuid(11), uuid(12)}, uuid(10))}, threeMenus());
    f.open();
    MenuListColumn& column = f.column();
    EXPECT_EQ(column.rowCount(), 3);
    EXPECT_EQ(column.countText(), u"3 メニュー"_s);
    EXPECT_FALSE(column.showsEmptyState());
    EXPECT_NE(column.findChild<QWidget*>(u"settings.profile.ringEntry.direct"_s), nullptr);
    EXPECT_TRUE(column.coreLabelField()->isVisibleTo(&column)) << "an application's profile edits its centre label";

    const MenuListModel::Row* main = column.row(uuid(10));
    // Fatal on purpose: main is dereferenced just below.
    ASSERT_TRUE(main && column.row(uuid(11)));
    EXPECT_TRUE(main->state.isDefault);
    EXPECT_TRUE(main->state.isSelected) << "the default shows with no selection";
    EXPECT_EQ(MenuRow::subtitle(column.row(uuid(12))->menu), u"リスト · 0 項目"_s);
    EXPECT_EQ(MenuRow::subtitle(main->menu), u"放射 · 0 項目"_s);

    // Hover: the delete control on a plain row, never on the default's.
    MenuListView& list = column.listView();
    // The default row is hovered first and the plain row second, so the pointer already rests on
    // row 11 when its delete control is clicked further down.
    test::moveTo(f.listViewport(), f.rowCentre(uuid(10)));
    EXPECT_FALSE(list.showsDelete(column.rowIndex(uuid(10))));
    test::moveTo(f.listViewport(), f.rowCentre(uuid(11)));
    EXPECT_TRUE(list.showsDelete(column.rowIndex(uuid(11))));
    // The first argument is selected, the second hovered.
    EXPECT_EQ(MenuRow::fill(false, true), LurelColors::glassRowHover);
    EXPECT_EQ(MenuRow::fill(true, true), LurelColors::glassSelectionFill) << "selection wins over hover";
    f.shot("profile-pane");

    // A press on the delete control selects nothing; its click deletes the menu.
    test::clickAt(f.listViewport(), f.deleteCentre(uuid(11)));
    // The deletion is written after the click returns, so the row count and the stored ids are
    // read once it has settled.
    f.settle();
    EXPECT_EQ(column.rowCount(), 2);
    // The stored list keeps its order: 10, 11, 12 without 11 is 10, 12.
    EXPECT_EQ(f.stored().menuIDs, (std::vector<QUuid>{uuid(10), uuid(12)}));

    // A click on a row selects it and moves on nothing else.
    test::clickAt(f.listViewport(), f.rowCentre(uuid(12)));
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(12));
    EXPECT_TRUE(column.row(uuid(12))->state.isSelected);
}

// Two independent fixtures: a global profile with a single menu, then an application profile with
// none.
TEST(ProfileEditorPane, GlobalAndEmptyProfilesShowTheirForms) {
    PaneFixture f(std::nullopt);
    f.put({Profile(uuid(1), u"グローバル"_s, std::nullopt, std::nullopt, {uuid(10)})}, {menu(10, "Only")});
    f.open(std::nullopt);
    EXPECT_FALSE(f.column().coreLabelField()->isVisibleTo(&f.column())) << "no centre label on the global profile";
    test::moveTo(f.listViewport(), f.rowCentre(uuid(10)));
    // Row 0 is the only row, and the pointer is over it, so a missing delete control can't be put
    // down to a missing hover.
    EXPECT_FALSE(f.column().listView().showsDelete(0)) << "a profile's only menu offers no delete";

    PaneFixture empty;
    empty.put({empty.appProfile()}, {});
    empty.open();
    EXPECT_TRUE(empty.column().showsEmptyState());
    EXPECT_EQ(empty.column().countText(), u"0 メニュー"_s);
    // With no menus the add pill has to stay usable, since it is the way to a first one.
    EXPECT_TRUE(empty.column().findChild<AddPill*>()->isEnabled());
    empty.shot("profile-pane-empty");
}

TEST(ProfileEditorPane, RingEntryAndCentreLabelAreStored) {
    PaneFixture f;
    f.put({f.appProfile({uuid(10)})}, {menu(10, "Main")});
    f.open();
    auto* globalFirst = f.column().findChild<QAbstractButton*>(u"settings.profile.ringEntry.globalFirst"_s);
    auto* direct = f.column().findChild<QAbstractButton*>(u"settings.profile.ringEntry.direct"_s);
    globalFirst->click(); // already on: nothing
    f.settle();
    // Counting the writes proves more than reading the mode back, which would look the same after
    // a needless write of the same value.
    EXPECT_EQ(f.store->count("updateProfile"), 0);
    direct->click();
    f.settle();
    EXPECT_EQ(f.stored().ringEntry, RingEntryMode::direct);
    // To a reader the two are radio buttons, the stored mode checked; no English state words.
    for (auto [segment, checked] : {std::pair{globalFirst, false}, std::pair{direct, true}}) {
        // Asked of the button itself, so this reads what a screen reader would get for role, state
        // and description.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(segment);
        EXPECT_EQ(read->role(), QAccessible::RadioButton);
        EXPECT_EQ(read->state().checked, checked) << qPrintable(segment->text());
        EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
    }
    globalFirst->click(); // asks; the column sets what is checked once stored
    f.settle();
    EXPECT_EQ(f.stored().ringEntry, RingEntryMode::globalFirst);
    EXPECT_TRUE(globalFirst->isChecked());
    EXPECT_FALSE(direct->isChecked());

    QLineEdit* field = f.column().coreLabelField();
    // setFocus may not deliver a FocusIn while the window is not the active one, so the event is
    // also sent by hand. Without it the field might not count as being edited.
    field->setFocus();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(field, &in);
    field->setText(u"  中央  "_s);
    // Emitting the signal commits the text without a real Return key, and the field stays in its
    // editing state.
    emit field->returnPressed();
    f.settle();
    // The stored label is trimmed: two spaces on each side of the name are dropped, while the
    // field below still holds them.
    EXPECT_EQ(f.stored().coreLabel, u"中央"_s);
    EXPECT_EQ(field->text(), u"  中央  "_s) << "the typed text stays while the field is edited";

    // Still being edited when the pane goes away: committed.
    field->setText(u"Last"_s);
    // No Return is sent for this text, so destroying the pane is what commits it. The write then
    // finishes in settle, on the controller, which the fixture still owns.
    f.pane.reset();
    f.settle();
    EXPECT_EQ(f.stored().coreLabel, u"Last"_s);
}

TEST(ProfileEditorPane, CtrlCOnTheListCopiesTheShownMenuAndShowsTheToast) {
    PaneFixture f;
    f.put({f.appProfile({uuid(10), uuid(11)})}, {menu(10, "Main"), menu(11, "ウィンドウ整理")});
    f.open();
    // The second menu is chosen from outside the pane, so a copy that took the first row instead
    // would be caught.
    f.selection.setSelectedMenuID(uuid(11));
    QWidget* list = f.column().list();
    QKeyEvent plainC(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, u"c"_s);
    QApplication::sendEvent(list, &plainC);
    EXPECT_FALSE(f.pane->model().clipboard().has_value()) << "C alone is no copy";
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(list, &ctrlC);
    ASSERT_TRUE(f.pane->model().clipboard().has_value());
    // The clipboard holds a reference to the menu by its id.
    EXPECT_EQ(*f.pane->model().clipboard()->menuID(), uuid(11));
    CopyToast& toast = f.pane->toast();
    ASSERT_TRUE(toast.notice().has_value());
    EXPECT_EQ(toast.shownName(), u"ウィンドウ整理"_s);
    // A reader finds one line of text, as it is drawn.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&toast);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_EQ(read->text(QAccessible::Name), u"コピーしました ウィンドウ整理"_s);
    EXPECT_EQ(read->childCount(), 0);
    // The toast fades in, so its place and its picture are taken once it is almost fully present.
    ASSERT_TRUE(test::spinUntil([&] { return toast.presence() >= 0.99; }));
    // QRect::bottom is the last row inside the rectangle, one less than the edge. A toast at y 470
    // that is 30 high has bottom 499 and edge 500, which leaves a gap of 20 in a pane 520 high.
    EXPECT_EQ(toast.geometry().bottom() + 1, f.pane->height() - int(CopyToast::bottomGap));
    f.shot("profile-pane-toast");

    // The end comes in two stages: moving the fixture's clock on lets the notice be dropped, and
    // the widget is waited for separately until it hides.
    f.clock.advance(1.8);
    ASSERT_TRUE(test::spinUntil([&] { return !toast.notice().has_value(); }));
    ASSERT_TRUE(test::spinUntil([&] { return toast.isHidden(); }));

    // A long name is cut at 180.
    f.pane->model().setCopied(MenuClipboard::menuRef(uuid(10)), QString(300, u'x'));
    // The 300 letters come down to fewer than 40 characters, with the ellipsis counted among them.
    EXPECT_LT(toast.shownName().size(), 40);
    EXPECT_TRUE(toast.shownName().endsWith(u'…'));
}

// Walks the sheet through its three trigger steps, none, recording and recorded, and then checks
// that name, form and trigger arrive together in the stored menu.
TEST(ProfileEditorPane, SheetCollectsNameFormAndRecordedTrigger) {
    PaneFixture f;
    f.put({f.appProfile({uuid(10)})}, {menu(10, "Main")});
    f.open();
    f.column().findChild<AddPill*>()->click();
    MenuCreateSheet* sheet = f.pane->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), MenuCreateSheet::sheetWidth);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // Blank names: no create, Return does nothing.
    for (const QString& blank : {u"   "_s, u"\u3000\t"_s, QString()}) {
        // The ideographic space U+3000 and the tab count as blank, just like ordinary spaces and a
        // null string.
        sheet->nameField()->setText(blank);
        EXPECT_FALSE(sheet->createButton()->isEnabled());
        // Return is a second way to create, apart from the button, so disabling the button would
        // not be enough to stop it.
        emit sheet->nameField()->returnPressed();
    }
    EXPECT_EQ(f.pane->sheet(), sheet);
    // Outer spaces are trimmed on create, but the one between the two words belongs to the name
    // and is still there in the stored menu.
    sheet->nameField()->setText(u"  ウィンドウ 整理 "_s);
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    // Switching back and forth shows that the cards exclude each other and the last click counts.
    sheet->typeCard(MenuType::list)->click();
    sheet->typeCard(MenuType::pie)->click();
    sheet->typeCard(MenuType::list)->click();
    EXPECT_EQ(sheet->type(), MenuType::list);
    EXPECT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::none);
    sheet->grab().save(test::artifactsDir() + u"/menu-create-sheet-none.png"_s);

    sheet->recordButton()->click();
    EXPECT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::recording);
    ASSERT_NE(sheet->recorder(), nullptr);
    // The record button only brings up the recorder. Its face has to be clicked before it listens.
    sheet->recorder()->face()->click();
    ASSERT_TRUE(sheet->recorder()->session().isRecording());
    ASSERT_TRUE(f.keyboard.type({true, 0, {}, 0})); // A alone: refused, still listening
    EXPECT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::recording);
    ASSERT_TRUE(f.keyboard.type({true, 55, {}, 0})); // Ctrl held
    sheet->grab().save(test::artifactsDir() + u"/menu-create-sheet-recording.png"_s);
    // maskCommand is the flag that reads as Ctrl in this app's label, and key code 46 reads as M,
    // hence the Ctrl+Alt+M expected below.
    const std::uint64_t ctrlAlt = EventFlags::maskCommand | EventFlags::maskAlternate;
    ASSERT_TRUE(f.keyboard.type({true, 46, {}, ctrlAlt}));
    EXPECT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::recorded);
    EXPECT_EQ(sheet->recordedKind(), TriggerKind::hotkey(KeyCombo(46, ctrlAlt)));
    EXPECT_EQ(sheet->findChild<QLabel*>(u"settings.menuCreate.triggerLabel"_s)->text(), u"Ctrl+Alt+M"_s);
    test::drainEvents();
    sheet->grab().save(test::artifactsDir() + u"/menu-create-sheet-recorded.png"_s);

    // Clear, record again, then "やり直す" and create before a new trigger: none handed on.
    sheet->clearButton()->click();
    EXPECT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::none);
    sheet->recordButton()->click();
    sheet->recorder()->face()->click();
    ASSERT_TRUE(f.keyboard.type({true, 46, {}, ctrlAlt}));
    sheet->redoButton()->click();
    // Redo drops the recorded trigger at once, before a new one is typed.
    EXPECT_EQ(sheet->recordedKind(), std::nullopt);
    // After a redo the recorder has to be armed again. The same combination is then recorded, and
    // this is the trigger that create hands on.
    sheet->recorder()->face()->click();
    ASSERT_TRUE(f.keyboard.type({true, 46, {}, ctrlAlt}));
    EXPECT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::recorded);

    // The sheet is closed by this click, so its pointer is not used from here on.
    sheet->createButton()->click();
    EXPECT_EQ(f.pane->sheet(), nullptr) << "the host closes the sheet";
    // The trigger is the last of the three changes that add a menu.
    ASSERT_TRUE(test::spinUntil([&] {
        // Create has already selected the new menu by now, which is why the selection can be
        // dereferenced on the first pass. Waiting for the menu alone would be too early, as it
        // exists before its trigger is added.
        const std::optional<Menu> menu = f.controller.menu(*f.selection.selectedMenuID());
        return menu && !menu->triggers.empty();
    }, 60000));
    f.settle();
    const std::optional<Menu> created = f.controller.menu(*f.selection.selectedMenuID());
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->name, u"ウィンドウ 整理"_s);
    EXPECT_EQ(created->type, MenuType::list);
    ASSERT_EQ(created->triggers.size(), 1u);
    EXPECT_EQ(created->triggers[0].kind(), TriggerKind::hotkey(KeyCombo(46, ctrlAlt)));
    // Once the trigger is recorded and the sheet is gone, the key capture must not stay on.
    EXPECT_FALSE(f.keyboard.isRunning());
}

// Cancels in the middle of a recording, the case where a key capture could be left running behind
// a closed sheet.
TEST(ProfileEditorPane, CancelEndsTheSheetAndItsRecording) {
    PaneFixture f;
    f.put({f.appProfile({uuid(10)})}, {menu(10, "Main")});
    f.open();
    f.pane->openCreateSheet();
    MenuCreateSheet* sheet = f.pane->sheet();
    sheet->nameField()->setText(u"x"_s);
    sheet->recordButton()->click();
    sheet->recorder()->face()->click();
    ASSERT_TRUE(f.hub.isAnyRecording());
    sheet->cancelButton()->click();
    EXPECT_EQ(f.pane->sheet(), nullptr);
    // The recording ends within the cancel click, while the capture is checked only after pending
    // events have run.
    EXPECT_FALSE(f.hub.isAnyRecording());
    test::drainEvents();
    EXPECT_FALSE(f.keyboard.isRunning());
    f.settle();
    // Counted after settle, so a write that started late would still be noticed.
    EXPECT_EQ(f.store->count("addMenu"), 0);
}

// Escape is no way out of the sheet: pressed in the name, on the sheet, or to end a recording, it
// leaves the sheet open with what was typed; "キャンセル" is the way out.
TEST(ProfileEditorPane, EscapeKeepsTheSheetAndItsName) {
    PaneFixture f;
    f.put({f.appProfile({uuid(10)})}, {menu(10, "Main")});
    f.open();
    f.pane->openCreateSheet();
    MenuCreateSheet* sheet = f.pane->sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setText(u"整理"_s);
    // Qt passes an ignored key event on to the parent widget, so Escape in the field may climb to
    // the sheet. Sending it to both covers the two routes.
    for (QWidget* target : {static_cast<QWidget*>(sheet->nameField()), static_cast<QWidget*>(sheet)}) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &escape);
    }
    sheet->recordButton()->click();
    sheet->recorder()->face()->click();
    ASSERT_TRUE(sheet->recorder()->session().isRecording());
    // Key code 53 without modifiers is Escape as the capture reports it. It reaches the recorder
    // through the hub, not as a Qt key event.
    ASSERT_TRUE(f.keyboard.type({true, 53, {}, 0}));
    EXPECT_FALSE(sheet->recorder()->session().isRecording()) << "Escape ends the recording";
    // Gives a close that was merely queued the chance to happen before the sheet is looked for.
    test::drainEvents();
    EXPECT_EQ(f.pane->sheet(), sheet);
    EXPECT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::recording) << "with the recorder at rest";
    EXPECT_EQ(sheet->nameField()->text(), u"整理"_s);
    sheet->cancelButton()->click();
    EXPECT_EQ(f.pane->sheet(), nullptr);
}

// From the keyboard the trigger step keeps the focus through its pages: the record button hands it to
// the recorder, a recorded trigger to "やり直す", the clear button back to the record button; none of
// them lets it fall to the sheet's footer.
TEST(ProfileEditorPane, TheTriggerStepKeepsTheKeyboardFocusThroughItsPages) {
    PaneFixture f;
    f.put({f.appProfile({uuid(10)})}, {menu(10, "Main")});
    f.open();
    f.pane->openCreateSheet();
    MenuCreateSheet* sheet = f.pane->sheet();
    ASSERT_NE(sheet, nullptr);
    // QApplication::focusWidget answers for the active window, so the focus checks mean nothing
    // until the sheet is that window.
    sheet->activateWindow();
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == sheet; }, 5000));
    // Presses and releases Space on whatever has the focus, since a Qt button clicks on the
    // release. The target is fetched once, because the press may move the focus. A failed ASSERT
    // leaves just the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto space = [] {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QApplication::sendEvent(target, &up);
    };

    sheet->recordButton()->setFocus(Qt::TabFocusReason);
    ASSERT_NO_FATAL_FAILURE(space());
    ASSERT_NE(sheet->recorder(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), sheet->recorder()->face());
    // The first Space opened the recorder page; this second one, sent to the face that took over
    // the focus, starts the recording.
    ASSERT_NO_FATAL_FAILURE(space());
    ASSERT_TRUE(sheet->recorder()->session().isRecording()) << "Space arms the recorder";
    EXPECT_EQ(QApplication::focusWidget(), sheet->recorder()->face());
    const std::uint64_t ctrlAlt = EventFlags::maskCommand | EventFlags::maskAlternate;
    ASSERT_TRUE(f.keyboard.type({true, 46, {}, ctrlAlt}));
    ASSERT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::recorded);
    EXPECT_EQ(QApplication::focusWidget(), sheet->redoButton());

    // The focus is on the redo button at this point, so it is moved by hand to the clear button
    // before Space is pressed.
    sheet->clearButton()->setFocus(Qt::TabFocusReason);
    ASSERT_NO_FATAL_FAILURE(space());
    ASSERT_EQ(sheet->triggerStep(), MenuCreateSheet::TriggerStep::none);
    EXPECT_EQ(QApplication::focusWidget(), sheet->recordButton());
    sheet->cancelButton()->click();
}

// A failed write of the menu list's edits is told in the column while no menu's detail (which has its
// own banner) shows, with the error as the text a reader hears; the next good write hides it.
TEST(ProfileEditorPane, AFailedWriteShowsTheColumnBannerUntilAWriteSucceeds) {
    PaneFixture f;
    // With no menus there is nothing to select, so no detail column is built and the error falls
    // to the list column's banner.
    f.put({f.appProfile()}, {});
    f.open();
    SettingsWriteErrorBanner* banner = f.column().banner();
    EXPECT_TRUE(banner->isHidden());

    // Both kinds of write are made to fail, so the add can't succeed whichever it makes first.
    f.store->failProfileWrites = true;
    f.store->failMenuWrites = true;
    f.pane->model().addMenu(u"New"_s, MenuType::pie, std::nullopt);
    f.settle(3);
    test::drainEvents();
    ASSERT_TRUE(f.controller.lastWriteError().has_value());
    EXPECT_EQ(f.column().rowCount(), 0) << "the menu that was not stored is gone";
    EXPECT_EQ(f.pane->detailColumn(), nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(), *f.controller.lastWriteError());
    EXPECT_TRUE(banner->message().startsWith(u"保存に失敗しました"_s)) << banner->message().toStdString();
    // The full message must be the accessible name of at least one label in the banner, however
    // the visible text is laid out.
    const auto texts = banner->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](QLabel* l) { return l->accessibleName() == banner->message(); }))
        << "a reader hears the error";
    f.shot("profile-pane-write-error");

    f.store->failProfileWrites = false;
    f.store->failMenuWrites = false;
    // The good write is a different edit, the ring entry, so the error clears without the failed
    // add being repeated.
    f.column().findChild<QAbstractButton*>(u"settings.profile.ringEntry.direct"_s)->click();
    f.settle();
    test::drainEvents();
    EXPECT_FALSE(f.controller.lastWriteError().has_value());
    EXPECT_TRUE(banner->isHidden());
}
