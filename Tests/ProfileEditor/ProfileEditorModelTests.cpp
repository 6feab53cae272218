/*
 * Exercises ProfileEditorModel on a real controller over a scriptable store, along with the text,
 * ordering and drag payload helpers around it. In most operation tests put fills the store and
 * loads the controller, then a model call changes the selection and the published menus at once,
 * while its write waits for a turn in the controller's queue. Published state can therefore be
 * read straight after the call, but stored state only after settle or a further load. Holding and
 * releasing writes lets a test look in between or fix the order of queued changes.
 */
#include "Data/Models/TriggerKind.hpp"
#include "Data/Stores/MenusController.hpp"
#include "ProfileEditor/ProfileEditorFixture.hpp"
#include "Features/Settings/ProfileEditor/MenuCreateSheet.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/NameOrder.hpp"
#include "Utilities/UuidText.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;
using test::awaitTask;
using test::uuid;
using test::menu;
using test::addressesOf;
using test::names;
using test::Names;
using Fixture = test::ProfileFixture;

TEST(ProfileEditorOrder, ListedMenusFirstThenTheRestAsFileNamesAreOrdered) {
    struct Case {
        const char* name;
        std::vector<QUuid> menuIDs;
        std::vector<Menu> owned;
        Names expected;
    };
    // In the first case ids 2 and 1 are listed, giving B, A; menus 3 and 4 follow by name, with 2
    // before 10. The third case lists nothing, so names decide alone: both forms of a come before
    // the b's, and B comes after the lower-case ones.
    const std::vector<Case> cases = {
        {"listed order, then digits by value", {uuid(2), uuid(1)},
         {menu(1, "A"), menu(2, "B"), menu(3, "Menu 10"), menu(4, "Menu 2")}, {"B", "A", "Menu 2", "Menu 10"}},
        {"unknown and repeated ids are skipped", {uuid(9), uuid(2), uuid(2), uuid(1)}, {menu(1, "A"), menu(2, "B")},
         {"B", "A"}},
        {"full-width and case are ignored, then lower case first, then snapshot order", {},
         {menu(1, "b"), menu(2, "Ａ"), menu(3, "B"), menu(4, "a"), menu(5, "b")},
         {"a", "Ａ", "b", "b", "B"}},
        {"a repeated menu id counts once, the first", {}, {menu(1, "first"), menu(1, "second")}, {"first"}},
        {"nothing listed, nothing owned", {uuid(1)}, {}, {}},
    };
    const NameOrder order;
    for (const Case& c : cases) {
        // The menus belong to profile 1 and this profile is 100, so displayOrder is expected to
        // ignore ownership; the next test checks that through profileMenus.
        Profile profile(uuid(100), QStringLiteral("p"), std::nullopt, std::nullopt, c.menuIDs);
        // The pointers from addressesOf own nothing; the cases vector keeps the menus alive while
        // their names are copied.
        const auto shown = names(ProfileEditorModel::displayOrder(profile, addressesOf(c.owned), order));
        EXPECT_EQ(shown, c.expected) << c.name;
    }
    // Equal names keep their snapshot order.
    const std::vector<Menu> sameNames{menu(5, "x"), menu(3, "x"), menu(4, "x")};
    // Names cannot tell equal menus apart, so ids are compared: the given order is 5, 3, 4, where
    // sorting by id would put 3 first and 5 last.
    const auto same =
        ProfileEditorModel::displayOrder(Profile(uuid(100), QStringLiteral("p")), addressesOf(sameNames), order);
    EXPECT_EQ(same[0]->id(), uuid(5));
    EXPECT_EQ(same[2]->id(), uuid(4));
}

TEST(ProfileEditorOrder, OtherProfilesMenusNeverShowEvenWhenListed) {
    Fixture f;
    // Menu 11 is owned by profile 2, although profile 1 lists it ahead of its own menu 10.
    f.put({f.appProfile({uuid(11), uuid(10)})}, {menu(10, "mine"), menu(11, "theirs", 2)});
    EXPECT_EQ(names(f.model->profileMenus()), Names{"mine"});
}

