/*
 * Real mouse and keyboard input drives the settings page where a menu's name, icon and items are
 * edited, and the results are checked in what gets stored as well as on screen. One group of tests
 * hosts the editor pane in the test's own process, on an in-memory store that it can read
 * directly. The other starts the program, finds its controls over the accessibility bus and
 * follows an edit through to the keys that the opened ring sends to another window. Input, storing
 * and redrawing do not finish together, so a step that builds on an earlier one first waits for
 * the state it needs.
 */
#include "LiveSupport.hpp"

#include "Live/AtSpiSupport.hpp"
#include "Live/LiveEditorServices.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/MenuEditor/MenuDetailHeader.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QPointer>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;

namespace menu_detail_live {

// Pads the number to twelve decimal digits, so did(101) ends in 000000000101. The same number
// gives the same id, which lets a test name an item without keeping it.
QUuid did(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0003-%1").arg(n, 12, 10, QLatin1Char('0'))); }

const QUuid detailProfileID = did(1);
const QUuid detailRingID = did(10);

QString detailShot(const QString& name) {
    return test::artifactsDir() + QStringLiteral("/menu-detail-live-") + name + QStringLiteral(".png");
}

// Command is the Ctrl key here.
using namespace test::macKeys;

// The profile editor of an application in a window, over the real controllers on an in-memory menu
// store and a library file, on a selection of its own as the window's.
struct ColumnHost : LiveEditorServices {
    // The pane's controller and the checks share this store, so a test can tell a stored edit from
    // one that is only shown.
    std::shared_ptr<MenuStore> store = MenuStore::inMemory();
    LiveAppClock clock;
    MenuSelection selection;
    // Declared after the clock and the selection, so it is destroyed before them, and the pane
    // inside it goes while what it was built on still exists.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window as its child widget; this pointer must not be deleted.
    ProfileEditorPane* pane = nullptr;

    ColumnHost() {
        menus.setup(store);
        Menu ring(detailRingID, detailProfileID, QStringLiteral("作業メニュー"));
        // The orders 0, 1 and 4 leave slots 2 and 3 free on purpose: the paste test fills exactly
        // those two and expects the last item to stay at 4.
        ring.items = {MenuItem(did(100), QStringLiteral("コピー"), QStringLiteral("doc.on.doc"), Action::emptyKeystroke(), 0),
                      MenuItem(did(101), QStringLiteral("貼り付け"), QStringLiteral("doc.on.clipboard"),
                               Action::text(QStringLiteral("こんにちは")), 1),
                      MenuItem(did(102), QStringLiteral("検索"), QStringLiteral("magnifyingglass"),
                               Action::urlOpen(QStringLiteral("https://example.org")), 4)};
        // The profile already refers to the ring by id, and the ring itself follows. Both are
        // awaited so that the pane below is built on a filled store.
        test::awaitTask(menus.addProfile(Profile(detailProfileID, QStringLiteral("Editor"), QStringLiteral("org.example.editor"),
                                                 std::nullopt, {detailRingID}, detailRingID)));
        test::awaitTask(menus.addMenu(ring));
        loadLibrary();

        // The aliasing constructor with an empty owner gives a shared_ptr that points at the
        // member clock but never deletes it. It does not keep the clock alive either, so the clock
        // has to outlive its users.
        const auto unownedClock = std::shared_ptr<AppClock>(std::shared_ptr<AppClock>(), &clock);
        pane = new ProfileEditorPane(
            {menus, clock, &hub, nullptr, services(unownedClock)}, QStringLiteral("org.example.editor"),
            selection, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        window->resize(1180, 760);
        window->show();
    }
    // Dereferenced without a check: the pane must already have its detail column, which the tests
    // rely on from the first click.
    MenuDetailColumn& column() const { return *pane->detailColumn(); }
    // What the store holds, not what the controller shows.
    Menu stored() const { return *test::awaitTask(store->menu(detailRingID)); }
};

// Asks the window manager to close the active window, as its close button does.
void closeActiveWindow(OtherClient& client) {
    // With no active window there is nothing to address, and the call returns without sending
    // anything.
    const std::optional<xcb_window_t> window = client.activeWindow();
    if (!window) {
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the payload five 32-bit words, which is why the fields below are written
    // through data32.
    message.format = 32;
    message.window = *window;
    message.type = client.atom("_NET_CLOSE_WINDOW");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager: the user's own request
    // The message goes to the root window and names its target inside. The two substructure masks
    // are what route it to the window manager, which then decides how to close the window; sent to
    // the target itself, it would bypass the manager.
    xcb_send_event(client.xcb(), 0, client.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb_send_event only queues the request, so the connection is synced before the caller goes
    // on to open other windows.
    client.sync();
}

} // namespace menu_detail_live

using namespace menu_detail_live;

// Covers the slot choice of a paste: the first copy goes right after the selected original, the
// second right after the first copy.
TEST(MenuDetailColumnLive, CtrlCAndCtrlVCopyAClickedItemIntoTheNextSlot) {
    ColumnHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    MenuItemListSection* list = host.column().itemList();
    ASSERT_NE(list, nullptr);
    // The row is aimed at in global coordinates, which are only meaningful once the window is
    // exposed.
    input.click(list->rowGlobalRect(list->rowOf(did(101))).center());
    ASSERT_EQ(host.selection.selectedItemID(), did(101));
    // Key chords go to whichever widget holds the focus, so the list's rows must have it before
    // Ctrl+C is sent.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == host.column().itemList()->rows(); }));

    input.chord({key(macCommand), key(macC)});
    // Read without waiting, so the copy has to be complete by the time chord returns.
    ASSERT_TRUE(host.pane->model().clipboard().has_value());
    input.chord({key(macCommand), key(macV)});
    // The second paste must not start before the first is stored, or it would not yet have the new
    // copy to land after.
    ASSERT_TRUE(waitUntil([&] { return host.stored().items.size() == 4; }));
    input.chord({key(macCommand), key(macV)}); // the copy is selected: the second lands after it
    ASSERT_TRUE(waitUntil([&] { return host.stored().items.size() == 5; }));
    // Sorted by slot before comparing, so the check does not depend on the order in which the
    // store keeps the items. From 0, 1, 4 the pastes give 0, 1, 2, 3, 4.
    const std::vector<MenuItem> items = MenuItem::slotOrdered(host.stored().items);
    std::vector<std::pair<QString, int64_t>> shown;
    for (const MenuItem& item : items) {
        shown.emplace_back(item.title, item.order);
    }
    const std::vector<std::pair<QString, int64_t>> expected{
        {QStringLiteral("コピー"), 0}, {QStringLiteral("貼り付け"), 1}, {QStringLiteral("貼り付け"), 2},
        {QStringLiteral("貼り付け"), 3}, {QStringLiteral("検索"), 4}};
    EXPECT_EQ(shown, expected);
    // Index 3 is the second copy; its text shows that a paste carries the action along and not
    // just the title.
    EXPECT_EQ(items[3].action, Action::text(QStringLiteral("こんにちは")));
    EXPECT_TRUE(screenshotTo(*host.window, detailShot(QStringLiteral("pasted"))));
}

// Separates typing from committing: the stored name must stay as it was until the field loses the
// focus.
TEST(MenuDetailColumnLive, ANameTypedAndLeftByAClickElsewhereIsStored) {
    ColumnHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    QLineEdit* field = host.column().header().nameField();
    // Selecting the whole name first makes the typed letters replace it; otherwise they would be
    // added to the old name.
    ASSERT_TRUE(focusAndSelectAll(input, *field));
    input.chord({key(macT)});
    input.chord({key(macO)});
    input.chord({key(macP)});
    EXPECT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("top"); })) << qPrintable(field->text());
    EXPECT_EQ(host.stored().name, QStringLiteral("作業メニュー")) << "nothing is stored while typing";
    // A click on the column's empty space below the items.
    QScrollArea* listColumn = host.column().listColumn();
    // Aims at the middle, 20 pixels above the bottom edge. The three rows must end above that
    // point, or the click would select an item instead.
    input.click(listColumn, QPoint(listColumn->width() / 2, listColumn->height() - 20));
    ASSERT_TRUE(waitUntil([&] { return host.stored().name == QStringLiteral("top"); }));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(host.column().header().nameField()->text(), QStringLiteral("top"));
}

TEST(MenuDetailColumnLive, AnSvgImportedThroughTheRealDialogBecomesTheMenuIcon) {
    ColumnHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    // XDG_DATA_HOME must name a writable folder; if it is unset the path falls at the file
    // system's root, and the open below normally fails the test there.
    const QString svgPath = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/menu-icon.svg");
    {
        // The inner scope closes the file, and so flushes it, before the dialog gets to read it.
        QFile file(svgPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><path d=\"M0 8 L4 0 L8 8 Z\"/></svg>");
    }
    input.click(host.column().header().iconButton());
    // The popover accessor can be null before the popover is made, so existence is tested ahead of
    // visibility.
    ASSERT_TRUE(waitUntil([&] { return host.column().iconPopover() && host.column().iconPopover()->isVisible(); }));
    auto* picker = host.column().iconPopover()->findChild<IconPickerView*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(screenshotTo(*host.column().iconPopover(), detailShot(QStringLiteral("icon-popover"))));
    input.click(picker->tabButton(IconPickerView::Tab::custom));
    ASSERT_TRUE(waitUntil([&] { return picker->importSVGButton() && picker->importSVGButton()->isVisible(); }));
    input.click(picker->importSVGButton());
    QFileDialog* dialog = nullptr;
    // The lookup is repeated on each pass because the dialog appears some time after the click.
    // The found pointer is kept for the steps below.
    ASSERT_TRUE(waitUntil([&] {
        dialog = host.window->findChild<QFileDialog*>(QStringLiteral("settings.iconImport.dialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("取り込む SVG を選択"));
    EXPECT_TRUE(waitUntil([&] { return !host.column().iconPopover() || !host.column().iconPopover()->isVisible(); }))
        << "the import closes the popover";
    // The path is typed into the dialog's file name field.
    ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow() && qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    // execute blocks until xdotool has exited, so Return is sent after the whole path. The test's
    // own event loop stands still meanwhile, and the dialog works through the keys once the next
    // waitUntil runs it.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), svgPath});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    // The icon is optional and may be empty until the import is stored, hence the check before its
    // kind is read.
    ASSERT_TRUE(waitUntil([&] { return host.stored().icon && host.stored().icon->kind() == LurelIcon::Kind::svg; }));
    EXPECT_EQ(host.column().header().iconView()->icon(), *host.stored().icon);
    // Selecting an item changes only what the screenshot below shows; no check depends on it.
    host.selection.setSelectedItemID(did(100));
    EXPECT_TRUE(screenshotTo(*host.window, detailShot(QStringLiteral("column"))));
}

// The picture import's dialog opens on one filter of every picture kind it reads: a folder's PNG,
// JPEG and BMP files are listed together, and nothing else.
TEST(MenuDetailColumnLive, ThePictureImportsDialogListsEveryPictureKindAtOnce) {
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList pictures{QStringLiteral("a.png"), QStringLiteral("b.jpg"), QStringLiteral("c.bmp")};
    // d.txt is the odd one out: it is put in the same folder to prove that the filter hides it.
    for (const QString& name : pictures + QStringList{QStringLiteral("d.txt")}) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A single byte is no valid picture, so a listed file got there by its name and not by its
        // content.
        file.write("x");
    }
    ColumnHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    input.click(host.column().header().iconButton());
    ASSERT_TRUE(waitUntil([&] { return host.column().iconPopover() && host.column().iconPopover()->isVisible(); }));
    auto* picker = host.column().iconPopover()->findChild<IconPickerView*>();
    ASSERT_NE(picker, nullptr);
    input.click(picker->tabButton(IconPickerView::Tab::custom));
    ASSERT_TRUE(waitUntil([&] { return picker->importImageButton() && picker->importImageButton()->isVisible(); }));
    input.click(picker->importImageButton());
    // A QPointer turns null if the dialog is deleted when it closes, which keeps the last wait of
    // this test from touching a dead object.
    QPointer<QFileDialog> dialog;
    ASSERT_TRUE(waitUntil([&] {
        dialog = host.window->findChild<QFileDialog*>(QStringLiteral("settings.iconImport.dialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("取り込む画像を選択"));
    // The filter in force must be the first one offered, so that the user sees the pictures
    // without choosing another.
    EXPECT_EQ(dialog->selectedNameFilter(), dialog->nameFilters().value(0));
    dialog->setDirectory(folder);
    // "listView" is the object name inside Qt's own file dialog. A native platform dialog would
    // have no such child, and the assertion would stop the test.
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    const auto listed = [&] {
        QStringList names;
        // Only the rows under the view's root belong to the open folder; the model itself holds
        // the wider file tree.
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            names << list->model()->index(row, 0, root).data().toString();
        }
        // Sorting makes the comparison independent of the dialog's own order; the expected names
        // are already written in sorted order.
        names.sort();
        return names;
    };
    // The dialog's model reads a folder in the background, so the list fills in gradually and gets
    // up to 15 seconds.
    EXPECT_TRUE(waitUntil([&] { return listed() == pictures; }, 15000))
        << qPrintable(listed().join(u',')) << " under " << qPrintable(dialog->selectedNameFilter());
    EXPECT_TRUE(screenshotTo(*dialog, detailShot(QStringLiteral("picture-import-dialog"))));
    dialog->reject();
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
}

// The real program on fresh folders: in Settings an item is dragged to another slot and a copy of it
// pasted after it; then the global hotkey opens the ring, which shows both, and the moved item's
// selection key sends its Ctrl+C to the window in front, as the copy's key does.
// The real program on fresh folders, its Settings open on the global profile's main menu.
class MenuDetailColumnEndToEnd : public ::testing::Test {
protected:
    // A fatal failure inside a helper only leaves that helper. ASSERT_NO_FATAL_FAILURE passes it
    // on, so no test body runs against a program that failed to start.
    void SetUp() override {
        // Created first because opening Settings by its keys already needs this input's client.
        input.emplace();
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
        ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input->client()));
    }
    // The global profile's main menu as stored, its items in slot order.
    std::vector<MenuItem> storedItems() {
        const std::optional<Menu> menu = storedMainMenu(started.menus());
        // A missing menu gives an empty list, so a waitUntil over it keeps polling instead of
        // dereferencing nothing.
        return menu ? MenuItem::slotOrdered(menu->items) : std::vector<MenuItem>{};
    }

    // Must stay above the two references, which are bound to its members as the fixture is
    // constructed.
    StartedProgram started;
    AccessibilityBus& bus = started.bus;
    std::optional<ProgramUnderTest>& program = started.program;
    std::optional<LiveInput> input;
    // Filled by the accessibility calls and printed when a check on them fails.
    QString output;
};

TEST_F(MenuDetailColumnEndToEnd, AMovedAndPastedItemRunsFromItsNewSlot) {

    // The starter ring: "コピー" (Ctrl+C) in slot 2, "画面をロック" in slot 5.
    const QString copy = QStringLiteral("コピー"), lock = QStringLiteral("画面をロック");
    QMap<QString, QRect> rows = bus.locate(QStringLiteral("Tessarune"), {copy, lock}, output);
    ASSERT_EQ(rows.size(), 2) << qPrintable(output);
    // Taken before the drag, because the drop is judged by the slot that the lock item held until
    // then.
    const std::vector<MenuItem> before = storedItems();
    ASSERT_TRUE(dragByHand(input->client(), rows[copy].center(), rows[lock].center(), {}, 16));
    // Gives the slot of the first item with that title. It is used only before the paste, while
    // the title is still unique.
    const auto slotOf = [](const std::vector<MenuItem>& items, const QString& title) -> std::optional<int64_t> {
        const auto item = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.title == title; });
        return item == items.end() ? std::nullopt : std::optional(item->order);
    };
    ASSERT_TRUE(waitUntil([&] { return slotOf(storedItems(), copy) == slotOf(before, lock); }))
        << "the drop is stored\n" << qPrintable(program->log());
    // Window 0 grabs the whole screen, since Settings belongs to another process and is no widget
    // of this one.
    QGuiApplication::primaryScreen()->grabWindow(0).save(detailShot(QStringLiteral("e2e-settings-moved")));
    // The moved item is selected and the list holds the focus since the press: copy it and paste the
    // copy after it.
    input->chord({key(macCommand), key(macC)});
    input->chord({key(macCommand), key(macV)});
    ASSERT_TRUE(waitUntil([&] { return storedItems().size() == before.size() + 1; }))
        << "the paste is stored\n" << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(detailShot(QStringLiteral("e2e-settings-pasted")));

    // This window stands in for the application the user works in: it takes the focus from
    // Settings and counts the keys that reach it.
    KeyRecorder front;
    front.setWindowTitle(QStringLiteral("front"));
    ASSERT_TRUE(showFocused(front));
    // Key 5 picks slot 5, where the drop put the item; before the drag it was in slot 2.
    ASSERT_TRUE(openRingAndPick(input->client(), macFive, detailShot(QStringLiteral("e2e-ring"))))
        << qPrintable(program->log());
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_C, true) == 1; })) << qPrintable(program->log());
    EXPECT_EQ(front.firstPressModifiers(Qt::Key_C), Qt::ControlModifier);
    EXPECT_EQ(front.count(Qt::Key_5, true), 0) << "the selection key stayed with the ring";
    // The ring has to be gone before the focus is moved and the hotkey is used again.
    ASSERT_TRUE(waitUntil([&] { return !ringWindowShown(input->client().xcb(), input->client().root()); }));

    // The pasted copy in the slot after it runs the same action.
    ASSERT_TRUE(showFocused(front));
    // Slot 6 follows the moved item's slot 5, so that is where the paste must have landed.
    ASSERT_TRUE(openRingAndPick(input->client(), macSix, detailShot(QStringLiteral("e2e-ring-again"))));
    // The recorder's count runs on from the first pick: one press of C from the original and one
    // from the copy make 2.
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_C, true) == 2; })) << qPrintable(program->log());
    EXPECT_FALSE(program->log().contains(QStringLiteral("Action execute failed"))) << qPrintable(program->log());
}

