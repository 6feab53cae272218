// The item operations of one menu against the real menus controller.

#include "MenuOpsFixture.hpp"

#include "Data/Models/MenuItemEdit.hpp"
#include "Utilities/DetachedTask.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;
using namespace Qt::StringLiterals;

namespace {

// The editor-made item of `menu` with that id, as stored.
std::optional<MenuItem> itemOf(const Menu& menu, const std::optional<QUuid>& id) {
    // Returns the first stored match, so with a repeated id the later item is not reachable this
    // way. An empty id gives nullopt, which lets callers pass the selection straight in without a
    // check.
    for (const MenuItem& item : menu.items) {
        if (id && item.id() == *id) {
            return item;
        }
    }
    return std::nullopt;
}

// Copies each field but the title from `item`. The edit has no place for the order, so a commit
// built here from an outdated item cannot bring back its old slot.
MenuItemEdit renamed(const MenuItem& item, const QString& title) {
    return MenuItemEdit{item.id(), title, item.icon, item.action, item.selectionKey, item.labelDisplay};
}

} // namespace

// Six changes are started without waiting for one another, so each has to be worked out at its own
// turn, from the menu the previous one left. Had they been computed at call time, the last write
// would overwrite the others with a menu that lacks them.
TEST(MenuItemOperations, QuickEditsAllLandOnTheLatestMenu) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0 B1 C2 D3 E4"_s)});
    MenuItemOperations ops = f.ops();
    f.store->holdWrites = true;
    // The first change is published and its write held; the rest wait for their turns, each started
    // from a menu that does not hold the changes before it yet.
    ops.setDomain(u"example.org"_s);
    f.selection.setSelectedItemID(letterID(u"C"_s));
    // The 7 is a slot the copy must not inherit: with C in slot 2 selected, the paste goes to slot
    // 3.
    f.clipboard.content = MenuClipboard::action(letterItem(u"Q"_s, 7));
    ASSERT_TRUE(ops.pasteClipboard());
    const std::optional<QUuid> first = f.selection.selectedItemID();
    // This paste anchors on the item the first paste has just selected. The controller's menu does
    // not hold that item yet, so the final slot can be found only once the first paste has been
    // applied.
    ASSERT_TRUE(ops.pasteClipboard());
    const std::optional<QUuid> second = f.selection.selectedItemID();
    ASSERT_NE(first, second);
    // Slot 9 is free, so nothing is swapped. The commit on the next line is built from an A with
    // order 0, and that stale slot has to lose against this move.
    ops.moveItemToSlot(letterID(u"A"_s), 9);
    ops.commitItem(renamed(letterItem(u"A"_s, 0), u"renamed"_s));
    // The held count shows that the domain change has reached the store. Reading the controller
    // earlier could find the menu from before the change was published.
    ASSERT_TRUE(spinUntil([&] { return f.store->heldWrites() == 1; }));
    EXPECT_EQ(f.controller.menu(opsID(10))->urlDomain, u"example.org"_s) << "published before its write";

    f.releaseAll();
    const Menu stored = f.stored();
    EXPECT_EQ(stored.urlDomain, u"example.org"_s);
    ASSERT_TRUE(itemOf(stored, first) && itemOf(stored, second));
    // The first copy takes slot 3 and pushes D to 4 and E to 5; the second takes slot 4 and pushes
    // them on to 5 and 6.
    EXPECT_EQ(itemOf(stored, first)->order, 3) << "after the selected item";
    EXPECT_EQ(itemOf(stored, second)->order, 4) << "after the first paste, which was not stored when it started";
    EXPECT_EQ(itemOf(stored, first)->title, u"Item Q"_s);
    const MenuItem a = *itemOf(stored, letterID(u"A"_s));
    EXPECT_EQ(a.order, 9) << "the commit keeps the slot the item was moved to";
    EXPECT_EQ(a.title, u"renamed"_s);
    EXPECT_EQ(itemOf(stored, letterID(u"D"_s))->order, 5);
    EXPECT_EQ(itemOf(stored, letterID(u"E"_s))->order, 6);
    // Compares whole menus, so a field that differs between what the controller publishes and what
    // the store holds also fails here.
    EXPECT_EQ(f.controller.menu(opsID(10)), stored);
    EXPECT_EQ(f.controller.lastWriteError(), std::nullopt);
}

