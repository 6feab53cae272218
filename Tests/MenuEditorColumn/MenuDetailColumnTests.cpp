/*
 * Checks the settings column that shows and edits one menu, from its static helpers up to edits
 * made in an open pane. Most tests fill a ColumnFixture with menus, open the pane, act through
 * widgets or the controller, and compare the column with the menu in the store. Edits finish
 * asynchronously, so a test waits with settle, spinUntil or awaitTask before it reads a stored
 * result. Selecting another menu replaces the column, so pointers taken from it hold only while
 * the same menu stays selected.
 */
#include "Data/Models/Trigger.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "Data/Stores/RecentIconsStore.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/MenuEditor/MenuDetailHeader.hpp"
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Features/Settings/MenuEditor/MenuDomainFieldModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "MenuEditorColumn/ColumnFixture.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Utilities/DetachedTask.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::uuid;

// Both helpers are static and need no open pane. A rename yields the text to write, or nothing
// when there is nothing worth writing.
TEST(MenuDetailHeader, NamingAndKindRules) {
    struct Rename {
        QString draft;
        QString stored;
        // Empty means that no write happens, either because the draft is blank after trimming or
        // because it equals the stored name.
        std::optional<QString> written;
    };
    const std::vector<Rename> renames{
        {u"  Tools  "_s, u"Main"_s, u"Tools"_s},
        {u"\n\tツール\u3000"_s, u"Main"_s, u"ツール"_s}, // line breaks and the ideographic space go too
        {u"   "_s, u"Main"_s, std::nullopt},
        {QString(), u"Main"_s, std::nullopt},
        {u" Main "_s, u"Main"_s, std::nullopt},
        {u"Cafe\u0301"_s, u"Caf\u00e9"_s, std::nullopt}, // canonically the same name
    };
    for (const Rename& r : renames) {
        EXPECT_EQ(MenuDetailHeader::renamed(r.draft, r.stored), r.written) << r.draft.toStdString();
    }
    Menu ring = test::menu(10, "Ring");
    // Items b and c share slot 4, yet the expected line says 3, because it counts items and not
    // filled slots.
    ring.items = {test::item(100, "a", 0), test::item(101, "b", 4), test::item(102, "c", 4)};
    Menu list = test::menu(11, "List");
    list.type = MenuType::list;
    EXPECT_EQ(MenuDetailHeader::kindLine(ring), u"放射 · 3 項目"_s);
    EXPECT_EQ(MenuDetailHeader::kindLine(list), u"リスト · 0 項目"_s);
}

// The decision needs Control to be held. Shift or Alt on top of it change nothing, while either
// key without Control is left alone.
TEST(MenuDetailColumn, OnlyCtrlCAndCtrlVAreClipboardKeys) {
    using Key = MenuDetailColumn::ClipboardKey;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        Key expected;
    };
    const std::vector<Case> cases{
        {Qt::Key_C, Qt::ControlModifier, Key::copy},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, Key::copy},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, Key::paste},
        {Qt::Key_C, Qt::NoModifier, Key::none},
        {Qt::Key_V, Qt::ShiftModifier, Key::none},
        {Qt::Key_C, Qt::MetaModifier, Key::none}, // Super is not the Command key here
        {Qt::Key_X, Qt::ControlModifier, Key::none},
    };
    for (const Case& c : cases) {
        // Key and modifiers are printed on failure, since the loop would otherwise not tell which
        // case broke.
        EXPECT_EQ(MenuDetailColumn::clipboardKey(c.key, c.modifiers), c.expected) << c.key << " " << c.modifiers.toInt();
    }
}