TEST(ProfileEditorSelection, ShownMenuFallsBackWithoutWritingTheSelection) {
    const std::vector<Menu> menus{menu(1, "first"), menu(2, "default"), menu(3, "other")};
    struct Case {
        const char* name;
        std::optional<QUuid> selected;
        std::optional<QUuid> defaultID;
        std::vector<Menu> menus;
        std::optional<QUuid> expected;
    };
    // The selected menu is tried first, then the default, then the first in the list. In the
    // fourth case neither 42 nor 43 is found, which leaves menu 1.
    const std::vector<Case> cases = {
        {"the selected menu", uuid(3), uuid(2), menus, uuid(3)},
        {"no selection: the default", std::nullopt, uuid(2), menus, uuid(2)},
        {"a selection not listed: the default", uuid(42), uuid(2), menus, uuid(2)},
        {"default missing too: the first", uuid(42), uuid(43), menus, uuid(1)},
        {"no menus: none", uuid(1), uuid(1), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto shown = ProfileEditorModel::shownMenu(addressesOf(c.menus), c.selected, c.defaultID);
        EXPECT_EQ(shown ? std::optional<QUuid>(shown->id()) : std::nullopt, c.expected) << c.name;
    }
    // The same fall-back through a whole model: 77 matches no menu, so the default, 2, shows. Code
    // that reads the selection directly must therefore expect an id that names no shown menu.
    Fixture f;
    f.put({f.appProfile({uuid(1), uuid(2)}, uuid(2))}, {menu(1, "a"), menu(2, "b")});
    f.selection.setSelectedMenuID(uuid(77));
    EXPECT_EQ(f.model->selectedMenu()->id(), uuid(2));
    EXPECT_EQ(f.selection.selectedMenuID(), uuid(77)) << "the binding keeps its value";
}

TEST(ProfileEditorText, TrimsAsEachFieldSays) {
    const QString longName(10000, QLatin1Char('x'));
    struct Case {
        QString typed;
        std::optional<QString> label; // the centre label stored
        QString name;                 // the sheet's name
    };
    // The two trims differ on line breaks: the label loses them at its ends, the sheet's name
    // keeps them. So blank, line break, tab, blank gives no label but a name of one line break.
    // Both strip the ideographic space, leave inner spaces alone and set no length limit.
    const std::vector<Case> cases = {
        {QStringLiteral("  word  "), QStringLiteral("word"), QStringLiteral("word")},
        {QStringLiteral(" \n\t "), std::nullopt, QStringLiteral("\n")},
        {QStringLiteral("\u3000名前\u3000"), QStringLiteral("名前"), QStringLiteral("名前")},
        {QStringLiteral("two  words"), QStringLiteral("two  words"), QStringLiteral("two  words")},
        {QStringLiteral("\nline\n"), QStringLiteral("line"), QStringLiteral("\nline\n")},
        {QString(), std::nullopt, QString()},
        {longName, longName, longName},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters go into a failure message, because one case is 10000 long.
        EXPECT_EQ(ProfileEditorModel::storedCoreLabel(c.typed), c.label) << c.typed.left(20).toStdString();
        EXPECT_EQ(MenuCreateSheet::trimmedName(c.typed), c.name) << c.typed.left(20).toStdString();
    }
}

TEST(MenuDragPayloadTest, WritesUpperCaseAndReadsOnlyTheExactForm) {
    const QUuid id = QUuid(QStringLiteral("{0a1b2c3d-4e5f-6789-abcd-ef0123456789}"));
    const QString payload = MenuDragPayload::menu(id);
    EXPECT_EQ(payload, QStringLiteral("menu:0A1B2C3D-4E5F-6789-ABCD-EF0123456789"));
    // Five characters of prefix and 36 of id, which is why mid(5) below yields the bare id.
    EXPECT_EQ(payload.size(), 41);
    struct Case {
        QString text;
        std::optional<QUuid> expected;
    };
    // Lowering the payload changes only the hex digits, as the prefix is lower case already; the
    // id is read in either case, the prefix only as written. QUuid can parse an id in braces, so
    // rejecting that form takes a stricter check than its parser.
    const std::vector<Case> cases = {
        {payload, id},
        {payload.toLower(), id},
        {QStringLiteral("Menu:") + payload.mid(5), std::nullopt},
        {QStringLiteral("MENU:") + payload.mid(5), std::nullopt},
        {QStringLiteral("menu:"), std::nullopt},
        {payload + QLatin1Char(' '), std::nullopt},
        {payload + QLatin1Char('\n'), std::nullopt},
        {QStringLiteral(" ") + payload, std::nullopt},
        {QStringLiteral("menu:{") + payload.mid(5) + QLatin1Char('}'), std::nullopt},
        {QStringLiteral("menu: ") + payload.mid(5), std::nullopt},
        {QStringLiteral("action:") + payload.mid(5), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuDragPayload::parseMenu(c.text), c.expected) << c.text.toStdString();
    }
}

TEST(ProfileEditorOperations, AddingWritesMenuEntryAndTriggerInOneWriteAndSelectsAtOnce) {
    Fixture f;
    f.put({f.appProfile({uuid(10)})}, {menu(10, "existing")});
    f.store->holdWrites = true; // the write waits for the test
    const TriggerKind kind = TriggerKind::hotkey(KeyCombo(46, EventFlags::maskCommand | EventFlags::maskAlternate));
    f.model->addMenu(QStringLiteral("New"), MenuType::list, kind);
    ASSERT_TRUE(f.selection.selectedMenuID().has_value()) << "selected before any write";
    // The new menu's id is known only through the selection, so the assertion above also guards
    // this dereference.
    const QUuid id = *f.selection.selectedMenuID();
    // The fixture starts with item 999 selected, so an empty value shows that adding a menu
    // dropped it.
    EXPECT_EQ(f.selection.selectedItemID(), std::nullopt);
    EXPECT_EQ(f.model->selectedMenu()->id(), id) << "published before its write";
    EXPECT_EQ(f.model->profileMenus().back()->id(), id) << "entered in the profile before the write lands";

    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 1; }));
    // put cleared the call list, so this one entry is the whole addition: menu, profile entry and
    // trigger together.
    EXPECT_EQ(f.store->calls, QStringList{u"addProfilesAndMenus"_s});
    f.store->release(0);
    awaitTask(f.controller.load()); // its turn comes after the addition's

    const Menu stored = *awaitTask(f.store->inner->menu(id));
    EXPECT_EQ(stored.type, MenuType::list);
    ASSERT_EQ(stored.triggers.size(), 1u);
    EXPECT_EQ(stored.triggers[0].kind(), kind);
    EXPECT_EQ(stored.triggers[0].operationMode(), OperationMode::releaseOrClick);
    EXPECT_EQ(f.stored().menuIDs, (std::vector<QUuid>{uuid(10), id}));
    EXPECT_EQ(f.stored().defaultMenuID, std::nullopt) << "no default menu stays none";
    EXPECT_EQ(f.controller.lastWriteError(), std::nullopt);
}

