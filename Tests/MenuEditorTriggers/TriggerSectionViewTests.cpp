/*
 * Drives the trigger section as a user would, through clicks, keys, popovers and the naming sheet,
 * and compares what it shows with what the store holds. An edit goes from a control to the
 * controller, waits for its turn, is written and returns as a snapshot that the rows follow. Tests
 * therefore settle, which ends the writes and then drains the events, before they look at changed
 * rows. Popovers, the recorder and the sheet come and go with the section's state, so pointers to
 * them are fetched again after each opening.
 */
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/MenuEditor/TriggerModePicker.hpp"
#include "Features/Settings/MenuEditor/TriggerNamingSheet.hpp"
#include "Features/Settings/MenuEditor/TriggerRow.hpp"
#include "Features/Settings/MenuEditor/TriggerSection.hpp"
#include "Features/Settings/MenuEditor/TriggerSectionModel.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/ShownAnnouncement.hpp"
#include "Support/TestArtifacts.hpp"
#include "TriggerFixture.hpp"
#include "Utilities/UuidText.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace tessarune;
using test::ctrlShiftSpace;
using test::middleButton;
using test::uuid;

namespace {

using namespace test::macKeys;

class TriggerSectionViewTest : public ::testing::Test {
protected:
    // First, so that it is destroyed last: the window deletes the section as its child, and the
    // section still has the fixture's controllers and recording hub at that moment.
    test::TriggerFixture f;
    QWidget window;
    // Owned by the window. A test that deletes the section early must null this pointer.
    TriggerSection* section = nullptr;

    void make(std::vector<Trigger> triggers, std::vector<SavedTrigger> saved = {}) {
        f.put(std::move(triggers), std::move(saved));
        window.resize(420, 420);
        // Replaces the pointer without deleting an earlier section, so a test that calls make()
        // again has to get rid of the old one first.
        section = new TriggerSection(f.menus, f.library, f.menuID, *f.hub, &window);
        section->setGeometry(10, 10, 400, 400);
        section->show(); // also when the window is up already
        window.show();
    }
    // Lets the started writes end and the rows follow.
    void settle() {
        // The order matters: the writes have to end first, so that draining also handles the
        // events which their snapshots posted.
        f.settle();
        test::drainEvents();
    }
    // Sends press and release straight to the target, with the position in its own coordinates.
    // For the release the held buttons are empty, as Qt reports the state after the event.
    static void click(QWidget* target, QPoint at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            QApplication::sendEvent(target, &event);
        }
    }
    void shoot(const char* name) {
        // No layout manages the section, so its height is fitted by hand. It sits 10 pixels from
        // the top and the extra 20 leave as much below: a section 180 high gives a window of 200.
        section->resize(section->width(), section->sizeHint().height());
        window.resize(window.width(), section->height() + 20);
        window.grab().save(test::artifactsDir() + QStringLiteral("/%1.png").arg(QString::fromUtf8(name)));
    }
};

} // namespace

TEST_F(TriggerSectionViewTest, EmptyAndRecordingStatesShowTheRightParts) {
    struct Case {
        const char* name;
        std::vector<Trigger> triggers;
        bool recording;
        const char* count;
        // Expected only with no triggers and no recording; either one hides the explanation.
        bool explanation;
    };
    const std::vector<Case> cases = {
        {"empty at rest", {}, false, "0", true},
        {"empty while recording", {}, true, "0", false},
        {"one trigger", {Trigger(uuid(1), middleButton(), OperationMode::click)}, false, "1", false},
        {"one trigger while recording", {Trigger(uuid(1), middleButton(), OperationMode::click)}, true, "1", false},
    };
    for (const Case& c : cases) {
        // A fixture of its own per case, apart from the member f, because each case stores a
        // different menu. The host is declared after it and so goes first.
        test::TriggerFixture fixture;
        fixture.put(c.triggers);
        QWidget host;
        auto* view = new TriggerSection(fixture.menus, fixture.library, fixture.menuID, *fixture.hub, &host);
        host.show();
        if (c.recording) {
            // No events are drained after this, so the parts below have to change within the call
            // itself.
            view->model().recordNew();
        }
        EXPECT_EQ(view->countLabel()->text(), QString::fromUtf8(c.count)) << c.name;
        // isVisibleTo() asks about the part relative to the section, so the result does not depend
        // on the state of the window around it.
        EXPECT_EQ(view->explanation()->isVisibleTo(view), c.explanation) << c.name;
        EXPECT_EQ(view->rows().size(), c.triggers.size()) << c.name;
        EXPECT_EQ(view->addButton()->isVisibleTo(view), !c.recording) << c.name;
        EXPECT_EQ(view->recorder() != nullptr, c.recording) << c.name;
        EXPECT_EQ(view->objectName(), A11y::settings::triggerSection);
    }
}