// Slot 7 belongs to C, so moving B there swaps the two: C goes to 2 and B to 7. The commit that
// follows knows B from slot 2, and must change the title without undoing either half of the swap.
TEST(MenuItemOperations, ACommitAfterASwapKeepsBothItemsWhereTheyWereMoved) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0 B2 C7"_s)});
    MenuItemOperations ops = f.ops();
    // The inspector still holds B as it was in slot 2 when it commits.
    const MenuItem inspected = f.stored().items[1];
    // With writes held, the commit is queued before the swap is stored, so the two really overlap.
    f.store->holdWrites = true;
    ops.moveItemToSlot(letterID(u"B"_s), 7);
    EXPECT_EQ(f.selection.selectedItemID(), letterID(u"B"_s)) << "selected at once";
    ops.commitItem(renamed(inspected, u"edited"_s));
    f.releaseAll();
    EXPECT_EQ(f.storedSlots(), "A0 C2 B7");
    EXPECT_EQ(itemOf(f.stored(), letterID(u"B"_s))->title, u"edited"_s);

    // A commit for an item deleted in the meantime writes nothing.
    f.store->holdWrites = false;
    ops.removeItem(letterID(u"B"_s));
    // The removal has to finish before the recorded calls are cleared, or its own write could be
    // counted against the late commit.
    f.settle();
    f.store->calls.clear();
    ops.commitItem(renamed(inspected, u"late"_s));
    f.settle();
    EXPECT_EQ(f.store->count("updateMenu"), 0);
    // C stays in slot 2, since removing B from slot 7 leaves nothing above it to move down.
    EXPECT_EQ(f.storedSlots(), "A0 C2");
}

// With the store refusing menu writes, the added item must be missing from both the store and the
// controller, while the selection, set when the call was made, keeps the id of an item that was
// not saved.
TEST(MenuItemOperations, AFailedWriteShowsTheErrorAndLeavesTheStoredMenu) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0 B1"_s)});
    MenuItemOperations ops = f.ops();
    f.store->failMenuWrites = true;
    ops.addItem();
    const std::optional<QUuid> added = f.selection.selectedItemID();
    ASSERT_TRUE(added) << "the selection is set before the write";
    // The error and the restored menu can be checked only after the write has come back, unlike
    // the selection above.
    f.settle();
    EXPECT_EQ(f.controller.lastWriteError(), u"保存に失敗しました（メニュー更新）"_s);
    EXPECT_EQ(f.storedSlots(), "A0 B1");
    EXPECT_EQ(f.controller.menu(opsID(10)), f.stored()) << "the failed change does not stay applied";
    EXPECT_EQ(f.selection.selectedItemID(), added) << "nothing undoes the selection";

    f.store->failMenuWrites = false;
    // A0 B1 is numbered without gaps already, so compacting has no order to change here; the
    // domain on the next line is new data for the store.
    ops.compactOrders();
    ops.setDomain(u"a.example"_s);
    f.settle();
    EXPECT_EQ(f.controller.lastWriteError(), std::nullopt) << "cleared by the next write that succeeds";
}

// Covers the two outcomes of adding: a free slot gives a new, selected item, while a taken slot or
// a full ring leaves both the menu and the selection as they were.
TEST(MenuItemOperations, AddingSelectsTheNewItemUnlessNothingCanBeAdded) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0 B1 C2 E4"_s),
           MenuOpsFixture::ring(u"A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 L11"_s, 11)});
    MenuItemOperations ops = f.ops();
    // Slots 0, 1, 2 and 4 are taken, so this item goes to 3, the lowest free one. Its selection is
    // soon replaced by that of the item for slot 6.
    ops.addItem();
    ops.addItemAtSlot(6);
    const std::optional<QUuid> atSix = f.selection.selectedItemID();
    ops.addItemAtSlot(1); // taken
    EXPECT_EQ(f.selection.selectedItemID(), atSix);
    f.settle();
    const Menu stored = f.stored();
    EXPECT_EQ(stored.items.size(), 6u);
    // New ring items are appended to the stored sequence whatever their slot. The menu started
    // with four, so index 4 is the first one added.
    EXPECT_EQ(stored.items[4].order, 3);
    EXPECT_EQ(stored.items[4].title, u"新規アクション"_s);
    EXPECT_EQ(itemOf(stored, atSix)->order, 6);

    MenuItemOperations full = f.ops(11);
    // Both menus share one selection, so C serves as a marker: if a refused call below selected
    // its item, the last check would see it.
    f.selection.setSelectedItemID(letterID(u"C"_s));
    f.store->calls.clear();
    full.addItem();
    full.addItemAtSlot(3);
    // Pushing does not help in a full ring, because no neighbour has a free slot to move to.
    full.insert(letterItem(u"N"_s, 0), 2, true);
    f.settle();
    EXPECT_EQ(f.store->count("updateMenu"), 0);
    EXPECT_EQ(f.selection.selectedItemID(), letterID(u"C"_s));
}