// The real program: an item's action recorded as Ctrl+Shift+K and its title retyped in the
// inspector, Settings closed at once; the ring shows the new title and the item's key sends
// Ctrl+Shift+K to the window in front.
TEST_F(MenuDetailColumnEndToEnd, ARecordedShortcutAndATitleTypedJustBeforeClosingReachTheRing) {

    const QString copy = QStringLiteral("コピー");
    QMap<QString, QRect> found = bus.locate(QStringLiteral("Tessarune"), {copy}, output);
    ASSERT_EQ(found.size(), 1) << qPrintable(output);
    input->click(found[copy].center());
    // The recorder's accessible name contains its current shortcut, so it is found by Ctrl+C here
    // and has to be looked up under another name after recording.
    const QString recorder = QStringLiteral("Ctrl+C クリックで変更"), title = QStringLiteral("text=タイトル");
    found = bus.locate(QStringLiteral("Tessarune"), {recorder, title}, output);
    ASSERT_EQ(found.size(), 2) << qPrintable(output);
    input->click(found[recorder].center());
    // The chord may only be sent once the recorder is listening; earlier, it would not be
    // recorded.
    ASSERT_TRUE(bus.waitForStates(QStringLiteral("Tessarune"), QStringLiteral("キーを押してください…（Esc で取消）"), {}, output))
        << "the recorder is armed\n" << qPrintable(output);
    input->chord({key(macCommand), key(macShift), key(macK)});
    // Recorded and stored: the inspector, rebuilt for the new action, is the one typed into.
    const Action recorded = Action::keystroke(KeyCombo(macK, EventFlags::maskCommand | EventFlags::maskShift));
    // Waiting on the stored action and then on the new label makes sure that the title is not
    // typed into the inspector about to be replaced.
    ASSERT_TRUE(waitUntil([&] { return storedMainMenuAction(started.menus(), copy) == recorded; }))
        << qPrintable(program->log());
    ASSERT_TRUE(bus.waitForStates(QStringLiteral("Tessarune"), QStringLiteral("Ctrl+Shift+K クリックで変更"), {}, output))
        << "the shortcut is shown\n" << qPrintable(output);
    // The title's position was located before the recording and is used again, so the rebuilt
    // inspector must keep the field in the same place.
    ASSERT_TRUE(focusAndSelectAll(bus, *input, QStringLiteral("Tessarune"), title, found[title].center(), output))
        << qPrintable(output);
    // Typed without a wait between the letters and the close: the keys reach the program before the
    // window manager's close does.
    for (const std::uint16_t letter : {macK, macE, macY}) {
        input->chord({key(letter)});
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(detailShot(QStringLiteral("e2e-inspector-typed")));
    closeActiveWindow(input->client()); // well within the title's 0.3 s pause

    KeyRecorder front;
    ASSERT_TRUE(showFocused(front));
    QMap<QString, QRect> ringItems;
    // The item was never moved in this test, so key 2 still picks it. The lookup is handed in as a
    // callback because the ring's items can be located only while it is open, and the pick closes
    // it.
    ASSERT_TRUE(openRingAndPick(input->client(), macTwo, detailShot(QStringLiteral("e2e-ring-retitled")), [&] {
        ringItems = bus.locate(QStringLiteral("Tessarune"), {QStringLiteral("key")}, output);
    })) << qPrintable(program->log());
    EXPECT_EQ(ringItems.size(), 1) << "the ring shows the new title: " << qPrintable(output);
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_K, true) == 1; })) << qPrintable(program->log());
    EXPECT_EQ(front.firstPressModifiers(Qt::Key_K), Qt::ControlModifier | Qt::ShiftModifier);
}