// Each row shows its kind and carries its trigger's identifiers; its controls are named after it.
TEST_F(TriggerSectionViewTest, RowsShowTheKindAndCarryTheTriggersIdentifiers) {
    // The same combination twice is two triggers with their own controls.
    // Written in lower case: the identifiers carry the upper-case form.
    const QUuid lower(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd"));
    make({Trigger(lower, ctrlShiftSpace(), OperationMode::toggle),
          Trigger(uuid(2), ctrlShiftSpace(), OperationMode::releaseOrClick),
          Trigger(uuid(3), middleButton(), OperationMode::click)});
    ASSERT_EQ(section->rows().size(), 3u);
    const TriggerRow* first = section->rows()[0];
    EXPECT_EQ(first->label()->text(), ctrlShiftSpace().displayLabel());
    EXPECT_EQ(first->modePicker()->face()->title(), QStringLiteral("トグル"));
    // The id was given in lower case, 0a1b2c3d and so on; the object name must end in the
    // upper-case form, since lookups by name are case-sensitive.
    EXPECT_EQ(first->deleteButton()->objectName().toStdString(),
              "settings.triggerSection.delete.0A1B2C3D-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(first->modePicker()->objectName().toStdString(),
              "settings.triggerSection.mode.0A1B2C3D-0000-4000-8000-00000000ABCD");
    // Both rows show the same combination, so only the trigger id can tell their controls apart.
    EXPECT_NE(section->rows()[1]->deleteButton()->objectName(), first->deleteButton()->objectName());
    EXPECT_EQ(section->rows()[1]->modePicker()->face()->title(), QStringLiteral("リリースまたはクリック"));
    EXPECT_EQ(TriggerRow::kindSymbol(first->trigger().kind()), QStringLiteral("keyboard"));
    const TriggerRow* mouse = section->rows()[2];
    EXPECT_EQ(mouse->label()->text(), QStringLiteral("ミドル"));
    EXPECT_EQ(TriggerRow::kindSymbol(mouse->trigger().kind()), QStringLiteral("cursorarrow.click"));
    // Readers hear whose controls they are; the tooltips keep their own texts.
    const auto named = [](QWidget* control) { return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name); };
    EXPECT_EQ(named(mouse->deleteButton()), QStringLiteral("「ミドル」を削除"));
    EXPECT_EQ(named(mouse->saveButton()), QStringLiteral("「ミドル」をライブラリに保存"));
    EXPECT_EQ(named(mouse->modePicker()->face()), QStringLiteral("「ミドル」の操作モード"));
    EXPECT_EQ(mouse->deleteButton()->toolTip(), QStringLiteral("トリガーを削除"));
    EXPECT_EQ(named(first->deleteButton()), QStringLiteral("「%1」を削除").arg(ctrlShiftSpace().displayLabel()));
    // No label is cut.
    for (const TriggerRow* row : section->rows()) {
        // A label narrower than its size hint would have to cut its text.
        EXPECT_GE(row->label()->width(), row->label()->sizeHint().width()) << row->label()->text().toStdString();
    }
    shoot("trigger-section-rows");
}