// Removing an item moves down just the unbroken run of slots after it. Without B1, C2 and D3
// become C1 and D2, but F5 stays put because slot 4 was empty.
TEST(MenuItemOperations, DeletingClosesTheRunAndClearsOnlyItsOwnSelection) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0 B1 C2 D3 F5"_s)});
    MenuItemOperations ops = f.ops();
    f.selection.setSelectedItemID(letterID(u"A"_s));
    ops.removeItem(letterID(u"B"_s));
    EXPECT_EQ(f.selection.selectedItemID(), letterID(u"A"_s));
    f.settle();
    EXPECT_EQ(f.storedSlots(), "A0 C1 D2 F5");
    ops.removeItem(letterID(u"A"_s));
    // Checked before settling: the selection is cleared by the call itself and does not wait for
    // the write.
    EXPECT_EQ(f.selection.selectedItemID(), std::nullopt);
    f.settle();
    // C1 and D2 move down into the slot A left, and the gap before F5 stops the run again.
    EXPECT_EQ(f.storedSlots(), "C0 D1 F5");
}

// Compacting numbers the items from 0 by their order and breaks ties by stored sequence. In A3 B3
// C1 D3, C comes first with 0, then A, B and D get 1, 2 and 3. Negative orders and orders past the
// ring sort the same way, so A14 B0 C12 D99 ends as B0 C1 A2 D3.
TEST(MenuItemOperations, CompactingGivesItemsThatShareASlotTheirOwn) {
    struct Case {
        const char* what;
        QString items;
        const char* expected; // stored sequence
    };
    const std::vector<Case> cases = {
        {"gaps", u"A0 B3 C7"_s, "A0 B1 C2"},
        {"repeated slots", u"A3 B3 C1 D3"_s, "A1 B2 C0 D3"},
        {"negative orders", u"A-2 B5 C-2"_s, "A0 B2 C1"},
        {"orders past the ring", u"A14 B0 C12 D99"_s, "A2 B0 C1 D3"},
        {"one id twice", u"A4 B2 A4"_s, "A1 B0 A2"},
    };
    for (const Case& c : cases) {
        MenuOpsFixture f;
        f.put({MenuOpsFixture::ring(c.items)});
        f.ops().compactOrders();
        f.settle();
        // Uses the stored sequence instead of the view by slot, which shows that compacting
        // changes the numbers without rearranging the items.
        EXPECT_EQ(notation(f.stored().items), c.expected) << c.what;
    }
}

// The removal takes the first stored A and leaves the second. B1 and A2 then move down to 0 and 1;
// had the last A gone instead, the result would read A0 B1.
TEST(MenuItemOperations, DeletingOneOfTwoItemsWithOneIDKeepsTheOther) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0 B1 A2"_s)});
    f.ops().removeItem(letterID(u"A"_s));
    f.settle();
    EXPECT_EQ(notation(f.stored().items), "B0 A1");
}

// A target is checked twice: when the call is made, against the menus as shown, and again at the
// change's turn. The first check decides whether an item gets selected, the second whether it gets
// stored.
TEST(MenuItemOperations, OpenMenuItemsOnlyForOtherMenusThatExist) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::list(u"A0 B1"_s), MenuOpsFixture::list(QString(), 20), MenuOpsFixture::ring(QString(), 21)});
    MenuItemOperations ops = f.ops();
    ops.insertOpenMenuAction(opsID(10), 0, false);
    ops.insertOpenMenuAction(opsID(99), 0, false);
    // Menu 10 is the one being edited and 99 does not exist, so neither call may leave a selection
    // behind.
    EXPECT_EQ(f.selection.selectedItemID(), std::nullopt);
    ops.insertOpenMenuAction(opsID(20), 1, false);
    const std::optional<QUuid> opener = f.selection.selectedItemID();
    ASSERT_TRUE(opener);
    f.settle();
    const Menu stored = f.stored();
    // The question mark stands for an item without a letter id. It takes row 1 and the list is
    // renumbered, which moves B to 2.
    EXPECT_EQ(notation(stored.items), "A0 ?1 B2");
    EXPECT_EQ(itemOf(stored, opener)->title, u"List 20"_s);
    EXPECT_EQ(itemOf(stored, opener)->icon, LurelIcon::sfSymbol(u"list.bullet"_s));
    EXPECT_EQ(itemOf(stored, opener)->action, Action::openMenu(opsID(20)));

    // A target deleted before the insertion's turn gets no item.
    f.store->holdWrites = true;
    // This held write keeps the queue busy, so the removal of menu 21 cannot run before the
    // insertion is started.
    ops.setDomain(u"held.example"_s);
    startDetached(&f.controller, f.controller.removeMenu(opsID(21)), u"removing"_s);
    ops.insertOpenMenuAction(opsID(21), 0, false); // the menu as shown still has it
    f.releaseAll();
    // The count stays at A, the opener for menu 20 and B: the insertion was accepted at the call
    // but dropped at its turn, once menu 21 was gone.
    EXPECT_EQ(f.stored().items.size(), 3u);
}