// Whichever of the menu, the profile's entry or the trigger cannot be stored, none of them is, and
// the user is shown the failed save.
TEST(ProfileEditorOperations, AFailedWriteStoresNoneOfTheThreeAndShowsTheError) {
    // Pointers to the store's flags let one loop body set a different failure each round, on a
    // fresh fixture.
    const std::vector<std::pair<const char*, bool test::ScriptableMenuStore::*>> failing{
        {"menu", &test::ScriptableMenuStore::failMenuWrites},
        {"profile entry", &test::ScriptableMenuStore::failProfileWrites},
        {"trigger", &test::ScriptableMenuStore::failTriggerWrites},
    };
    for (const auto& [what, flag] : failing) {
        SCOPED_TRACE(what);
        Fixture f;
        f.put({f.appProfile({uuid(10)})}, {menu(10, "existing")});
        (*f.store).*flag = true;
        f.model->addMenu(QStringLiteral("New"), MenuType::pie, TriggerKind::mouse(2, 0));
        // Read before the load below gives the failing write its turn.
        const QUuid id = *f.selection.selectedMenuID();
        awaitTask(f.controller.load());
        EXPECT_FALSE(awaitTask(f.store->inner->menu(id)).has_value());
        EXPECT_EQ(f.stored().menuIDs, std::vector<QUuid>{uuid(10)});
        EXPECT_EQ(names(f.model->profileMenus()), Names{"existing"}) << "the published menu is taken back";
        EXPECT_EQ(f.controller.lastWriteError(), u"保存に失敗しました（メニュー作成）"_s);
    }
}

// A launch killed anywhere in the middle of adding a menu finds all of it stored or none of it.
TEST(ProfileEditorOperations, AWriteCutShortLeavesAllThreeOrNone) {
    // With 0 nothing may be stored, and from 1 on everything must be, because the addition is a
    // single write. Were the menu, entry and trigger written separately, a cut at 1 or 2 would
    // leave only part of them.
    for (int cut = 0; cut <= 3; ++cut) {
        SCOPED_TRACE(cut);
        Fixture f;
        f.put({f.appProfile({uuid(10)})}, {menu(10, "existing")});
        f.store->writesBeforeCut = cut;
        f.model->addMenu(QStringLiteral("New"), MenuType::pie, TriggerKind::mouse(2, 0));
        const QUuid id = *f.selection.selectedMenuID();
        awaitTask(f.controller.load());
        const std::optional<Menu> stored = awaitTask(f.store->inner->menu(id));
        const std::vector<QUuid> listed = f.stored().menuIDs;
        const bool entered = std::find(listed.begin(), listed.end(), id) != listed.end();
        const bool triggered = stored && stored->triggers.size() == 1;
        // An equality fails both ways: for a menu without an entry and for an entry without a
        // menu.
        EXPECT_EQ(entered, stored.has_value()) << "a menu is stored exactly when its profile lists it";
        EXPECT_EQ(triggered, stored.has_value()) << "and always with its trigger";
        EXPECT_EQ(stored.has_value(), cut > 0);
    }
}

