/*
 * Drives the item inspector with real key presses and clicks in a shown window, then checks what
 * was stored in the menu. A host object sets up menus with a single item, places the inspector
 * over them and passes its edits to the controller as detached tasks. Since storing is
 * asynchronous, a step is confirmed by waiting on the stored item, not by reading it once. Those
 * waits also keep the order: a popover or dialog has to be open before it is clicked, and has to
 * be gone before the next control is used. Screenshots are taken along the way.
 */
#include "LiveSupport.hpp"

#include "Live/LiveEditorServices.hpp"

#include "Data/Models/SavedAction.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/InspectorButton.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/ActionLibraryButton.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/Inspector/SaveActionToLibrarySheet.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace inspector_live_tests {

// The number is padded with zeros to twelve digits and becomes the last group of the id, so
// lid(10) ends in 000000000010 and lid(500) in 000000000500. Distinct numbers give distinct ids.
QUuid lid(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0002-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// LiveHost files its menu under profileID, and stored() finds it again through menuID, so the host
// and the tests must use the same constants.
const QUuid profileID = lid(1);
const QUuid menuID = lid(10);
const QUuid itemID = lid(100);

// Mac key codes of the letters the tests type.
using namespace test::macKeys;

// shot("new-item") gives inspector-live-new-item.png in the artifacts folder; two shots with one
// name would share a file, so each name is used once.
QString shot(const QString& name) { return test::artifactsDir() + QStringLiteral("/inspector-live-") + name + QStringLiteral(".png"); }

// A plain window hosting the inspector over a menus controller and a library on real stores; every
// commit goes through commitItem, so the tests read what was stored.
struct LiveHost : LiveEditorServices {
    // A test can reset the window to destroy the inspector while the controllers in the base live
    // on, which is how the first test reads the store after closing.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window as its parent. Once the window is reset this pointer is stale, and
    // panel() must no longer be called.
    ItemInspector* inspector = nullptr;

    // The order matters: the store is set up first, then the profile, then the menu that refers to
    // it. Each addition is awaited, so the inspector starts on finished data.
    explicit LiveHost(MenuItem item, std::vector<SavedAction> saved = {}) {
        menus.setup(MenuStore::inMemory());
        Menu menu(menuID, profileID, QStringLiteral("ライブメニュー"));
        menu.items = {item};
        test::awaitTask(menus.addProfile(Profile(profileID, QStringLiteral("p"))));
        test::awaitTask(menus.addMenu(menu));
        // The library is loaded before the given actions are added to it, one after another.
        loadLibrary();
        for (const SavedAction& action : saved) {
            test::awaitTask(library.addAction(action));
        }

        inspector = new ItemInspector(services(std::make_shared<LiveAppClock>()), window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(inspector);
        window->resize(ItemInspector::columnWidth, 860);
        // The callbacks capture the controller instead of the host. The window is a member of the
        // derived struct and so goes before the base, which keeps the controller valid for as long
        // as the inspector can call back.
        MenusController* controller = &menus;
        // The first callback reads the current menus at each call. Its return type is spelled out
        // because a lambda would otherwise return the vector by value, a copy instead of a
        // reference to the live list.
        inspector->setItem(menu, [controller]() -> const std::vector<Menu>& { return controller->menus(); }, item, [controller](const QUuid& id, const MenuItemEdit& edit) {
            // The commit is tied to the controller, not to the inspector, so an edit handed over
            // while the window is being destroyed can still finish.
            startDetached(controller, controller->commitItem(id, edit), QStringLiteral("commit item"));
        });
        window->show();
    }
    // Returns a copy of the first item, the only one the host adds, so a later commit does not
    // change a result already taken. The menu must exist, since the lookup is dereferenced.
    MenuItem stored() const { return menus.menu(menuID)->items.front(); }
    InspectorPanel& panel() const { return *inspector->panel(); }
};

// Each key is a chord of its own, so {macA, macB} types "a" and then "b" instead of holding both.
// Each code must have an X keycode, because the lookup is dereferenced.
void type(LiveInput& input, std::initializer_list<std::uint16_t> macKeys) {
    for (const std::uint16_t key : macKeys) {
        input.chord({*KeyCodeMap::xKeycode(key)});
    }
}

} // namespace inspector_live_tests

using namespace inspector_live_tests;

TEST(InspectorLiveTest, ATitleTypedJustBeforeTheHostClosesIsStoredComplete) {
    LiveHost host(MenuItem(itemID, QStringLiteral("x"), LurelIcon::emoji(QStringLiteral("✏️")), Action::text(QStringLiteral("t")), 0));
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    input.click(host.panel().titleField());
    // The click leaves the cursor wherever it hit the text. Moving it to the end without selecting
    // makes the letters follow the "x", giving "xabc" instead of replacing or splitting it.
    host.panel().titleField()->end(false);
    type(input, {macA, macB, macC});
    // The letters have to be in the field before the window goes; otherwise a short title could
    // mean late input as well as a lost edit.
    ASSERT_EQ(host.panel().titleField()->text(), QStringLiteral("xabc"));
    host.window.reset(); // at once: well within the 0.3 s pause
    ASSERT_TRUE(waitUntil([&] { return host.stored().title == QStringLiteral("xabc"); }));
}

TEST(InspectorLiveTest, KindIconSelectionKeyAndLibraryByRealInput) {
    const SavedAction saved(lid(500), QStringLiteral("挨拶"), Action::text(QStringLiteral("こんにちは")), std::nullopt,
                            LurelIcon::emoji(QStringLiteral("👋")));
    // The title and icon here count as automatic, which the next step relies on: choosing a kind
    // replaces both.
    LiveHost host(MenuItem(itemID, QStringLiteral("新規アクション"), QStringLiteral("command"), Action::emptyKeystroke(), 0), {saved});
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    InspectorPanel& panel = host.panel();
    EXPECT_TRUE(screenshotTo(*host.window, shot(QStringLiteral("new-item"))));

    // The window kind: automatic title and icon, stored at once.
    input.click(panel.kindPicker()->face());
    // The pointer is tested before its visibility, as the popover may not exist until the click
    // has been handled.
    ASSERT_TRUE(waitUntil([&] { return panel.kindPicker()->popover() && panel.kindPicker()->popover()->isVisible(); }));
    EXPECT_TRUE(screenshotTo(*panel.kindPicker()->popover(), shot(QStringLiteral("kind-popover"))));
    DropdownOptionList* kinds = panel.kindPicker()->list();
    // Rows count from zero, and row 5 is the window kind, so a new order of kinds needs a new
    // number here. The rectangle is in viewport coordinates, so the viewport takes the click.
    input.click(kinds->viewport(), kinds->rowRect(5).center());
    ASSERT_TRUE(waitUntil([&] { return host.stored().action == Action::windowManagement(WindowOp::leftHalf); }));
    // Title and icon are read without a wait of their own, so they must arrive in the same commit
    // as the action.
    EXPECT_EQ(host.stored().title, QStringLiteral("左半分"));
    EXPECT_EQ(host.stored().icon, LurelIcon::sfSymbol(QStringLiteral("macwindow")));
    EXPECT_TRUE(screenshotTo(*host.window, shot(QStringLiteral("window-kind"))));

    // "a" then "b" as selection key: the field keeps "b", which is stored. A click while the kind's
    // popover is still on its way out only closes it, so the field is clicked once it has gone.
    ASSERT_TRUE(waitUntil([&] {
        return !(panel.kindPicker()->popover() && panel.kindPicker()->popover()->isVisible()) &&
               QApplication::activePopupWidget() == nullptr;
    }));
    input.click(panel.selectionKeyField());
    // Typed keys go to whatever has the focus, so typing waits until the field has it.
    ASSERT_TRUE(waitUntil([&] { return panel.selectionKeyField()->hasFocus(); }));
    type(input, {macA});
    // Waiting for "a" to be stored separates the two letters, so "b" is seen to replace a value
    // already committed.
    ASSERT_TRUE(waitUntil([&] { return host.stored().selectionKey == QStringLiteral("a"); }));
    type(input, {macB});
    ASSERT_TRUE(waitUntil([&] { return host.stored().selectionKey == QStringLiteral("b"); }));
    EXPECT_EQ(panel.selectionKeyField()->text(), QStringLiteral("b"));

    // A symbol picked in the icon picker.
    input.click(panel.iconButton());
    ASSERT_TRUE(waitUntil([&] { return panel.iconPopover() && panel.iconPopover()->isVisible(); }));
    // The same picker serves the SVG step below, so the popover has to stay open after a symbol is
    // picked.
    auto* picker = panel.iconPopover()->findChild<IconPickerView*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(screenshotTo(*panel.iconPopover(), shot(QStringLiteral("icon-popover"))));
    IconGridView* grid = picker->symbolsTab()->grid();
    // Read before the click, so the stored icon is compared with the symbol that cell 0 showed at
    // that moment.
    const QString first = picker->symbolsTab()->visibleSymbols().value(0);
    input.click(grid->viewport(), grid->cellRect(0).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return host.stored().icon == LurelIcon::sfSymbol(first); }));
    // A picked icon is no longer automatic. The title has not been edited by hand and still is,
    // which is why the library step below can rename the item.
    EXPECT_FALSE(panel.editor().state().iconIsAuto);

    // An SVG imported through the real file dialog: its path typed, Return.
    const QString svgPath = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/probe.svg");
    {
        // The inner scope closes the file, so its content is written out before the dialog opens
        // it. The data folder must already exist, since opening a file does not create folders.
        QFile file(svgPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><circle cx=\"4\" cy=\"4\" r=\"4\"/></svg>");
    }
    input.click(picker->tabButton(IconPickerView::Tab::custom));
    ASSERT_TRUE(waitUntil([&] { return picker->importSVGButton() && picker->importSVGButton()->isVisible(); }));
    input.click(picker->importSVGButton());
    QPointer<QFileDialog> dialog; // goes once it has closed
    ASSERT_TRUE(waitUntil([&] {
        // Searched again on each pass, because the dialog appears only after the click is handled.
        // It is found by object name among the window's descendants.
        dialog = host.window->findChild<QFileDialog*>(QStringLiteral("settings.iconImport.dialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("取り込む SVG を選択"));
    // The path is typed into the dialog's file name field.
    ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow() && qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    EXPECT_TRUE(screenshotTo(*dialog, shot(QStringLiteral("import-dialog"))));
    // xdotool types into the focused window, hence the wait for an active dialog and a focused
    // line edit. Each call blocks until the tool exits, so Return comes after the whole path.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), svgPath});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return host.stored().icon.kind() == LurelIcon::Kind::svg; }));
    // The dialog is modal: a click while it is still on its way out would be refused.
    ASSERT_TRUE(waitUntil([&] {
        return (!dialog || !dialog->isVisible()) && QApplication::activeModalWidget() == nullptr &&
               QApplication::activePopupWidget() == nullptr;
    }));

    // A saved action picked from the library: its text and icon; the title was automatic, so its name.
    input.click(panel.libraryButton());
    ASSERT_TRUE(waitUntil([&] { return panel.libraryPopover() && panel.libraryPopover()->isVisible(); }));
    EXPECT_TRUE(screenshotTo(*panel.libraryPopover(), shot(QStringLiteral("library-popover"))));
    auto* list = panel.libraryPopover()->findChild<SavedPickList*>();
    ASSERT_NE(list, nullptr);
    // This list takes the click itself, with no viewport in between. Row 0 is the one action the
    // host was given.
    input.click(list, list->rowRect(0).center());
    ASSERT_TRUE(waitUntil([&] { return host.stored().action == Action::text(QStringLiteral("こんにちは")); }));
    EXPECT_EQ(host.stored().title, QStringLiteral("挨拶"));
    EXPECT_TRUE(screenshotTo(*host.window, shot(QStringLiteral("text-kind"))));

    // The current action saved to the library under the title.
    input.click(panel.saveButton());
    ASSERT_TRUE(waitUntil([&] { return panel.savePopover() && panel.savePopover()->isVisible(); }));
    auto* sheet = panel.savePopover()->findChild<SaveActionToLibrarySheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(screenshotTo(*panel.savePopover(), shot(QStringLiteral("save-sheet"))));
    // The name in the sheet is left as proposed, so the entry must take the item's title, which
    // the library step set.
    input.click(sheet->saveButton());
    // The library began with one action, so two means that saving added an entry.
    ASSERT_TRUE(waitUntil([&] { return host.library.library().savedActions.size() == 2; }));
    const SavedAction& added = host.library.library().savedActions.back();
    EXPECT_EQ(added.name(), QStringLiteral("挨拶"));
    EXPECT_EQ(added.value(), Action::text(QStringLiteral("こんにちは")));
    // Name and value equal those of the action picked earlier, so only the id shows that this is a
    // separate entry.
    EXPECT_NE(added.id(), saved.id());
    // Where the library is out of sight, the save is said beside the button.
    ASSERT_TRUE(waitUntil([&] { return panel.librarySavedNote()->isVisible(); }));
    EXPECT_EQ(panel.librarySavedNote()->text(), QStringLiteral("「挨拶」を保存しました"));
    EXPECT_TRUE(screenshotTo(*host.window, shot(QStringLiteral("saved-to-library"))));
}