// A drop of a menu, a paste of a copied menu and a paste of a copied open-menu item all go by the
// picker's rule: no other profile's menu, no cycle, never the menu itself.
TEST(MenuItemOperations, EveryWayOfMakingAnOpenMenuItemFollowsThePickersRule) {
    enum class Way { drop, pasteMenu, pasteItem };
    struct Case {
        const char* what;
        int target;
        bool accepted;
    };
    const Case cases[] = {
        {"another profile's menu", 30, false},
        {"a menu that opens this one", 20, false},
        {"this menu itself", 10, false},
        {"a menu that names no menu", 99, false},
        {"a menu of the profile", 21, true},
    };
    for (const Way way : {Way::drop, Way::pasteMenu, Way::pasteItem}) {
        // A fresh fixture for each pair of way and target keeps a selection or item from one
        // accepted case out of the next.
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + " by way " + std::to_string(int(way));
            MenuOpsFixture f;
            awaitTask(f.store->inner->addProfiles({Profile(opsID(2), u"other"_s)}));
            Menu opensHost = MenuOpsFixture::list(QString(), 20);
            // Menu 20 already opens menu 10, the one under edit, so an item in 10 that opens 20
            // would close the loop 10, 20, 10.
            opensHost.items.push_back(MenuItemOperations::openMenuItem(opsID(500), MenuOpsFixture::list(QString())));
            Menu foreign = MenuOpsFixture::list(QString(), 30);
            // The target exists and makes no loop, so the differing profile is the one ground for
            // refusing it.
            foreign.profileID = opsID(2);
            f.put({MenuOpsFixture::list(u"A0"_s), opensHost, MenuOpsFixture::list(QString(), 21), foreign});
            MenuItemOperations ops = f.ops();
            bool started = false;
            switch (way) {
            case Way::drop:
                started = ops.insertOpenMenuAction(opsID(c.target), 1, false);
                break;
            case Way::pasteMenu:
                f.clipboard.content = MenuClipboard::menuRef(opsID(c.target));
                started = ops.pasteClipboard();
                break;
            case Way::pasteItem: {
                // Copied from a menu where it was allowed.
                MenuItem copied(opsID(600), u"Opener"_s, LurelIcon::sfSymbol(u"list.bullet"_s),
                                Action::openMenu(opsID(c.target)), 0);
                f.clipboard.content = MenuClipboard::action(copied);
                started = ops.pasteClipboard();
                break;
            }
            }
            // The returned answer and the selection are compared before settling, because a
            // refusal has to be known at the call. The stored count afterwards proves that the
            // queued part agrees: A alone, or A with the opener.
            EXPECT_EQ(started, c.accepted) << what;
            EXPECT_EQ(f.selection.selectedItemID().has_value(), c.accepted) << what;
            f.settle();
            EXPECT_EQ(f.stored().items.size(), c.accepted ? 2u : 1u) << what;
        }
    }
}