TEST(MenuDetailColumn, ShowsTheSelectedMenusHeaderAndNothingWithoutAMenu) {
    test::ColumnFixture f;
    f.putStandard();
    // No menu is selected by the test itself; opening the pane already lands on menu 10.
    f.open();
    MenuDetailColumn* column = f.column();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->menuID(), uuid(10));
    EXPECT_EQ(column->header().nameField()->text(), u"Ring"_s);
    EXPECT_EQ(column->header().kindLabel()->text(), u"放射 · 3 項目"_s);
    EXPECT_EQ(column->header().iconView()->icon(), LurelIcon::sfSymbol(u"circle.grid.cross"_s));
    EXPECT_LE(column->listColumn()->width(), MenuDetailColumn::listColumnMaxWidth);
    EXPECT_NE(column->inspector().emptyState(), nullptr) << "no item selected";
    f.shot("menu-detail-column-ring");

    f.select(uuid(11));
    // The column is fetched again after the selection, as the earlier pointer belongs to the
    // column of menu 10.
    ASSERT_NE(f.column(), nullptr);
    EXPECT_EQ(f.column()->header().kindLabel()->text(), u"リスト · 0 項目"_s);
    EXPECT_EQ(f.column()->header().iconView()->icon(), LurelIcon::sfSymbol(u"list.bullet"_s));
    f.shot("menu-detail-column-empty-list");

    test::ColumnFixture none;
    // The profile exists but holds no menus, so there is nothing to select and no column is built.
    none.put({none.appProfile()}, {});
    none.open();
    EXPECT_EQ(none.column(), nullptr);
}

TEST(MenuDetailColumn, ASnapshotOfTheSameMenuKeepsTheColumnAnotherMenuGetsAFreshOne) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    // A QPointer turns null when its object is destroyed, which lets the test check later that the
    // old column is gone without touching freed memory.
    QPointer<MenuDetailColumn> first = f.column();
    QLineEdit* field = first->header().nameField();
    // The focus puts the name into editing. Outside editing the field follows the stored name, so
    // the rename below would replace the typed text.
    f.focusIn(field);
    field->setText(u"Typed"_s);

    // A rename from elsewhere while the name is edited: same column, the typed text stays.
    test::awaitTask(f.controller.changeMenu(uuid(10), [](Menu& m) {
        m.name = u"Elsewhere"_s;
        // The extra item changes the count from 3 to 4. The kind label then proves that the
        // publish reached the column, although the name field ignored it.
        m.items.push_back(test::item(103, "d", 7));
        return true;
    }));
    f.drain();
    EXPECT_EQ(f.column(), first.data());
    EXPECT_EQ(field->text(), u"Typed"_s);
    EXPECT_EQ(first->header().kindLabel()->text(), u"放射 · 4 項目"_s);

    // Another menu: a fresh column; the one going away commits what was typed.
    f.select(uuid(11));
    // The commit starts while the old column is going away, so its result is awaited on the
    // controller's menu 10 and not on the widget.
    ASSERT_TRUE(test::spinUntil([&] { return f.controller.menu(uuid(10))->name == u"Typed"_s; }, 60000));
    f.settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(f.column(), nullptr);
    EXPECT_EQ(f.pane->findChildren<MenuDetailColumn*>().size(), 1)
        << "the commit's own publish, during the swap, makes no second column";
    // The typed name has to land in menu 10, even though menu 11 is the selected one by the time
    // it is written.
    EXPECT_EQ(f.storedMenu(uuid(10)).name, u"Typed"_s);
    EXPECT_EQ(f.storedMenu(uuid(10)).items.size(), 4u) << "the rename kept the item added meanwhile";
}