TEST_F(TriggerSectionViewTest, HoverBrightensTheRowsButtons) {
    make({Trigger(uuid(1), middleButton(), OperationMode::click)});
    TriggerRow* row = section->rows()[0];
    // The opacity is what hovering changes, so the test compares the alpha of the glyph colour:
    // 0.3 and 0.32 at rest, 0.55 for both under the pointer.
    const auto alpha = [](const GlyphButton* button) { return button->colour().alphaF(); };
    EXPECT_NEAR(alpha(row->saveButton()), 0.3, 0.01);
    EXPECT_NEAR(alpha(row->deleteButton()), 0.32, 0.01);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    // The event goes to the row and not to a button: entering anywhere on the row has to brighten
    // both.
    QApplication::sendEvent(row, &enter);
    EXPECT_NEAR(alpha(row->saveButton()), 0.55, 0.01);
    EXPECT_NEAR(alpha(row->deleteButton()), 0.55, 0.01);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_NEAR(alpha(row->saveButton()), 0.3, 0.01);
}

TEST_F(TriggerSectionViewTest, AModePickShowsOnlyOnceTheControllerHasTheChange) {
    make({Trigger(uuid(1), ctrlShiftSpace(), OperationMode::releaseOrClick),
          Trigger(uuid(2), middleButton(), OperationMode::click)});
    TriggerRow* row = section->rows()[0];
    // Another edit holds the controller's turn.
    f.menuStore->holdWrites = true;
    // Not awaited on purpose. Its write is held until release(0) below, so waiting here would
    // never end.
    f.menus.removeTrigger(uuid(2), f.menuID);
    ASSERT_TRUE(test::spinUntil([&] { return f.menuStore->heldWrites() == 1; }));

    row->modePicker()->face()->click();
    DropdownOptionList* list = row->modePicker()->list();
    ASSERT_NE(list, nullptr);
    // A reference into the open list. The pick below closes the popover, so neither list nor
    // options may be used after it.
    const auto& options = list->options();
    ASSERT_EQ(options.size(), 3u);
    QStringList titles;
    for (const DropdownOptionRow::Option& option : options) {
        titles << option.title;
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("リリースまたはクリック"), QStringLiteral("クリック"), QStringLiteral("トグル")}));
    EXPECT_TRUE(options[0].isSelected);
    list->pressPaintedElement(2); // as a click on its row
    // Only drains events. settle() would wait for the held removal, which is released further
    // down.
    test::drainEvents();
    EXPECT_EQ(row->modePicker()->popover(), nullptr);
    EXPECT_EQ(row->modePicker()->face()->title(), QStringLiteral("リリースまたはクリック")) << "not applied yet";

    f.menuStore->release(0);
    // With the removal through, the mode change gets its turn and arrives as the second held
    // write, index 1.
    ASSERT_TRUE(test::spinUntil([&] { return f.menuStore->heldWrites() == 2; }));
    f.menuStore->release(1);
    f.menuStore->holdWrites = false;
    settle();
    ASSERT_EQ(section->rows().size(), 1u);
    // Compares the pointers: the row for trigger 1 must be updated in place and not rebuilt, or
    // the pointer taken at the start would dangle in the next check.
    EXPECT_EQ(section->rows()[0], row) << "the row keeps its identity across snapshots";
    EXPECT_EQ(row->modePicker()->face()->title(), QStringLiteral("トグル"));
    EXPECT_EQ(f.stored()[0].operationMode(), OperationMode::toggle);
}