// A copy needs a selection that names an item of this menu; with none, or with a foreign id,
// neither the clipboard nor the notice count may change.
TEST(MenuItemOperations, CopyTakesTheSelectedItemOfThisMenuWithANotice) {
    MenuOpsFixture f;
    Menu menu = MenuOpsFixture::ring(u"A0 B2"_s);
    menu.items[1].title = u"Tab #n"_s;
    f.put({menu});
    MenuItemOperations ops = f.ops();
    EXPECT_FALSE(ops.copySelectedAction());
    f.selection.setSelectedItemID(opsID(404));
    EXPECT_FALSE(ops.copySelectedAction());
    EXPECT_EQ(f.clipboard.notices, 0);
    EXPECT_FALSE(f.clipboard.content);

    f.selection.setSelectedItemID(letterID(u"B"_s));
    EXPECT_TRUE(ops.copySelectedAction());
    // The notice shows the title with `#n` replaced by the slot counted from 1, so slot 2 reads as
    // 3. The clipboard keeps the raw `#n`, which lets a pasted copy number itself by its own slot.
    EXPECT_EQ(f.clipboard.noticeName, u"Tab 3"_s);
    ASSERT_TRUE(f.clipboard.content && f.clipboard.content->item());
    EXPECT_EQ(*f.clipboard.content->item(), menu.items[1]) << "the item as stored";
}

// In a ring a paste moves just the neighbours it needs to, while in a list it renumbers each row.
// With B in row 1 of A0 B3 C5 D8, the copy becomes row 2 and C and D follow as 3 and 4.
TEST(MenuItemOperations, PastesPushInARingAndRenumberAList) {
    struct Case {
        const char* what;
        Menu menu;
        std::optional<QString> selected;
        const char* expected; // stored items by slot, "?" for the copy
    };
    using F = MenuOpsFixture;
    const std::vector<Case> cases = {
        {"ring: pushes the next items up", F::ring(u"A0 B1 C2 D3 E4"_s), u"C"_s, "A0 B1 C2 ?3 D4 E5"},
        {"ring: the last slot pushes down", F::ring(u"A0 B11"_s), u"B"_s, "A0 B10 ?11"},
        {"ring: no selection", F::ring(u"A0 B2"_s), std::nullopt, "A0 ?1 B2"},
        {"list: after the selected row", F::list(u"A0 B3 C5 D8"_s), u"B"_s, "A0 B1 ?2 C3 D4"},
        {"list: no selection goes last", F::list(u"A0 B3"_s), std::nullopt, "A0 B1 ?2"},
    };
    for (const Case& c : cases) {
        MenuOpsFixture f;
        f.put({c.menu});
        // Order 0 is occupied in each case, so a copy that kept the order of its source would show
        // up in the expected slots.
        f.clipboard.content = MenuClipboard::action(letterItem(u"Q"_s, 0));
        f.selection.setSelectedItemID(c.selected ? std::optional(letterID(*c.selected)) : std::nullopt);
        EXPECT_TRUE(f.ops().pasteClipboard()) << c.what;
        EXPECT_TRUE(f.selection.selectedItemID() && *f.selection.selectedItemID() != letterID(u"Q"_s)) << c.what << ": the copy, with a new id, is selected";
        f.settle();
        EXPECT_EQ(f.storedSlots(), c.expected) << c.what;
    }
}

// Each refusal must return false at once, write nothing and leave the selection and clipboard
// alone. Both the item and the menu reference are tried on the full ring, since they are turned
// into items in different ways.
TEST(MenuItemOperations, PasteDoesNothingWhereNothingCanLand) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0 B1 C2 D3 E4 F5 G6 H7 I8 J9 K10 L11"_s), MenuOpsFixture::ring(u"A0"_s, 11)});
    MenuItemOperations ops = f.ops();
    EXPECT_FALSE(ops.pasteClipboard()) << "empty clipboard";
    f.selection.setSelectedItemID(letterID(u"C"_s));
    f.clipboard.content = MenuClipboard::action(letterItem(u"Q"_s, 0));
    EXPECT_FALSE(ops.pasteClipboard()) << "full ring";
    f.clipboard.content = MenuClipboard::menuRef(opsID(11));
    EXPECT_FALSE(ops.pasteClipboard()) << "full ring";

    // Menu 11 has free slots, so its two refusals come from the target and not from lack of room.
    MenuItemOperations other = f.ops(11);
    f.clipboard.content = MenuClipboard::menuRef(opsID(11));
    EXPECT_FALSE(other.pasteClipboard()) << "a menu into itself";
    f.clipboard.content = MenuClipboard::menuRef(opsID(77));
    EXPECT_FALSE(other.pasteClipboard()) << "a deleted menu";
    f.settle();
    EXPECT_EQ(f.store->count("updateMenu"), 0);
    EXPECT_EQ(f.selection.selectedItemID(), letterID(u"C"_s));
    EXPECT_EQ(f.clipboard.content->menuID() ? *f.clipboard.content->menuID() : QUuid(), opsID(77)) << "a paste never clears it";
}