// One field goes through the whole cycle of hovering, editing, committing and refusing. The steps
// build on each other: the hover state, the focus and the write count all carry over.
TEST(MenuDetailColumn, TheNameIsStoredTrimmedOnReturnOrFocusLossAndBlankNamesAreNot) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    QLineEdit* field = f.column()->header().nameField();
    MenuNameRow* row = f.column()->header().nameRow();
    EXPECT_EQ(row->look(), MenuNameRow::Look::plain);
    test::hover(row, true);
    EXPECT_EQ(row->look(), MenuNameRow::Look::hovered);
    EXPECT_TRUE(row->showsPencil());

    f.focusIn(field);
    EXPECT_EQ(row->look(), MenuNameRow::Look::editing);
    EXPECT_FALSE(row->showsPencil()) << "no pencil while editing";
    field->setText(u"  Tools  "_s);
    // The focus loss alone has to commit the draft, and the field then shows the trimmed name
    // instead of the typed spaces.
    f.focusOut(field); // clicking away, no Return
    f.settle();
    EXPECT_EQ(f.storedMenu(uuid(10)).name, u"Tools"_s);
    EXPECT_EQ(field->text(), u"Tools"_s) << "follows the stored name once not edited";
    // The pointer was never moved off the row, so the pencil comes back as soon as editing ends.
    EXPECT_TRUE(row->showsPencil());
    test::hover(row, false);
    EXPECT_EQ(row->look(), MenuNameRow::Look::plain);

    f.focusIn(field);
    field->setText(u"   "_s);
    emit field->returnPressed();
    f.settle();
    EXPECT_EQ(field->text(), u"Tools"_s) << "a blank name puts the stored one back";
    // The single write is the rename to Tools. The blank draft reached the commit and was dropped
    // there without touching the store.
    EXPECT_EQ(f.store->count("updateMenu"), 1);

    // No new focusIn is needed here, because the Return above left the field in editing.
    field->setText(u"Again"_s);
    emit field->returnPressed(); // Return commits and the field stays in editing
    f.settle();
    EXPECT_EQ(f.storedMenu(uuid(10)).name, u"Again"_s);
    EXPECT_EQ(row->look(), MenuNameRow::Look::editing);

    // A 10,000-character name is stored whole and the field keeps to its width.
    field->setText(QString(10000, u'名'));
    f.focusOut(field);
    f.settle();
    EXPECT_EQ(f.storedMenu(uuid(10)).name.size(), 10000);
    // The width limit guards the layout: the field must scroll a long text, not grow with it and
    // push the column wider.
    EXPECT_LE(field->width(), 400);
}

TEST(MenuDetailColumn, TheInspectorEditsTheSelectedItemAndTheListTakesTheFocus) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    // Qt reports a focus widget only for the active window, so the focus check below needs the
    // pane activated first.
    f.pane->activateWindow();
    MenuDetailColumn* column = f.column();
    f.selectItem(uuid(101));
    ASSERT_NE(column->inspector().editor(), nullptr);
    EXPECT_EQ(column->inspector().editor()->initialItem().id(), uuid(101));
    EXPECT_EQ(QApplication::focusWidget(), column->itemList()->rows()) << "Ctrl+C works right after the click";

    // The item moves to another slot while the title is being typed: the commit keeps the new slot.
    column->inspector().editor()->setTitle(u"Renamed"_s);
    test::awaitTask(f.controller.changeMenu(uuid(10), [](Menu& m) {
        // Only the order field changes, the position in the vector does not, so index 1 still
        // means item 101 in the checks below.
        m.items[1].order = 9;
        return true;
    }));
    f.clock.advance(0.3); // the typing pause ends on a later turn of the event loop
    ASSERT_TRUE(test::spinUntil([&] { return f.controller.menu(uuid(10))->items[1].title == u"Renamed"_s; }, 60000));
    f.settle();
    const Menu stored = f.storedMenu(uuid(10));
    EXPECT_EQ(stored.items[1].title, u"Renamed"_s);
    // Had the commit written back the item as it was when the editor opened, the new slot 9 would
    // be lost. Only the title may change.
    EXPECT_EQ(stored.items[1].order, 9);

    // A selection that names no item of this menu: the empty inspector.
    f.selectItem(uuid(555));
    EXPECT_EQ(column->inspector().editor(), nullptr);
    EXPECT_NE(column->inspector().emptyState(), nullptr);
}