TEST_F(TriggerSectionViewTest, DeleteRemovesTheRowWithoutAsking) {
    make({Trigger(uuid(1), ctrlShiftSpace(), OperationMode::releaseOrClick),
          Trigger(uuid(2), middleButton(), OperationMode::click)});
    section->rows()[0]->deleteButton()->click();
    settle();
    ASSERT_EQ(section->rows().size(), 1u);
    EXPECT_EQ(section->rows()[0]->trigger().id(), uuid(2));
    EXPECT_EQ(section->countLabel()->text(), QStringLiteral("1"));
    // Checked in the store as well, since a row that vanished from view alone would pass the
    // checks above.
    EXPECT_EQ(f.stored().size(), 1u);
}

TEST_F(TriggerSectionViewTest, TheAddListOffersTheLibraryAndARecording) {
    const SavedTrigger saved(uuid(50), QStringLiteral("メインを開く"), middleButton(), OperationMode::toggle);
    make({}, {saved});
    section->addButton()->click();
    ASSERT_NE(section->pickerPopover(), nullptr);
    // The popover's content is a plain widget to its caller, so the cast also checks that it is
    // the library picker.
    auto* picker = qobject_cast<TriggerLibraryPicker*>(section->pickerPopover()->content());
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->list()->rows().size(), 1u);
    EXPECT_EQ(picker->list()->rows()[0].name, QStringLiteral("メインを開く"));

    // Closed by clicking elsewhere: nothing added, no recorder.
    section->pickerPopover()->close();
    test::drainEvents();
    // Closing the popover from outside has to reach the model too; otherwise the model would still
    // hold the picker for open.
    EXPECT_FALSE(section->model().showingPicker());
    EXPECT_EQ(section->recorder(), nullptr);

    section->addButton()->click();
    // Taken from the newly opened popover; the pointer from the first opening must not be used
    // again.
    picker = qobject_cast<TriggerLibraryPicker*>(section->pickerPopover()->content());
    // The list gets its mouse events on the viewport, and the row's rectangle is used as a
    // position in it.
    click(picker->list()->viewport(), picker->list()->rowRect(0).center());
    settle();
    EXPECT_EQ(section->pickerPopover(), nullptr);
    ASSERT_EQ(section->rows().size(), 1u);
    EXPECT_EQ(section->rows()[0]->trigger().kind(), middleButton());
    // A picked entry brings its own mode along, unlike a recorded trigger, which starts as
    // releaseOrClick.
    EXPECT_EQ(section->rows()[0]->trigger().operationMode(), OperationMode::toggle);

    section->addButton()->click();
    picker = qobject_cast<TriggerLibraryPicker*>(section->pickerPopover()->content());
    picker->footerButton()->click();
    test::drainEvents();
    EXPECT_EQ(section->pickerPopover(), nullptr);
    ASSERT_NE(section->recorder(), nullptr);
    EXPECT_FALSE(section->recorder()->session().isRecording()) << "the recorder comes up at rest";
    EXPECT_FALSE(section->addButton()->isVisibleTo(section));
}