// The two operation objects share the fixture's clipboard and selection, which is how an item gets
// from one menu to the other.
TEST(MenuItemOperations, AnItemCopiedInOneMenuPastesIntoAnother) {
    MenuOpsFixture f;
    Menu source = MenuOpsFixture::ring(u"A0 B1"_s);
    source.items[1].selectionKey = u"k"_s;
    f.put({source, MenuOpsFixture::list(u"C0"_s, 11)});
    MenuItemOperations from = f.ops(10);
    MenuItemOperations into = f.ops(11);
    f.selection.setSelectedItemID(letterID(u"B"_s));
    ASSERT_TRUE(from.copySelectedAction());
    // Removed before the paste, so the title found in the other menu can come only from the
    // clipboard.
    from.removeItem(letterID(u"B"_s)); // a copy, not a link
    // The selection has to point into the target menu before the paste, as it decides the row:
    // after C0 comes row 1.
    f.selection.setSelectedItemID(letterID(u"C"_s));
    ASSERT_TRUE(into.pasteClipboard());
    f.clipboard.content = MenuClipboard::menuRef(opsID(10));
    // The previous paste selected its copy in row 1, so this one lands below it in row 2.
    ASSERT_TRUE(into.pasteClipboard());
    f.settle();
    const Menu stored = f.stored(11);
    ASSERT_EQ(stored.items.size(), 3u);
    EXPECT_EQ(notation(stored.items), "C0 ?1 ?2");
    EXPECT_EQ(stored.items[1].title, u"Item B"_s);
    // The source had the key `k`; the copy drops it and keeps the title.
    EXPECT_EQ(stored.items[1].selectionKey, std::nullopt);
    EXPECT_EQ(stored.items[2].action, Action::openMenu(opsID(10)));
    EXPECT_EQ(stored.items[2].title, u"Ring 10"_s);
    EXPECT_EQ(f.selection.selectedItemID(), stored.items[2].id());
}

// C and A are listed and get 0 and 1; B is not listed, so it is kept and follows as 2. The domain
// is stored character for character, spaces included, so any cleaning up is left to the caller.
TEST(MenuItemOperations, ReorderAndDomainAreWrittenAsGiven) {
    MenuOpsFixture f;
    Menu menu = MenuOpsFixture::list(u"A0 B1 C2"_s);
    menu.urlDomain = u"old.example"_s;
    f.put({menu});
    MenuItemOperations ops = f.ops();
    ops.reorderItems({letterID(u"C"_s), letterID(u"A"_s)});
    ops.setDomain(u"  Not Normalised  "_s);
    f.settle();
    EXPECT_EQ(f.storedSlots(), "C0 A1 B2");
    EXPECT_EQ(f.stored().urlDomain, u"  Not Normalised  "_s);
    ops.setDomain(std::nullopt);
    f.settle();
    EXPECT_EQ(f.stored().urlDomain, std::nullopt);
}

// The function passed to changeMenu edits the menu at its turn and returns whether there is
// something to write. A menu that is gone by then, or a false answer, must end without a store
// call.
TEST(MenusControllerChangeMenu, WritesOnlyAChangeThatAppliesToAMenuStillThere) {
    MenuOpsFixture f;
    f.put({MenuOpsFixture::ring(u"A0"_s), MenuOpsFixture::ring(u"B0"_s, 11)});
    f.store->holdWrites = true;
    auto rename = [](const char* name) {
        // Captures the pointer, not the text, and runs later from the queue. That works because
        // the names are string literals, which live as long as the program.
        return [name](Menu& menu) {
            menu.name = QString::fromLatin1(name);
            return true;
        };
    };
    startDetached(&f.controller, f.controller.changeMenu(opsID(10), rename("first")), u"first"_s);
    // Queued behind the held write: the menu is deleted before the second change's turn.
    startDetached(&f.controller, f.controller.removeMenu(opsID(11)), u"removing"_s);
    startDetached(&f.controller, f.controller.changeMenu(opsID(11), rename("gone")), u"gone"_s);
    startDetached(&f.controller, f.controller.changeMenu(opsID(10), [](Menu&) { return false; }), u"nothing"_s);
    f.releaseAll();
    // The exact list matters: one update for `first`, then the removal. A second updateMenu would
    // mean that the deleted menu or the refused change had been written.
    EXPECT_EQ(f.store->calls, (QStringList{u"updateMenu"_s, u"removeMenu"_s}));
    EXPECT_EQ(f.stored().name, u"first"_s);
    EXPECT_FALSE(f.controller.menu(opsID(11)));
}