// Every publish reaches the inspector; it reads the controller's menus where they are, so a
// publish copies none of them, and a rename elsewhere shows at the next look.
TEST(MenuDetailColumn, TheInspectorReadsTheMenusFromTheControllerWithoutCopyingThem) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    f.selectItem(uuid(101));
    InspectorEditor* editor = f.column()->inspector().editor();
    ASSERT_NE(editor, nullptr);
    // The addresses are compared, not the contents. An equal copy would fail here, which is what
    // makes this a check against copying.
    EXPECT_EQ(&editor->allMenus(), &f.controller.menus());
    // The change is made to menu 11 while an item of menu 10 is in the inspector, so the editor
    // can learn of it only through the shared menus.
    test::awaitTask(f.controller.changeMenu(uuid(11), [](Menu& m) {
        m.name = u"Renamed list"_s;
        return true;
    }));
    f.settle();
    ASSERT_EQ(f.column()->inspector().editor(), editor) << "the same item keeps its editor";
    EXPECT_EQ(&editor->allMenus(), &f.controller.menus());
    const std::vector<Menu> candidates = editor->openMenuCandidates();
    // The one candidate is menu 11 under its new name; the menu that holds the edited item is not
    // offered.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().name, u"Renamed list"_s);
}

// The item list reads a list's items where the controller keeps them, through each publish; a menu
// stored out of slot order is shown sorted.
TEST(MenuDetailColumn, TheItemListShowsTheStoredItemsInPlaceWhenStoredInSlotOrder) {
    test::ColumnFixture f;
    Menu ring = test::menu(10, "Ring");
    // The ring is stored against its slot order, with slot 4 before slot 0, while the list below
    // is stored as 0, 1, 2. One menu needs sorting for display and the other does not.
    ring.items = {test::item(100, "a", 4), test::item(101, "b", 0)};
    Menu list = test::menu(11, "List");
    list.type = MenuType::list;
    list.items = {test::item(110, "x", 0), test::item(111, "y", 1), test::item(112, "z", 2)};
    // The id passed last makes the pane open on menu 11, so the list that needs no sorting is
    // looked at first.
    f.put({f.appProfile({uuid(10), uuid(11)}, uuid(11))}, {ring, list});
    f.open();
    // This looks up the current column on each call, because selecting another menu replaces it.
    // The pointer it returns allows the checks to compare where the items live.
    const auto shownItems = [&] { return &f.column()->itemList()->rows()->listModel().items(); };
    ASSERT_NE(f.column(), nullptr);
    EXPECT_EQ(shownItems(), &f.controller.sharedMenu(uuid(11))->items);

    test::awaitTask(f.controller.changeMenu(uuid(11), [](Menu& m) {
        m.items[1].title = u"renamed"_s;
        return true;
    }));
    f.settle();
    // The menu is taken again after the change, so that the rows are compared with what the
    // controller holds now and not with the earlier state.
    const SharedMenu renamed = f.controller.sharedMenu(uuid(11));
    EXPECT_EQ(shownItems(), &renamed->items);
    EXPECT_EQ(f.column()->itemList()->content().items[1].title, u"renamed"_s);

    f.select(uuid(10));
    ASSERT_NE(f.column(), nullptr);
    const std::vector<MenuItem>& sorted = *shownItems();
    // A sorted view needs a vector of its own, so the address must differ from the stored one.
    // Sorting in place would have reordered the controller's menu.
    EXPECT_NE(&sorted, &f.controller.sharedMenu(uuid(10))->items);
    ASSERT_EQ(sorted.size(), 2u);
    // Item 101 has order 0 and item 100 has order 4, so they swap places compared with how they
    // are stored.
    EXPECT_EQ(sorted[0].id(), uuid(101));
    EXPECT_EQ(sorted[1].id(), uuid(100));
}