TEST_F(TriggerSectionViewTest, ARecordingSurvivesNewSnapshotsAndEndsInANewTrigger) {
    // The ring hotkey has to be on beforehand, or the checks that a capture turns it off and then
    // gives it back would show nothing.
    RingHotkeySetup::setRingHotkeyEnabled(f.hotkeys, true);
    make({Trigger(uuid(1), middleButton(), OperationMode::click)});
    section->model().recordNew();
    TriggerRecorderView* recorder = section->recorder();
    ASSERT_NE(recorder, nullptr);
    // Recording has two stages: recordNew() only brings up the recorder, at rest, and this click
    // starts the capture, which switches the ring hotkey off.
    recorder->face()->click();
    ASSERT_TRUE(recorder->session().isRecording());
    EXPECT_FALSE(f.ringHotkeyOn());
    shoot("trigger-section-recording");

    // Escape cancels the capture; the recorder stays, at rest.
    ASSERT_TRUE(f.keyboard.type({true, macEscape, {}, 0}));
    EXPECT_EQ(section->recorder(), recorder);
    EXPECT_FALSE(recorder->session().isRecording());
    EXPECT_TRUE(f.ringHotkeyOn());

    // Starts a second capture in the same recorder, so the snapshot below arrives while keys are
    // being captured.
    recorder->face()->click();
    // Another edit of the same menu publishes a new snapshot.
    f.menus.setOperationMode(OperationMode::toggle, uuid(1), f.menuID);
    settle();
    EXPECT_EQ(section->rows()[0]->trigger().operationMode(), OperationMode::toggle);
    // The row has followed the snapshot, yet the recorder must be the same object and still
    // capturing: rebuilding it would end the capture under the user's hands.
    EXPECT_EQ(section->recorder(), recorder);
    EXPECT_TRUE(recorder->session().isRecording());

    ASSERT_TRUE(f.keyboard.type({true, macM, {}, EventFlags::maskCommand | EventFlags::maskAlternate}));
    settle();
    // The captured combination takes the recorder away, so the local pointer must not be followed
    // from here on.
    EXPECT_EQ(section->recorder(), nullptr);
    EXPECT_TRUE(section->addButton()->isVisibleTo(section));
    EXPECT_TRUE(f.ringHotkeyOn());
    const std::vector<Trigger> stored = f.stored();
    ASSERT_EQ(stored.size(), 2u);
    // The new trigger is appended behind the existing one, with both modifiers of the typed
    // combination.
    EXPECT_EQ(stored[1].kind(), TriggerKind::hotkey(KeyCombo(macM, EventFlags::maskCommand | EventFlags::maskAlternate)));
    EXPECT_EQ(stored[1].operationMode(), OperationMode::releaseOrClick);
}

TEST_F(TriggerSectionViewTest, ASectionThatGoesWhileRecordingGivesTheKeyboardAndHotkeyBack) {
    RingHotkeySetup::setRingHotkeyEnabled(f.hotkeys, true);
    struct Case {
        const char* how;
        // Gets the section by reference, so that a case which deletes it can also null the test's
        // pointer.
        std::function<void(TriggerSection*& section, QWidget& window)> leave;
    };
    const std::vector<Case> cases{
        {"deleted", [](TriggerSection*& s, QWidget&) { delete std::exchange(s, nullptr); }},
        // Another menu is shown: the pane hides the old column, then deletes it later.
        {"hidden, deleted later", [](TriggerSection*& s, QWidget&) {
             // Hiding comes first because deleteLater() leaves the section alive for a while, and
             // the keyboard must not stay taken for that time.
             s->hide();
             std::exchange(s, nullptr)->deleteLater();
         }},
        {"its window hidden", [](TriggerSection*&, QWidget& w) { w.hide(); }},
    };
    for (const Case& c : cases) {
        // The keyboard, hotkeys and hub are shared by the cases, so a capture left over from one
        // would spoil the next.
        make({});
        section->model().recordNew();
        section->recorder()->face()->click();
        ASSERT_TRUE(f.keyboard.isRunning()) << c.how;
        c.leave(section, window);
        test::drainEvents();
        EXPECT_FALSE(f.keyboard.isRunning()) << c.how;
        EXPECT_TRUE(f.ringHotkeyOn()) << c.how;
        // Does nothing after the first two cases, which nulled the pointer. In the last one the
        // section is merely hidden with its window and is deleted here.
        delete section;
        section = nullptr;
    }
}