TEST(ProfileEditorOperations, WithoutAProfileNothingHappens) {
    Fixture f(QStringLiteral("org.example.none"));
    f.put({f.appProfile({uuid(10)})}, {menu(10, "existing")});
    f.model->addMenu(QStringLiteral("New"), MenuType::pie, std::nullopt);
    f.model->setCoreLabel(QStringLiteral("x"));
    f.model->setRingEntry(RingEntryMode::direct);
    // Without this wait the call list would be empty even if a write had been queued.
    f.settle();
    EXPECT_TRUE(f.store->calls.isEmpty());
    EXPECT_EQ(f.selection.selectedMenuID(), std::nullopt);
    EXPECT_EQ(f.model->profileName(), QStringLiteral("グローバル"));
    EXPECT_TRUE(f.model->profileMenus().empty());
}

TEST(ProfileEditorOperations, DeletingKeepsTheLastMenuAndClearsTheSelectionOfTheDeletedOne) {
    Fixture f;
    f.put({f.appProfile({uuid(10)}, uuid(10))}, {menu(10, "only")});
    f.model->deleteMenu(uuid(10));
    f.settle();
    EXPECT_EQ(f.store->count("removeMenu"), 0) << "a profile's last menu stays";

    Fixture g;
    g.put({g.appProfile({uuid(10), uuid(11), uuid(12)}, uuid(10))}, {menu(10, "a"), menu(11, "b"), menu(12, "c")});
    g.selection.setSelectedMenuID(uuid(11));
    g.model->deleteMenu(uuid(12));
    EXPECT_EQ(g.selection.selectedMenuID(), uuid(11)) << "deleting another menu keeps the selection";
    EXPECT_EQ(g.selection.selectedItemID(), std::nullopt);
    g.model->deleteMenu(uuid(11));
    // Read before settle: the selection is cleared by the call itself, not once the removal is
    // stored.
    EXPECT_EQ(g.selection.selectedMenuID(), std::nullopt);
    g.settle();
    EXPECT_EQ(g.model->selectedMenu()->id(), uuid(10)) << "the default shows";
    EXPECT_EQ(g.stored().menuIDs, std::vector<QUuid>{uuid(10)});
}

TEST(ProfileEditorOperations, ALabelCommittedWhileAMenuIsDeletedNeverWritesItBack) {
    Fixture f;
    f.put({f.appProfile({uuid(10), uuid(11)}, uuid(11))}, {menu(10, "a"), menu(11, "b")});
    // A held edit first: the deletion then waits for its turn while the label is committed.
    f.store->holdWrites = true;
    // Started detached because waiting for this edit here could not end while its write is held.
    startDetached(&f.controller, f.controller.updateMenu(menu(10, "a")), u"holding"_s);
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 1; }));
    f.model->deleteMenu(uuid(11));
    f.model->setCoreLabel(QStringLiteral("  Label \n"));
    f.model->setRingEntry(RingEntryMode::direct);
    f.store->release(0);
    f.settle();
    f.store->holdWrites = false;
    const Profile stored = f.stored();
    // Menu 11 would be back here if the label were written from a profile copied when setCoreLabel
    // was called, before the deletion had its turn.
    EXPECT_EQ(stored.menuIDs, std::vector<QUuid>{uuid(10)});
    // The deleted menu was the default, so the default passes to the one that is left.
    EXPECT_EQ(stored.defaultMenuID, uuid(10));
    EXPECT_EQ(stored.coreLabel, QStringLiteral("Label"));
    EXPECT_EQ(stored.ringEntry, RingEntryMode::direct);
    EXPECT_EQ(f.controller.profile(QStringLiteral("org.example.app"))->menuIDs, std::vector<QUuid>{uuid(10)});

    // A blank label is stored as none, and written also when nothing changed.
    f.model->setCoreLabel(QStringLiteral(" \n "));
    f.model->setCoreLabel(QString());
    f.settle();
    EXPECT_EQ(f.stored().coreLabel, std::nullopt);
    // The first label, the ring entry and the two blank labels make four; the deletion goes to the
    // store as a call of its own.
    EXPECT_EQ(f.store->count("updateProfile"), 4);
}