// Three imports run in turn: an unreadable file, a cancelled chooser and a good file. Only the
// last may write, so the write count must go from 0 to 1.
TEST(MenuDetailColumn, AnImportedIconIsStoredAndARefusedOneChangesNothing) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    QTemporaryDir source;
    MenuDetailColumn* column = f.column();

    // The refusal shows itself only as a log line on standard output, so capturing has to start
    // before the import does.
    testing::internal::CaptureStdout();
    column->importMenuIcon(true);
    ASSERT_EQ(f.chooser->kinds, std::vector<IconFileKind>{IconFileKind::svg});
    f.chooser->answer(test::writeFile(source, u"bad.svg"_s, "<svg"));
    // The read happens on a pool thread. Fetching the captured output before it ends could miss
    // the log line.
    ASSERT_TRUE(test::awaitPoolWork()) << "the file is read";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[SettingsView] menu icon import failed: not a readable SVG file"), std::string::npos) << out;
    f.settle();
    EXPECT_EQ(f.store->count("updateMenu"), 0);
    EXPECT_FALSE(f.storedMenu(uuid(10)).icon.has_value());

    column->importMenuIcon(false);
    // A chooser closed without a file answers with nothing, which has to end the import without a
    // write.
    f.chooser->answer(std::nullopt); // cancelled
    f.settle();
    EXPECT_EQ(f.store->count("updateMenu"), 0);

    column->importMenuIcon(true);
    f.chooser->answer(test::writeFile(source, u"ok.svg"_s, test::goodIconSvg));
    // The write comes only after the file was read and copied, so the test waits for it to reach
    // the store before it settles.
    ASSERT_TRUE(test::spinUntil([&] { return f.store->count("updateMenu") == 1; }));
    f.settle();
    const std::optional<LurelIcon> icon = f.storedMenu(uuid(10)).icon;
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->kind(), LurelIcon::Kind::svg);
    EXPECT_TRUE(SVGIconStore().url(*icon).has_value()) << "copied into the icons folder";
    // An imported icon also goes to the front of the recent icons, where it can be picked again
    // without another import.
    EXPECT_EQ(RecentIconsStore::load().front(), *icon);
    EXPECT_EQ(column->header().iconView()->icon(), *icon);
}

TEST(MenuDetailColumn, PickingAnIconStoresItAndKeepsThePopoverOpen) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    MenuDetailColumn* column = f.column();
    column->header().iconButton()->click();
    ASSERT_NE(column->iconPopover(), nullptr);
    column->setMenuIcon(LurelIcon::emoji(u"🍣"_s));
    // Unlike a rename to the same name, which writes nothing, picking an equal icon is not
    // filtered out. That is why two writes are expected below.
    column->setMenuIcon(LurelIcon::emoji(u"🍣"_s)); // the same icon is written again
    f.settle();
    EXPECT_EQ(f.storedMenu(uuid(10)).icon, LurelIcon::emoji(u"🍣"_s));
    EXPECT_EQ(f.store->count("updateMenu"), 2);
    EXPECT_NE(column->iconPopover(), nullptr) << "a pick leaves the popover open";
    f.shot("menu-detail-icon-popover");
}