TEST_F(TriggerSectionViewTest, TheBookmarkOpensAFreshNamingSheetEachTime) {
    make({Trigger(uuid(1), middleButton(), OperationMode::toggle)});
    section->rows()[0]->saveButton()->click();
    TriggerNamingSheet* sheet = section->namingSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Blocks input to the window it belongs to, not to the whole application.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->kindLabel()->text(), QStringLiteral("ミドル"));
    sheet->nameField()->setText(QStringLiteral("捨てる名前"));
    sheet->cancelButton()->click();
    // The cancelled sheet goes away here, so the pointer has to be read again after the next
    // click.
    test::drainEvents();
    EXPECT_EQ(section->namingSheet(), nullptr);

    section->rows()[0]->saveButton()->click();
    sheet = section->namingSheet();
    ASSERT_NE(sheet, nullptr);
    // The name typed into the cancelled sheet must not come back: the state of one naming does not
    // carry over to another.
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    sheet->nameField()->setText(QStringLiteral("  中クリック\t"));
    sheet->saveButton()->click();
    test::drainEvents();
    EXPECT_EQ(section->namingSheet(), nullptr);
    const std::vector<SavedTrigger> saved = f.storedLibrary();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name(), QStringLiteral("中クリック"));
    // The row is in toggle mode; the library entry does not take that over.
    EXPECT_EQ(saved[0].operationMode(), OperationMode::releaseOrClick);
    // Where the library is not in sight, the section says what was saved, and a reader is told.
    EXPECT_TRUE(test::announcedSoon(section, QStringLiteral("「中クリック」を保存しました")));
    EXPECT_TRUE(section->savedNote()->isVisible());
    EXPECT_EQ(section->savedNote()->text(), QStringLiteral("「中クリック」を保存しました"));
    shoot("trigger-saved-note");
    // The note names a saved trigger, so it has to go with the row it was saved from.
    section->rows()[0]->deleteButton()->click();
    settle();
    EXPECT_FALSE(section->savedNote()->isVisible()) << "it spoke of a row that is gone";
}

// A row deleted from its delete button by the keys: they go to the next row's delete button (the one
// before it for the last; the add button once none is left, heard with why), and a reader is told of
// the deletion once it is stored.
TEST_F(TriggerSectionViewTest, TheKeysOnADeletedRowGoToItsNeighbourAndTheDeletionIsTold) {
    const TriggerKind side = TriggerKind::mouse(3, 0);
    // The cases run on one list and depend on their order. Of rows 1, 2, 3 the first case deletes
    // 1 and the keys go to 2; the second deletes 3, now last at index 1, and they go back to 2;
    // the third deletes 2 and leaves the add button.
    make({Trigger(uuid(1), ctrlShiftSpace(), OperationMode::releaseOrClick),
          Trigger(uuid(2), middleButton(), OperationMode::click), Trigger(uuid(3), side, OperationMode::click)});
    // A widget has the focus only in the active window, so without this hasFocus() could be false
    // for every button.
    QApplication::setActiveWindow(&window);
    struct Case {
        const char* what;
        int row; // deleted
        QString told;
        // A function and not a pointer, because the widget has to be looked up after the deletion,
        // when the rows have moved up.
        std::function<QWidget*()> keysOn;
    };
    const Case cases[] = {
        {"the next row's", 0, ctrlShiftSpace().displayLabel(), [&] { return section->rows()[0]->deleteButton(); }},
        {"the last one: the one before it", 1, side.displayLabel(), [&] { return section->rows()[0]->deleteButton(); }},
        {"none left: the add button", 0, middleButton().displayLabel(), [&] { return section->addButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlyphButton* remove = section->rows()[size_t(c.row)]->deleteButton();
        // The deletion moves the keys on from the button that had them, so the button must hold
        // the focus before it is clicked.
        remove->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(remove->hasFocus());
        remove->click();
        EXPECT_TRUE(test::announcedSoon(section, QStringLiteral("「%1」を削除しました").arg(c.told)));
        // The focus is checked after the rows have followed the deletion, since keysOn() looks up
        // rows by their new index.
        settle();
        EXPECT_TRUE(c.keysOn()->hasFocus());
    }
    // With no rows left the explanation is shown again, and the add button carries its text as a
    // description, so a reader that lands there hears it too.
    EXPECT_EQ(section->addButton()->accessibleDescription(), section->explanation()->text());
    EXPECT_TRUE(f.stored().empty());
}