// A menu deleted right after it was added leaves no entry behind, and one whose profile went before
// its turn is not stored at all.
TEST(ProfileEditorOperations, AMenuDeletedOrLeftWithoutItsProfileLeavesNothingBehind) {
    Fixture f;
    f.put({f.appProfile({uuid(10)})}, {menu(10, "a")});
    // A held edit first, so that the new menu and its removal queue behind it in this order.
    f.store->holdWrites = true;
    startDetached(&f.controller, f.controller.updateMenu(menu(10, "a")), u"holding"_s);
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 1; }));
    f.model->addMenu(QStringLiteral("New"), MenuType::pie, TriggerKind::mouse(2, 0));
    const QUuid id = *f.selection.selectedMenuID();
    startDetached(&f.controller, f.controller.removeMenu(id), u"removing"_s);
    // Turned off before the release, so that the changes queued behind the held edit pass without
    // being held.
    f.store->holdWrites = false;
    f.store->release(0);
    awaitTask(f.controller.load());
    // The closing snapshot is the read made by load, which had to wait behind the other three.
    EXPECT_EQ(f.store->calls, (QStringList{u"updateMenu"_s, u"addProfilesAndMenus"_s, u"removeMenu"_s, u"snapshot"_s}));
    EXPECT_EQ(f.stored().menuIDs, std::vector<QUuid>{uuid(10)});
    EXPECT_FALSE(awaitTask(f.store->inner->menu(id)).has_value());

    f.store->holdWrites = true;
    f.store->calls.clear();
    startDetached(&f.controller, f.controller.updateMenu(menu(10, "a")), u"holding"_s);
    // The count includes writes already released, so this fixture's second hold makes it 2 and is
    // released by index 1.
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 2; }));
    // The profile's removal queues first; the menu is added while the profile is still shown.
    startDetached(&f.controller, f.controller.removeProfile(uuid(1)), u"removing the profile"_s);
    f.model->addMenu(QStringLiteral("Orphan"), MenuType::pie, std::nullopt);
    const QUuid orphan = *f.selection.selectedMenuID();
    f.store->holdWrites = false;
    f.store->release(1);
    awaitTask(f.controller.load());
    // No addProfilesAndMenus appears: by the addition's turn its profile was gone, and it ended
    // without calling the store.
    EXPECT_EQ(f.store->calls, (QStringList{u"updateMenu"_s, u"removeProfile"_s, u"snapshot"_s}));
    EXPECT_FALSE(awaitTask(f.store->inner->menu(orphan)).has_value()) << "no menu without a profile";
}

TEST(ProfileEditorCopy, TheNoticeClearsOneAndEightTenthsSecondsAfterTheLastCopy) {
    Fixture f;
    f.put({f.appProfile({uuid(10), uuid(11)})}, {menu(10, "first"), menu(11, "second")});
    int changes = 0;
    QObject::connect(f.model.get(), &ProfileEditorModel::copyNoticeChanged, [&] { ++changes; });
    // With no default set, the fall-back would be menu 10; choosing 11 shows that the copy follows
    // the selection.
    f.selection.setSelectedMenuID(uuid(11));
    ASSERT_TRUE(f.model->copySelectedMenu());
    ASSERT_TRUE(f.model->clipboard() && f.model->clipboard()->menuID());
    EXPECT_EQ(*f.model->clipboard()->menuID(), uuid(11));
    const QUuid firstID = f.model->copyNotice()->id;
    EXPECT_EQ(f.model->copyNotice()->name, QStringLiteral("second"));

    f.clock.advance(1.0);
    test::drainEvents();
    ASSERT_TRUE(f.model->copySelectedMenu()); // the same menu again: a new notice
    EXPECT_NE(f.model->copyNotice()->id, firstID);
    f.clock.advance(1.0);
    test::drainEvents();
    EXPECT_TRUE(f.model->copyNotice().has_value()) << "1.8 s after the first copy, but not the last";
    // The second copy was made at 1.0 s, so its notice is due to go at 2.8 s. This step reaches
    // 2.79 s, where it must still show, and the next 2.81 s.
    f.clock.advance(0.79);
    test::drainEvents();
    EXPECT_TRUE(f.model->copyNotice().has_value());
    f.clock.advance(0.02);
    ASSERT_TRUE(test::spinUntil([&] { return !f.model->copyNotice().has_value(); }));
    // One change for each copy and one for the clearing; the first copy's own delay must not add a
    // fourth.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(f.model->clipboard().has_value()) << "the clipboard outlives the notice";

    // No menu at all: the press is not a copy.
    Fixture empty;
    empty.put({empty.appProfile()}, {});
    EXPECT_FALSE(empty.model->copySelectedMenu());
    EXPECT_FALSE(empty.model->copyNotice().has_value());
}