TEST(MenuDetailColumn, CtrlCAndCtrlVOnTheListColumnCopyAndPasteItems) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    QWidget* list = f.column()->listColumn();
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        // Qt creates events as accepted. Clearing the flag first makes the returned value mean
        // that some handler really took the key.
        event.setAccepted(false);
        QApplication::sendEvent(list, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier)) << "handled with nothing selected too";
    // The key was taken, but with no item selected it must neither fill the clipboard nor announce
    // a copy.
    EXPECT_FALSE(f.pane->model().clipboard().has_value());
    EXPECT_FALSE(f.pane->model().copyNotice().has_value());

    f.selectItem(uuid(101));
    EXPECT_FALSE(press(Qt::Key_C, Qt::NoModifier));
    EXPECT_FALSE(f.pane->model().clipboard().has_value());
    EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(f.pane->model().clipboard().has_value());
    EXPECT_EQ(f.pane->model().clipboard()->item()->id(), uuid(101));
    EXPECT_EQ(f.pane->model().copyNotice()->name, u"b"_s);

    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    // This is checked before settling, so the selection has to move to the copy without waiting
    // for the write to finish.
    EXPECT_NE(f.selection.selectedItemID(), uuid(101)) << "the copy is selected at once";
    f.settle();
    EXPECT_FALSE(press(Qt::Key_V, Qt::ControlModifier, true)) << "a held key's repeats are not ours";
    f.settle();
    const std::vector<MenuItem> items = MenuItem::slotOrdered(f.storedMenu(uuid(10)).items);
    // Three items plus one copy make 4. A fifth would mean that the auto-repeated key press had
    // pasted as well.
    ASSERT_EQ(items.size(), 4u);
    // Sorted by slot, the copy of b sits at index 2 with order 2, directly behind the original.
    // The item that was third now comes after it.
    EXPECT_EQ(items[2].title, u"b"_s);
    EXPECT_EQ(items[2].order, 2) << "the slot after the selected item";
    EXPECT_EQ(items[2].id(), f.selection.selectedItemID());
    ASSERT_NE(f.column()->itemList(), nullptr);
    EXPECT_GE(f.column()->itemList()->rowOf(items[2].id()), 0) << "the list shows the pasted row";
}

TEST(MenuDetailColumn, TheSiteBlockShowsForBrowserProfilesWithThePreviewOnlyForARoutedDomain) {
    // The decision rests on the application id alone, and a profile without an id does not count
    // as a browser.
    ASSERT_TRUE(MenuDetailColumn::isBrowserProfile(u"google-chrome"_s));
    EXPECT_FALSE(MenuDetailColumn::isBrowserProfile(u"org.example.app"_s));
    EXPECT_FALSE(MenuDetailColumn::isBrowserProfile(std::nullopt));

    test::ColumnFixture f(u"google-chrome"_s);
    Menu site = test::menu(10, "Video");
    site.urlDomain = u"video.example"_s;
    Menu other = test::menu(11, "Other");
    Menu plain = test::menu(12, "Plain");
    // Menu 12 goes last because it is also the profile's separately named menu. Only menu 10 has a
    // domain at the start.
    f.put({Profile(uuid(1), u"Chrome"_s, u"google-chrome"_s, std::nullopt, {uuid(10), uuid(11), uuid(12)}, uuid(12))},
          {site, other, plain});
    f.open(u"google-chrome"_s);
    f.select(uuid(11));
    ASSERT_NE(f.column()->domainField(), nullptr) << "a browser profile's menu without a domain: the field";
    // Either state will do for a menu without a domain: no preview widget at all, or one that
    // exists but is hidden.
    EXPECT_TRUE(f.column()->routingPreview() == nullptr || f.column()->routingPreview()->isHidden());

    // A second menu claims the site: the shown one's preview warns of the conflict.
    test::awaitTask(f.controller.changeMenu(uuid(12), [](Menu& m) {
        // The leading www does not make it another site, so this claim collides with video.example
        // on menu 10.
        m.urlDomain = u"www.video.example"_s;
        return true;
    }));
    f.select(uuid(10));
    MenuSiteRoutingPreview* preview = f.column()->routingPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isHidden());
    EXPECT_EQ(preview->preview().domain, u"video.example"_s);
    EXPECT_TRUE(preview->preview().conflict);
    f.shot("menu-detail-column-site-conflict");

    // Committing a domain goes through the menu's change.
    f.column()->domainField()->model().setText(u"https://news.example/today"_s);
    f.column()->domainField()->model().commit();
    f.settle();
    EXPECT_EQ(f.storedMenu(uuid(10)).urlDomain, u"news.example"_s);
    // Menu 10 has moved to news.example, so menu 12 is the only one left claiming the video site
    // and the warning goes away.
    EXPECT_FALSE(f.column()->routingPreview()->preview().conflict);

    test::ColumnFixture app;
    app.putStandard();
    app.open();
    EXPECT_EQ(app.column()->domainField(), nullptr) << "no site block outside browser profiles";
    EXPECT_EQ(app.column()->routingPreview(), nullptr);
}

