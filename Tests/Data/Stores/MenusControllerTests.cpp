/*
 * Drives a MenusController on a scriptable store whose reads and writes can be made to fail, be
 * held or be refused, and compares what the controller shows, what its listener was told and what
 * the store really holds. An edit goes into the controller's lists and is published first, then
 * written; a failed write makes the controller read the store back, or undo the edit if that fails
 * too. Tests seed and inspect through `store->inner`, which leaves the recorded calls alone, and
 * set the failure switches on the outer store. Edits that overlap are started without being
 * awaited, and the held writes are then released by index in the order they arrived.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Support/TestEnvironment.hpp"
#include "ScriptableMenuStore.hpp"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

// Pads n with zeros to the twelve digits of the last group, so uuid(10) ends in 000000000010 and
// uuid(901) in 000000000901. n must not be negative, since a minus sign would leave no valid UUID
// text.
QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The id is 900 + n, so the tests can name trigger(1) as uuid(901) when they change or remove it.
// Two calls with the same arguments give equal triggers, which the expected lists depend on.
Trigger trigger(int n, OperationMode mode = OperationMode::releaseOrClick) {
    return Trigger(uuid(900 + n), TriggerKind::mouse(n, 0), mode);
}

// A controller on a scriptable store, counting listener calls.
struct Fixture {
    std::shared_ptr<test::ScriptableMenuStore> store = std::make_shared<test::ScriptableMenuStore>();
    MenusController controller;
    int notified = 0;
    std::vector<Menu> lastNotified;

    Fixture() {
        controller.setup(store);
        // The controller is also the context object, so the connection ends with it. The lambda
        // writes into this fixture, which therefore has to stay where it was built.
        QObject::connect(&controller, &MenusController::menusPublished, &controller,
                         [this](const std::vector<Menu>& menus) {
                             ++notified;
                             lastNotified = menus;
                         });
    }
    // Seeds the inner store directly, so the controller learns of the data only through load().
    // That load publishes as well, which is why the counter and the recorded calls are cleared
    // last: each test then counts from zero. lastNotified is left as the load set it.
    void put(std::vector<Profile> profiles, std::vector<Menu> menus) {
        awaitTask(store->inner->addProfiles(std::move(profiles)));
        awaitTask(store->inner->addMenus(std::move(menus)));
        awaitTask(controller.load());
        notified = 0;
        store->calls.clear();
    }
};

} // namespace

TEST(MenusController, WithoutStoreNothingIsWrittenLoadedOrCalled) {
    LogCapture log;
    MenusController controller;
    int notified = 0;
    QObject::connect(&controller, &MenusController::menusPublished, &controller,
                     [&](const std::vector<Menu>&) { ++notified; });
    // The empty result here means that no store was set up. It does not stand for a failed write:
    // with a store, addMenu returns the menu even when the write fails.
    EXPECT_EQ(awaitTask(controller.addProfile(Profile(uuid(1), QStringLiteral("p")))), std::nullopt);
    EXPECT_EQ(awaitTask(controller.addMenu(Menu(uuid(2), uuid(1), QStringLiteral("m")))), std::nullopt);
    awaitTask(controller.load());
    EXPECT_TRUE(controller.profiles().empty());
    EXPECT_EQ(notified, 0);
    // Three calls came before setup(), but the log names only the first of them, addProfile. The
    // next check counts the shorter text to show that addMenu and load() added no line.
    EXPECT_EQ(log.countContaining(QStringLiteral("MenusController.addProfile was called before setup()")), 1);
    EXPECT_EQ(log.countContaining(QStringLiteral("before setup()")), 1) << "reported once";

    // A preview gets its lists directly and never has setup() called. Its removeProfile must not
    // add to the log count, which stays at the one line from the controller above.
    auto preview = MenusController::preview({Profile(uuid(1), QStringLiteral("p"))}, {});
    EXPECT_EQ(preview->profiles().size(), 1u);
    EXPECT_TRUE(preview->seedDefaults().suiteName().startsWith(QStringLiteral("tessarune.preview.")));
    awaitTask(preview->removeProfile(uuid(1)));
    EXPECT_EQ(log.countContaining(QStringLiteral("before setup()")), 1) << "a preview has no store by design";
}

TEST(MenusController, LoadEmptiesWhatCannotBeReadAndReloadKeepsIt) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))}, {Menu(uuid(2), uuid(1), QStringLiteral("m"))});

    // Only the profile read fails, so the two lists part: profiles go from one to none while the
    // menu is still read. An explicit load() shows an unreadable list as empty instead of keeping
    // old content.
    f.store->failProfileReads = true;
    awaitTask(f.controller.load());
    EXPECT_TRUE(f.controller.profiles().empty());
    EXPECT_EQ(f.controller.menus().size(), 1u);
    EXPECT_EQ(f.notified, 1);

    f.store->failProfileReads = false;
    f.store->failMenuReads = true;
    // The profile list is empty when this edit arrives, because of the load above, yet the renamed
    // profile is shown afterwards. The menus cannot be read at this point, and unlike in load()
    // they stay as they were.
    awaitTask(f.controller.updateProfile(Profile(uuid(1), QStringLiteral("renamed"))));
    EXPECT_EQ(f.controller.profiles().front().name, QStringLiteral("renamed"));
    EXPECT_EQ(f.controller.menus().size(), 1u) << "a failed reload keeps the menus";
    EXPECT_EQ(f.lastNotified.size(), 1u);
    EXPECT_EQ(f.notified, 2);
}

TEST(MenusController, FailedWriteIsReportedReloadedAndClearedByTheNextSuccess) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))}, {Menu(uuid(2), uuid(1), QStringLiteral("m"))});
    LogCapture log;
    f.store->failMenuWrites = true;
    awaitTask(f.controller.updateMenu(Menu(uuid(2), uuid(1), QStringLiteral("changed"))));
    // The text for the user names the operation only; the cause, "disk full", goes to the log line
    // checked next.
    EXPECT_EQ(f.controller.lastWriteError(), QStringLiteral("保存に失敗しました（メニュー更新）"));
    EXPECT_EQ(log.countContaining(QStringLiteral("MenuStore write failed [メニュー更新]: disk full")), 1);
    EXPECT_EQ(f.controller.menus().front().name, QStringLiteral("m")) << "the snapshot shows what is stored";
    // Two publishes for one failed edit: "changed" when it is applied, then "m" when the store has
    // been read back. A listener that acts on the first must be ready for the second.
    EXPECT_EQ(f.notified, 2) << "the edit, then what is stored";
    EXPECT_EQ(f.lastNotified.front().name, QStringLiteral("m"));

    const Menu added(uuid(3), uuid(1), QStringLiteral("new"));
    // Menu writes still fail here, so the returned menu is no proof that it was stored. A caller
    // has to look at lastWriteError() for that.
    EXPECT_EQ(awaitTask(f.controller.addMenu(added)), added) << "returned also after a failed write";

    // failMenuWrites is still on, but this is a profile write and goes through. There is one error
    // for both kinds, so a success with a profile also clears an error left by a menu.
    awaitTask(f.controller.updateProfile(Profile(uuid(1), QStringLiteral("p2"))));
    EXPECT_EQ(f.controller.lastWriteError(), std::nullopt);
}

// A write that fails while the store cannot be read back either (a full disk, the file held): the
// edit does not stay applied; the lists show what they held before it, with the error.
TEST(MenusController, AFailedEditWhoseStoreCannotBeReadBackIsUndone) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))}, {Menu(uuid(2), uuid(1), QStringLiteral("m"))});
    // With reads failing as well, the stored state cannot be fetched, so the old values can come
    // only from what the controller held before the edit.
    f.store->failMenuWrites = f.store->failProfileWrites = true;
    f.store->failMenuReads = f.store->failProfileReads = true;
    awaitTask(f.controller.updateMenu(Menu(uuid(2), uuid(1), QStringLiteral("changed"))));
    EXPECT_EQ(f.controller.menus().front().name, QStringLiteral("m"));
    EXPECT_EQ(f.lastNotified.front().name, QStringLiteral("m")) << "the listener is told too";
    awaitTask(f.controller.updateProfile(Profile(uuid(1), QStringLiteral("renamed"))));
    EXPECT_EQ(f.controller.profiles().front().name, QStringLiteral("p"));
    // The second failure replaces the first in lastWriteError(), while failedWrites() keeps both,
    // hence the size of 2 below.
    EXPECT_EQ(f.controller.lastWriteError(), QStringLiteral("保存に失敗しました（プロファイル更新）"));
    EXPECT_EQ(f.controller.failedWrites().size(), 2);
}

TEST(MenusController, LookUps) {
    Fixture f;
    // Both ids go to profiles of the same application. The names put `high` before `low` in store
    // order and the ids put them the other way round, so the look-up shows which order decides.
    const QUuid high(QStringLiteral("F0000000-0000-0000-0000-000000000000"));
    const QUuid low(QStringLiteral("10000000-0000-0000-0000-000000000000"));
    // Store order is by name: "A global", "B app (high)", "C app (low)", "D global".
    f.put({Profile(uuid(1), QStringLiteral("A global")), Profile(high, QStringLiteral("B app"), QStringLiteral("org.example.App")),
           Profile(low, QStringLiteral("C app"), QStringLiteral("org.example.App")), Profile(uuid(4), QStringLiteral("D global"))},
          {Menu(uuid(10), low, QStringLiteral("x")), Menu(uuid(11), uuid(1), QStringLiteral("y")),
           Menu(uuid(12), low, QStringLiteral("z"))});
    EXPECT_EQ(f.controller.profile(std::nullopt)->id(), uuid(1));
    // The smaller id wins: `low` is returned although "B app", the profile with `high`, comes
    // first by name.
    EXPECT_EQ(f.controller.profile(QStringLiteral("org.example.App"))->id(), low);
    // The application id is matched with its case: "app" does not find "App".
    EXPECT_EQ(f.controller.profile(QStringLiteral("org.example.app")), std::nullopt);
    EXPECT_EQ(f.controller.menu(uuid(11))->name, QStringLiteral("y"));
    EXPECT_EQ(f.controller.menu(uuid(99)), std::nullopt);
    const auto owned = f.controller.menusFor(low);
    ASSERT_EQ(owned.size(), 2u) << "by profileID, though the profile lists no menu";
    EXPECT_EQ(owned[0]->id(), uuid(10));
    EXPECT_EQ(owned[1]->id(), uuid(12));
}

TEST(MenusController, TriggerEdits) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))},
          {Menu(uuid(2), uuid(1), QStringLiteral("m"), MenuType::pie, std::nullopt, {}, {trigger(1), trigger(2)})});

    // Has the id of trigger(1), 901, but another button and mode. Adding it must replace that
    // trigger at its place, index 0, and not append a second one with the same id; trigger(3) has
    // a new id and goes to the end.
    Trigger replaced(uuid(901), TriggerKind::mouse(7, 0), OperationMode::toggle);
    awaitTask(f.controller.addTrigger(replaced, uuid(2)));
    awaitTask(f.controller.addTrigger(trigger(3), uuid(2)));
    EXPECT_EQ(f.controller.menu(uuid(2))->triggers, (std::vector{replaced, trigger(2), trigger(3)}));

    awaitTask(f.controller.setOperationMode(OperationMode::click, uuid(902), uuid(2)));
    EXPECT_EQ(f.controller.menu(uuid(2))->triggers[1].operationMode(), OperationMode::click);
    awaitTask(f.controller.removeTrigger(uuid(903), uuid(2)));
    EXPECT_EQ(f.controller.menu(uuid(2))->triggers.size(), 2u);
    // Two adds, one mode change and one removal, each written as one update of the whole menu.
    EXPECT_EQ(f.store->count("updateMenu"), 4);

    // Nothing to do: no write, no reload, no call.
    const int notified = f.notified;
    // Makes a needless write visible: if one of the calls below did write, it would leave an error
    // behind. They cover a mode that is already set, an unknown trigger for removal and for a mode
    // change, and an unknown menu.
    f.store->failMenuWrites = true;
    awaitTask(f.controller.setOperationMode(OperationMode::click, uuid(902), uuid(2)));
    awaitTask(f.controller.removeTrigger(uuid(999), uuid(2)));
    awaitTask(f.controller.addTrigger(trigger(4), uuid(99)));
    awaitTask(f.controller.setOperationMode(OperationMode::toggle, uuid(999), uuid(2)));
    EXPECT_EQ(f.store->count("updateMenu"), 4);
    EXPECT_EQ(f.notified, notified);
    EXPECT_EQ(f.controller.lastWriteError(), std::nullopt);
}

TEST(MenusController, OverlappingEditsAreAllStored) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))}, {});
    // Both edits are started before either is awaited, so the second comes while the first may
    // still be under way. Neither may overwrite the other, and each publishes once, which gives
    // the count of 2.
    auto first = f.controller.addMenu(Menu(uuid(2), uuid(1), QStringLiteral("a")));
    auto second = f.controller.addMenu(Menu(uuid(3), uuid(1), QStringLiteral("b")));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(f.controller.menus().size(), 2u);
    EXPECT_EQ(f.notified, 2);
}

TEST(MenusController, EditsArePublishedBeforeTheirWriteAndNotReadBack) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))}, {Menu(uuid(2), uuid(1), QStringLiteral("m"))});
    f.store->holdWrites = true;
    auto editing = f.controller.updateMenu(Menu(uuid(2), uuid(1), QStringLiteral("changed")));
    // Waits until the write has arrived at the store and is held there. The checks that follow
    // thus run between the publish and the end of the write; without the wait they could run
    // before the write was even asked for.
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 1; }));
    EXPECT_EQ(f.controller.menus().front().name, QStringLiteral("changed")) << "seen before the write ends";
    EXPECT_EQ(f.notified, 1);
    f.store->release(0);
    awaitTask(std::move(editing));
    EXPECT_EQ(f.store->count("snapshot"), 0) << "a successful edit reads nothing back";
    // Read from the inner store, as the controller's own list already showed the new name before
    // the write and would prove nothing about it.
    EXPECT_EQ(awaitTask(f.store->inner->menu(uuid(2)))->name, QStringLiteral("changed"));
}

// Same-menu trigger edits that overlap, with writes that finish only when the test says so.
TEST(MenusController, OverlappingTriggerEditsOfOneMenuAllCount) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))},
          {Menu(uuid(2), uuid(1), QStringLiteral("m"), MenuType::pie, std::nullopt, {}, {trigger(1)})});
    f.store->holdWrites = true;
    // Three edits of one menu start from the same list, {1}. If each were built on the menu as it
    // stood at the call, the last write would drop what the others added; each has to build on the
    // result of the one before.
    auto adding = f.controller.addTrigger(trigger(2), uuid(2));
    auto addingMore = f.controller.addTrigger(trigger(3), uuid(2));
    auto switching = f.controller.setOperationMode(OperationMode::toggle, uuid(901), uuid(2));
    // Writes reach the store one at a time: the second is not there until the first is released.
    // heldWrites() does not go down on release, so it reads 1, 2, 3 and the newest write has index
    // count - 1.
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 1; }));
    f.store->release(0);
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 2; }));
    f.store->release(1);
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 3; }));
    f.store->release(2);
    awaitTask(std::move(adding));
    awaitTask(std::move(addingMore));
    awaitTask(std::move(switching));

    // The mode change keeps its trigger at index 0, and the two adds follow in the order of their
    // calls. Both the shown menu and the stored one must come to this.
    const std::vector<Trigger> expected{trigger(1, OperationMode::toggle), trigger(2), trigger(3)};
    EXPECT_EQ(f.controller.menu(uuid(2))->triggers, expected);
    EXPECT_EQ(awaitTask(f.store->inner->menu(uuid(2)))->triggers, expected);
}

TEST(MenusController, FailedWriteRestoresTheStoredMenuBeforeTheNextEditApplies) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("p"))},
          {Menu(uuid(2), uuid(1), QStringLiteral("m"), MenuType::pie, std::nullopt, {}, {trigger(1)})});
    f.store->holdWrites = true;
    auto failing = f.controller.addTrigger(trigger(2), uuid(2));
    // Queued behind an edit that is going to fail. It must wait for that edit's write and for the
    // restore after it, not only for the write.
    auto next = f.controller.addTrigger(trigger(3), uuid(2));
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 1; }));
    // Set while the write is already held, so the outcome is decided on release and not on
    // arrival. It also has to come before release(0), or the write would succeed.
    f.store->failMenuWrites = true;
    f.store->release(0);
    awaitTask(std::move(failing));
    EXPECT_EQ(f.controller.lastWriteError(), QStringLiteral("保存に失敗しました（メニュー更新）"));
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 2; }));
    // Starting from {1}, the failed edit made {1, 2}; the restore brings back {1} and the next
    // edit makes {1, 3}. Applied before the restore, it would have made {1, 2, 3} and stored the
    // failed trigger after all.
    EXPECT_EQ(f.controller.menu(uuid(2))->triggers, (std::vector{trigger(1), trigger(3)}))
        << "the failed trigger is gone before the next edit is applied";
    // Switched off before the second write is released, so that one succeeds and clears the error
    // the first left.
    f.store->failMenuWrites = false;
    f.store->release(1);
    awaitTask(std::move(next));
    EXPECT_EQ(f.controller.lastWriteError(), std::nullopt);
    EXPECT_EQ(awaitTask(f.store->inner->menu(uuid(2)))->triggers, (std::vector{trigger(1), trigger(3)}));
}

// A write refused because another program holds the store: at the quit it is made again, after a
// pause each time (a refusal given at once does not spin), while a whole attempt (the store's busy
// timeout) still fits before the quit's deadline; what still cannot be written is named in the log
// and kept for the quit's line (not the actions' contents).
TEST(MenusController, AWriteRefusedByAHeldStoreIsMadeAgainWhileTheQuitAllows) {
    // The label may appear in the log and the action's text may not, so the two differ: "コピー" is
    // looked for in the description and "secret" must be found nowhere.
    const MenuItem item(uuid(50), QStringLiteral("コピー"), QStringLiteral("star"), Action::text(QStringLiteral("secret")), 0);
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> retryFor; // absent: not quitting
        int refusals;
        bool stored;
    };
    // `refusals` is how many writes the store turns down before it accepts one. With ten seconds
    // left, three refusals are outlasted; with 400 ms or none left, the single refusal is final,
    // as another whole attempt would not end in time.
    for (const Case& c : {Case{"running: given up at once", std::nullopt, 1, false},
                          Case{"quitting: made again until it goes through", std::chrono::seconds(10), 3, true},
                          Case{"quitting, no time left for another attempt: given up", std::chrono::milliseconds(400), 1, false},
                          Case{"quitting, bound passed: given up", std::chrono::milliseconds(0), 1, false}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.put({Profile(uuid(1), QStringLiteral("p"))}, {Menu(uuid(2), uuid(1), QStringLiteral("m"))});
        LogCapture log;
        // Has to come before the edit, since the deadline decides whether a refused write is tried
        // again.
        if (c.retryFor) {
            f.controller.settleWritesUntil(QDeadlineTimer(*c.retryFor));
        }
        f.store->heldElsewhereWrites = c.refusals;
        QElapsedTimer elapsed;
        elapsed.start();
        awaitTask(f.controller.updateMenu(Menu(uuid(2), uuid(1), QStringLiteral("changed"), MenuType::pie, std::nullopt, {item})));
        // Three refusals and the attempt that succeeds make 4 calls; in the cases that give up
        // there is exactly 1.
        EXPECT_EQ(f.store->count("updateMenu"), c.stored ? c.refusals + 1 : 1);
        if (c.stored) {
            // A lower bound only: three refusals need at least three pauses, and a slow machine
            // may take longer.
            EXPECT_GE(elapsed.elapsed(), c.refusals * SettlingWrites::pause.count()) << "a pause before each new attempt";
        }
        EXPECT_EQ(awaitTask(f.store->inner->menu(uuid(2)))->name, c.stored ? QStringLiteral("changed") : QStringLiteral("m"));
        EXPECT_EQ(f.controller.lastWriteError().has_value(), !c.stored);
        EXPECT_EQ(log.countContaining(QStringLiteral("another program holds the store; trying again")), c.stored ? c.refusals : 0);
        // The name is the one the edit wanted to store, "changed", not the "m" that is still in
        // the store, so the line tells what was lost.
        const QString described = QStringLiteral("menu \"changed\" 00000000-0000-0000-0000-000000000002 site - items [\"コピー\"]");
        if (!c.stored) {
            EXPECT_EQ(log.countContaining(QStringLiteral("MenuStore [メニュー更新] not stored: ") + described), 1);
            EXPECT_EQ(log.countContaining(QStringLiteral("secret")), 0);
        }
        // The same description goes into the log and into failedWrites(), here with the kind of
        // list and the operation in front. A write that went through in the end leaves no entry,
        // whatever refusals came before it.
        const QStringList failed = !c.stored ? QStringList{QStringLiteral("menus [メニュー更新] (%1)").arg(described)}
                                                           : QStringList{};
        EXPECT_EQ(f.controller.failedWrites(), failed);
    }
}

// While the quit settles, an attempt waits for a held store as long as the deadline allows, however
// short the store's usual busy time: an edit handed over as Settings closes, while another program
// holds the store past that busy time, is stored once the hold ends; one held past the deadline is
// refused only at the deadline and not tried again. The usual busy time stands at 300 ms here.
TEST(MenusController, WhileTheQuitSettlesAnAttemptWaitsForAHeldStoreUntilTheDeadline) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::optional<milliseconds> settleFor; // absent: not quitting
        milliseconds heldFor;
        bool stored;
    };
    // Against the busy time of 300 ms, a hold of 100 ms ends in time without a quit. A hold of 700
    // ms outlasts the busy time but not the 1500 ms deadline, and one of 10 s outlasts its
    // deadline of 600 ms.
    for (const Case& c : {Case{"running: the usual busy time", std::nullopt, milliseconds(100), true},
                          Case{"quitting, held past the busy time, released before the deadline", milliseconds(1500),
                               milliseconds(700), true},
                          Case{"quitting, held past the deadline: refused at it", milliseconds(600), milliseconds(10000), false}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.put({Profile(uuid(1), QStringLiteral("p"))}, {Menu(uuid(2), uuid(1), QStringLiteral("m"))});
        f.store->busyWait = milliseconds(300);
        if (c.settleFor) {
            f.controller.settleWritesUntil(QDeadlineTimer(*c.settleFor));
        }
        // The hold starts to run here, after the quit's deadline was set, so the edit meets a
        // store that is already held.
        f.store->heldElsewhereUntil = QDeadlineTimer(c.heldFor);
        QElapsedTimer elapsed;
        elapsed.start();
        awaitTask(f.controller.updateMenu(Menu(uuid(2), uuid(1), QStringLiteral("changed"))));
        const qint64 took = elapsed.elapsed();
        EXPECT_EQ(f.store->count("updateMenu"), 1) << "one attempt, never a second that cannot fit";
        // Stops the test if no wait was recorded, as front() on an empty vector is undefined.
        ASSERT_EQ(f.store->busyWaits.size(), 1u);
        if (c.settleFor) {
            // The wait is what remains of the deadline when the attempt starts, so it is a little
            // under the full time: for 1500 ms it must lie above 1300 and at most at 1500. The 200
            // ms leave room for the steps in between.
            EXPECT_GT(f.store->busyWaits.front(), *c.settleFor - milliseconds(200)) << "the attempt waits the time left";
            EXPECT_LE(f.store->busyWaits.front(), *c.settleFor);
        } else {
            EXPECT_EQ(f.store->busyWaits.front(), milliseconds(5000));
        }
        if (!c.stored) {
            // For the 600 ms deadline the edit must take at least 400 ms. A refusal after the
            // usual 300 ms would fail here.
            EXPECT_GE(took, c.settleFor->count() - 200) << "refused at the deadline, not before";
        }
        EXPECT_EQ(awaitTask(f.store->inner->menu(uuid(2)))->name, c.stored ? QStringLiteral("changed") : QStringLiteral("m"));
        EXPECT_EQ(f.controller.failedWrites().size(), c.stored ? 0 : 1);
    }
}

// Each local change must match what the store does, including the store's name order.
TEST(MenusController, PublishedSnapshotMatchesTheStore) {
    Fixture f;
    // Opens one menu of its own profile, 11, and one of the other profile, 12, so that the
    // removals below reach into a menu that itself stays.
    const Menu opener(uuid(10), uuid(1), QStringLiteral("b opener"), MenuType::pie, std::nullopt,
                      {MenuItem(uuid(50), QStringLiteral("open"), QStringLiteral("star"), Action::openMenu(uuid(11)), 0),
                       MenuItem(uuid(51), QStringLiteral("keep"), QStringLiteral("star"), Action::openMenu(uuid(12)), 1)});
    f.put({Profile(uuid(1), QStringLiteral("p"), std::nullopt, std::nullopt, {uuid(10), uuid(11)}, uuid(11)),
           Profile(uuid(2), QStringLiteral("q"))},
          {opener, Menu(uuid(11), uuid(1), QStringLiteral("c target")), Menu(uuid(12), uuid(2), QStringLiteral("d other"))});
    // Reads the inner store, so the comparison leaves no "snapshot" in the recorded calls and the
    // last check can still show that the controller never read back. Both lists are compared with
    // their order.
    const auto matchesStore = [&] {
        const MenuSnapshot stored = awaitTask(f.store->inner->snapshot());
        return stored.profiles == f.controller.profiles() && stored.menus == f.controller.menus();
    };
    awaitTask(f.controller.addMenu(Menu(uuid(13), uuid(2), QStringLiteral("a first"))));
    EXPECT_TRUE(matchesStore()) << "added in name order";
    // Menu 13 was first as "a first" and must now be last as "z last"; replacing it at its old
    // index would leave the lists in another order than the store.
    awaitTask(f.controller.updateMenu(Menu(uuid(13), uuid(2), QStringLiteral("z last"))));
    EXPECT_TRUE(matchesStore()) << "moved by its new name";
    awaitTask(f.controller.addProfile(Profile(uuid(3), QStringLiteral("o"))));
    EXPECT_TRUE(matchesStore());
    // Menu 11 is referred to in three places: the item of menu 10 that opens it, and the list and
    // the default of profile 1. The local change must drop what the store drops.
    awaitTask(f.controller.removeMenu(uuid(11)));
    EXPECT_TRUE(matchesStore()) << "the opening item and the profile's default go too";
    // Menus 12 and 13 both belong to profile 2. An item of menu 10 still opens menu 12, and the
    // controller must treat that item just as the store does.
    awaitTask(f.controller.removeProfile(uuid(2)));
    EXPECT_TRUE(matchesStore()) << "with its menus";
    EXPECT_EQ(f.store->count("snapshot"), 0);
}

// Adding an application's profile is one change: the profile and its starter menu are written
// together or not at all, and a second pick of the same application finds the first.
TEST(MenusController, AddAppProfileStoresProfileAndStarterMenuInOneWrite) {
    Fixture f;
    f.put({Profile(uuid(1), QStringLiteral("グローバル"))}, {});
    using Outcome = MenusController::AppProfileOutcome;
    EXPECT_EQ(awaitTask(f.controller.addAppProfile(QStringLiteral("org.gnome.gedit"), QStringLiteral("Text"))),
              Outcome::created);
    // One combined call and nothing else: with separate calls for the profile and the menu, a
    // failure between them could leave one without the other.
    EXPECT_EQ(f.store->calls, QStringList{QStringLiteral("addProfilesAndMenus")});

    const std::optional<Profile> stored = awaitTask(f.store->inner->profileForBundleID(QStringLiteral("org.gnome.gedit")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("Text"));
    EXPECT_EQ(stored->ringEntry, RingEntryMode::globalFirst);
    ASSERT_EQ(stored->menuIDs.size(), 1u);
    // The profile lists the menu and has it as default, and the menu names the profile in turn.
    // Both ids must therefore be fixed before the one write.
    EXPECT_EQ(stored->defaultMenuID, stored->menuIDs.front());
    const std::optional<Menu> menu = awaitTask(f.store->inner->menu(stored->menuIDs.front()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->profileID, stored->id());
    EXPECT_EQ(menu->name, QStringLiteral("Main Menu"));
    EXPECT_EQ(menu->type, MenuType::pie);
    EXPECT_TRUE(menu->items.empty());
    EXPECT_TRUE(menu->triggers.empty());
    EXPECT_EQ(menu->icon, std::nullopt);
    EXPECT_EQ(f.controller.profile(QStringLiteral("org.gnome.gedit")), stored);
    EXPECT_EQ(f.controller.menusFor(stored->id()).size(), 1u);

    f.store->calls.clear();
    // Another display name for the same application still finds the first profile, so the
    // application id decides and not the name.
    EXPECT_EQ(awaitTask(f.controller.addAppProfile(QStringLiteral("org.gnome.gedit"), QStringLiteral("Other"))),
              Outcome::existed);
    EXPECT_TRUE(f.store->calls.isEmpty()) << "an application with a profile writes nothing";
}

TEST(MenusController, TwoQuickPicksOfOneApplicationMakeOneProfile) {
    Fixture f;
    f.put({}, {});
    f.store->holdWrites = true;
    auto first = f.controller.addAppProfile(QStringLiteral("org.gnome.gedit"), QStringLiteral("Text"));
    auto second = f.controller.addAppProfile(QStringLiteral("org.gnome.gedit"), QStringLiteral("Text"));
    ASSERT_TRUE(test::spinUntil([&] { return f.store->heldWrites() == 1; }));
    EXPECT_EQ(f.controller.profiles().size(), 1u) << "published before the write ends";
    // Only the first write is let go, and later ones would still be held. The second pick can
    // finish only because it makes no write.
    f.store->release(0);
    using Outcome = MenusController::AppProfileOutcome;
    EXPECT_EQ(awaitTask(std::move(first)), Outcome::created);
    EXPECT_EQ(awaitTask(std::move(second)), Outcome::existed);
    EXPECT_EQ(awaitTask(f.store->inner->allProfiles()).size(), 1u);
    EXPECT_EQ(awaitTask(f.store->inner->allMenus()).size(), 1u);
}

TEST(MenusController, FailedAppProfileWriteLeavesNeitherProfileNorMenu) {
    Fixture f;
    f.put({}, {});
    // Only menu writes are set to fail, yet the whole combined write does, so the profile must not
    // be stored on its own.
    f.store->failMenuWrites = true;
    EXPECT_EQ(awaitTask(f.controller.addAppProfile(QStringLiteral("org.gnome.gedit"), QStringLiteral("Text"))),
              MenusController::AppProfileOutcome::failed);
    EXPECT_EQ(f.controller.lastWriteError(), QStringLiteral("保存に失敗しました（プロファイル作成）"));
    EXPECT_TRUE(awaitTask(f.store->inner->allProfiles()).empty());
    EXPECT_TRUE(awaitTask(f.store->inner->allMenus()).empty()) << "no orphan menu";
    EXPECT_TRUE(f.controller.profiles().empty()) << "the published change is taken back";
    EXPECT_TRUE(f.controller.menus().empty());
}
