/*
 * Drives a trigger section on an X11 display by clicks and key chords, checking the widgets and
 * the stores behind them. The fixture feeds one X11 connection to the key grabs, the keyboard
 * capture and the hotkeys, puts a recording hub over them, and loads both controllers from seeded
 * stores before the section is built. The test is one story of recording, changing the mode,
 * saving and deleting; each stage works on what the one before left, so their order matters.
 * Changes reach widgets and stores some time after a click, so results are waited for, and the
 * menu's triggers are read through storedTriggers().
 */
#include "LiveSupport.hpp"

#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionRow.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"
#include "Features/Settings/MenuEditor/TriggerModePicker.hpp"
#include "Features/Settings/MenuEditor/TriggerNamingSheet.hpp"
#include "Features/Settings/MenuEditor/TriggerRow.hpp"
#include "Features/Settings/MenuEditor/TriggerSection.hpp"
#include "Features/Settings/MenuEditor/TriggerSectionModel.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11KeyboardCapture.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;
using test::awaitTask;

namespace {

using namespace test::macKeys;

// Pads n in decimal to the last twelve digits: uuid(10) ends in 000000000010. Different small
// numbers thus give different, repeatable ids.
QUuid uuid(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The order of the members matters: grabs, keyboard and hotkeys are built from those above them,
// and destruction runs the other way round.
class TriggerSectionLiveTest : public ::testing::Test {
protected:
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    KeyGrabTable grabs{connection};
    X11KeyboardCapture keyboard{connection, &grabs};
    GrabTableGlobalHotkeys hotkeys{grabs};
    // Built in SetUp, after the ring hotkey is configured, and released in TearDown, after the
    // section that was given a reference to it.
    std::unique_ptr<KeyRecordingHub> hub;
    std::shared_ptr<test::ScriptableMenuStore> menuStore = std::make_shared<test::ScriptableMenuStore>();
    std::shared_ptr<test::ScriptableLibraryStore> libraryStore = std::make_shared<test::ScriptableLibraryStore>();
    MenusController menus;
    GlobalLibraryController library;
    const QUuid menuID = uuid(10);
    QWidget window;
    // A child of the window, but deleted in TearDown already, because the hub must outlive it. A
    // deleted child leaves its parent, so the window does not delete it again.
    TriggerSection* section = nullptr;
    LiveInput input;

    void SetUp() override {
        ASSERT_TRUE(connection->isAvailable());
        // The ring hotkey does nothing when pressed. It is registered and enabled only so that the
        // test can see it go off during a recording and come back afterwards.
        RingHotkeySetup::configure(hotkeys, [] {});
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, true);
        hub = std::make_unique<KeyRecordingHub>(&keyboard, &hotkeys);
        menus.setup(menuStore);
        library.setup(libraryStore);
        Menu menu(menuID, uuid(1), u"Main"_s);
        // This trigger becomes row 0 and the recorded one row 1. Its click mode differs from the
        // modes seen later on the recorded trigger, so a change to the wrong row would show.
        menu.triggers = {Trigger(uuid(2), TriggerKind::mouse(2, 0), OperationMode::click)};
        // The menu has to be in the store before the controller loads, or the section would have
        // no menu to show.
        awaitTask(menuStore->inner->addMenus({menu}));
        awaitTask(menus.load());
        libraryStore->stored.savedTriggers = {
            SavedTrigger(uuid(50), u"メインを開く"_s, TriggerKind::mouse(3, 0), OperationMode::toggle)};
        awaitTask(library.load());

        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        section = new TriggerSection(menus, library, menuID, *hub, &window);
        layout->addWidget(section);
        layout->addStretch(1);
        window.setWindowTitle(u"trigger section"_s);
        window.resize(440, 420);
        window.move(40, 40);
        window.show();
        ASSERT_TRUE(waitExposed(window));
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so section and hub may still be
    // null; both lines allow for that.
    void TearDown() override {
        delete section;
        hub.reset();
    }
    // What the stores hold once every change started so far has had its turn.
    std::vector<Trigger> storedTriggers() {
        // No trigger has this id, so nothing is removed. The call only queues behind the changes
        // already started, and waiting for it waits for them too.
        awaitTask(menus.removeTrigger(uuid(999999), menuID));
        return awaitTask(menuStore->inner->menu(menuID))->triggers;
    }
    void shoot(QWidget& widget, const char* name) {
        EXPECT_TRUE(screenshotTo(widget, test::artifactsDir() + u"/trigger-section-live-"_s + QString::fromLatin1(name) +
                                             u".png"_s));
    }
    // Sends one chord per letter. Only the letters of "live" have a key code here; at() throws for
    // any other, so a new text needs its letters added.
    void type(const QString& letters) {
        const std::map<QChar, std::uint16_t> codes{{u'l', macL}, {u'i', macI}, {u'v', macV}, {u'e', macE}};
        for (const QChar c : letters) {
            input.chord({key(codes.at(c))});
        }
    }
};

} // namespace

TEST_F(TriggerSectionLiveTest, RecordATriggerChangeItsModeSaveItToTheLibraryAndDeleteIt) {
    // The add list, then a new recording from it.
    input.click(section->addButton());
    ASSERT_TRUE(waitUntil([&] { return section->pickerPopover() != nullptr && section->pickerPopover()->isVisible(); }));
    auto* picker = qobject_cast<TriggerLibraryPicker*>(section->pickerPopover()->content());
    ASSERT_NE(picker, nullptr);
    // The one saved trigger that SetUp put into the library.
    EXPECT_EQ(picker->list()->rows().size(), 1u);
    shoot(*section->pickerPopover(), "add-list");
    input.click(picker->footerButton());
    ASSERT_TRUE(waitUntil([&] { return section->recorder() != nullptr && section->recorder()->isVisible(); }));
    EXPECT_FALSE(section->model().showingPicker());

    input.click(section->recorder()->face());
    ASSERT_TRUE(waitUntil([&] { return section->recorder()->session().isRecording(); }));
    // The hotkey is off while the recorder listens, so that a recorded chord cannot set it off; it
    // must be on again once the recording has ended.
    EXPECT_FALSE(hotkeys.isEnabled(RingHotkeySetup::toggleLurelRing()));
    shoot(window, "recording");
    input.chord({key(macCommand), key(macOption), key(macM)});
    // The recorder goes away by itself once the chord is taken, leaving the seeded row and the new
    // one.
    ASSERT_TRUE(waitUntil([&] { return section->recorder() == nullptr && section->rows().size() == 2; }));
    EXPECT_TRUE(hotkeys.isEnabled(RingHotkeySetup::toggleLurelRing()));
    std::vector<Trigger> stored = storedTriggers();
    ASSERT_EQ(stored.size(), 2u);
    const TriggerKind ctrlAltM = TriggerKind::hotkey(KeyCombo(macM, EventFlags::maskCommand | EventFlags::maskAlternate));
    EXPECT_EQ(stored[1].kind(), ctrlAltM);
    // The mode a new recording starts with. The test later picks toggle, so the two stay
    // distinguishable.
    EXPECT_EQ(stored[1].operationMode(), OperationMode::releaseOrClick);

    // Its mode, through the row's dropdown.
    TriggerRow* row = section->rows()[1];
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
    input.click(row->modePicker()->face());
    ASSERT_TRUE(waitUntil([&] { return row->modePicker()->popover() != nullptr && row->modePicker()->popover()->isVisible(); }));
    const QList<DropdownOptionRow*> options = row->modePicker()->rows();
    ASSERT_EQ(options.size(), 3);
    shoot(*row->modePicker()->popover(), "mode-list");
    input.click(options[2]);
    // The third option is toggle, and the face shows its title once the choice has been taken
    // over.
    ASSERT_TRUE(waitUntil([&] { return row->modePicker()->face()->title() == u"トグル"_s; }));
    stored = storedTriggers();
    EXPECT_EQ(stored[1].operationMode(), OperationMode::toggle);
    EXPECT_EQ(stored[0].operationMode(), OperationMode::click);
    shoot(window, "rows");

    // Saved under a typed name; the row's mode stays behind.
    input.click(row->saveButton());
    ASSERT_TRUE(waitUntil([&] { return section->namingSheet() != nullptr && section->namingSheet()->isVisible(); }));
    TriggerNamingSheet* sheet = section->namingSheet();
    ASSERT_TRUE(waitExposed(*sheet));
    input.click(sheet->nameField());
    // Without the focus in the field, the typed letters would go elsewhere.
    ASSERT_TRUE(waitUntil([&] { return sheet->nameField()->hasFocus(); }));
    type(u"live"_s);
    EXPECT_EQ(sheet->nameField()->text(), u"live"_s);
    shoot(*sheet, "naming-sheet");
    input.click(sheet->saveButton());
    ASSERT_TRUE(waitUntil([&] { return section->namingSheet() == nullptr; }));
    // The window manager hands the keys back to the sheet's owner once it has taken the sheet away.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); })) << "the sheet's owner is active again";
    ASSERT_TRUE(waitUntil([&] { return libraryStore->stored.savedTriggers.size() == 2; }));
    EXPECT_EQ(libraryStore->stored.savedTriggers[1].name(), u"live"_s);
    EXPECT_EQ(libraryStore->stored.savedTriggers[1].kind(), ctrlAltM);
    // The row is on toggle by now, yet the library entry has releaseOrClick.
    EXPECT_EQ(libraryStore->stored.savedTriggers[1].operationMode(), OperationMode::releaseOrClick);

    // Deleted by its cross, without a question.
    input.click(section->rows()[0]->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return section->rows().size() == 1; }));
    stored = storedTriggers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind(), ctrlAltM);
}