// The light palette once passed the text colour where Qt takes the button colour: scroll bars and
// dialog buttons drew almost black.
TEST(LightPaletteShades, ButtonsAndTheirShadesAreLight) {
    const QPalette palette = LightPalette::make();
    // Lightness runs from 0 to 255, so the bounds demand a clearly light button and a shade that
    // is at least not dark. Exact colours stay free to change.
    EXPECT_GT(palette.color(QPalette::Button).lightness(), 200);
    EXPECT_GT(palette.color(QPalette::Mid).lightness(), 120);
    // The text roles are checked as well, because swapping two colours could make the button light
    // and its label unreadable.
    EXPECT_EQ(palette.color(QPalette::ButtonText), LurelColors::textOnLight);
    EXPECT_EQ(palette.color(QPalette::WindowText), LurelColors::textOnLight);
}

// A trigger being written while the name is committed and an icon picked: each edit applies to the
// menu as the edits before it left it, so none of them undoes another.
TEST(MenuDetailColumn, QuickEditsOfTheHeaderAndTheTriggersAllLand) {
    test::ColumnFixture f;
    f.putStandard();
    f.open();
    // The store now keeps each write waiting until it is released. That holds the trigger's write
    // open while the name and the icon are edited.
    f.store->holdWrites = true;
    const Trigger trigger(uuid(300), TriggerKind::mouse(3, 0), OperationMode::click);
    // The task is started without waiting for it; awaiting it here would block, as its write is
    // being held.
    startDetached(&f.controller, f.controller.addTrigger(trigger, uuid(10)), u"adding a trigger"_s);
    QLineEdit* field = f.column()->header().nameField();
    f.focusIn(field);
    field->setText(u"Renamed"_s);
    f.focusOut(field);
    f.column()->setMenuIcon(LurelIcon::emoji(u"🍵"_s));
    // Writes are let through one at a time. The held count includes those already released, so for
    // write 2 the loop waits until the count is 3.
    for (int write = 0; write < 3; ++write) {
        ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() > write; })) << write;
        f.store->release(write);
    }
    f.settle();
    const Menu stored = f.storedMenu(uuid(10));
    // If any edit had started from the menu as it was before the others, one of these three values
    // would have been overwritten.
    EXPECT_EQ(stored.name, u"Renamed"_s);
    EXPECT_EQ(stored.icon, LurelIcon::emoji(u"🍵"_s));
    ASSERT_EQ(stored.triggers.size(), 1u);
    EXPECT_EQ(stored.triggers.front().id(), uuid(300));
}

TEST(MenuDetailColumn, AnotherItemEasesIntoTheInspectorUnlessMotionIsReduced) {
    test::ColumnFixture f;
    f.putStandard();
    FakeDesktopMotionSettings motion;
    // The fake settings are put in place before the pane opens, so the test and not the desktop
    // decides about motion.
    f.motion = &motion;
    f.open();
    MenuDetailColumn* column = f.column();
    EXPECT_FALSE(column->inspectorFading()) << "the column's first item shows at once";
    // Looked at before the event loop runs again: under load its first turns can outlast the fade.
    f.selection.setSelectedItemID(uuid(100));
    EXPECT_TRUE(column->inspectorFading());
    // The fade runs on the event loop, so the test keeps the loop turning until it ends.
    ASSERT_TRUE(test::spinUntil([&] { return !column->inspectorFading(); }, 2000));
    EXPECT_EQ(column->inspector().graphicsEffect(), nullptr) << "no effect stays behind";

    // The setting changes while the column is open and has to apply to the very next selection,
    // without reopening the pane.
    motion.setReduceMotion(true);
    f.selectItem(uuid(101));
    EXPECT_FALSE(column->inspectorFading());
    // Without the fade the inspector must still switch to the new item; only the easing is left
    // out.
    EXPECT_EQ(column->inspector().editor()->initialItem().id(), uuid(101));
}
