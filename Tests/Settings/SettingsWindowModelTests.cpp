/*
 * Checks the logic behind the Settings window, its navigator and its model, without building a
 * window. Most tests fill the controllers over an in-memory store, make a model from their
 * environment, drive it and read back the selection, the counts or the store; the rest call static
 * helpers. A navigator request reaches the model through a token that changes with each request,
 * and is applied while the model is on screen. Store writes are tasks, so a test waits for them
 * before it reads the result.
 */
#include "SettingsWindowFixture.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tessarune;
using test::awaitTask;
using test::settingsUuid;
using Kind = SettingsSelection::Kind;

namespace {

// A profile without an identifier stands for the global one in these tests. An identifier that is
// present but empty still makes an application's profile, so the optional is passed on as it is.
Profile appProfile(int n, const QString& name, std::optional<QString> bundleID) {
    return Profile(settingsUuid(n), name, std::move(bundleID));
}

// Reduces profiles to their names in order, so that a whole sorting can be compared at once.
QStringList names(const std::vector<Profile>& profiles) {
    QStringList out;
    for (const Profile& p : profiles) {
        out << p.name;
    }
    return out;
}

} // namespace

// The token counts requests, not changes: asking for "a" twice moves it from 0 to 2, while the
// identifier signals once. That lets a listener notice a repeated request for the same profile.
TEST(SettingsNavigator, LastRequestWinsAndTheTokenWraps) {
    SettingsNavigator navigator;
    int tokenSignals = 0;
    int idSignals = 0;
    QObject::connect(&navigator, &SettingsNavigator::selectionTokenChanged, [&] { ++tokenSignals; });
    QObject::connect(&navigator, &SettingsNavigator::pendingBundleIDChanged, [&] { ++idSignals; });
    EXPECT_EQ(navigator.selectionToken(), 0);

    navigator.requestEdit(QStringLiteral("a"));
    navigator.requestEdit(QStringLiteral("a"));
    EXPECT_EQ(navigator.selectionToken(), 2) << "the same request again still counts";
    EXPECT_EQ(tokenSignals, 2);
    EXPECT_EQ(idSignals, 1) << "an equal identifier is stored silently";
    // No identifier is a request too, for the global profile, and it replaces the pending "a".
    navigator.requestEdit(std::nullopt);
    EXPECT_EQ(navigator.pendingBundleID(), std::nullopt);


    // The second argument sets the starting token. Adding one to the largest qint64 is undefined
    // for signed numbers in C++, so the navigator has to wrap on purpose: after the maximum comes
    // the minimum.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    SettingsNavigator top(nullptr, max);
    top.requestEdit(QStringLiteral("b"));
    EXPECT_EQ(top.selectionToken(), std::numeric_limits<qint64>::min());
}

// Follows one model through requests made on screen, repeated, and made off screen. Requests are
// checked right after the call with no event loop in between, so the model has to apply them
// synchronously.
TEST(SettingsWindowModel, AppliesNavigatorRequestsOnlyOnScreenAndOncePerToken) {
    // Declared before the model, so that it is destroyed after it; the model works on these
    // controllers throughout.
    test::SettingsControllers c;
    SettingsWindowModel model(c.environment());
    model.setOnScreen(true);
    EXPECT_EQ(model.selection(), SettingsSelection::profile(std::nullopt)) << "token 0: the window keeps its own";
    EXPECT_EQ(model.lastAppliedSelectionToken(), 0);

    // Starts from another pane with a menu and an item chosen, so that the request can be seen to
    // replace the first and clear the other two.
    model.select(SettingsSelection::pane(Kind::about));
    model.setSelectedMenuID(settingsUuid(5));
    model.setSelectedItemID(settingsUuid(6));
    c.navigator.requestEdit(QStringLiteral("org.gnome.gedit"));
    EXPECT_EQ(model.selection(), SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    EXPECT_EQ(model.selectedMenuID(), std::nullopt);
    EXPECT_EQ(model.selectedItemID(), std::nullopt);

    // Applying again with the same token changes nothing; the same profile asked again is applied.
    model.setSelectedMenuID(settingsUuid(5));
    // The menu set just before works as a marker: had the request been applied a second time, the
    // menu would have been cleared.
    EXPECT_FALSE(model.applyPendingProfileSelection());
    EXPECT_EQ(model.selectedMenuID(), settingsUuid(5));
    c.navigator.requestEdit(QStringLiteral("org.gnome.gedit"));
    // The selection is equal to the one before, but the token is new, so the request is applied
    // and clears the menu.
    EXPECT_EQ(model.selectedMenuID(), std::nullopt);

    // Off screen, requests wait; on screen again only the last one is applied.
    model.setOnScreen(false);
    int changes = 0;
    QObject::connect(&model, &SettingsWindowModel::selectionChanged, [&] { ++changes; });
    c.navigator.requestEdit(QStringLiteral("a"));
    c.navigator.requestEdit(QStringLiteral("b"));
    c.navigator.requestEdit(QStringLiteral("c"));
    EXPECT_EQ(changes, 0);
    model.setOnScreen(true);
    EXPECT_EQ(model.selection(), SettingsSelection::profile(QStringLiteral("c")));
    // Three waiting requests make one change, straight to "c"; "a" and "b" are never shown.
    EXPECT_EQ(changes, 1);
}

// The requests here come before the model exists, as when a request is what opens the window. The
// second part checks that a token that has wrapped is still taken as new.
TEST(SettingsWindowModel, ANewWindowAppliesTheLastEarlierRequestAndTheWrappedToken) {
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> requests;
        // What must be selected once the model comes on screen, whatever was selected before.
        SettingsSelection expected;
    };
    const std::vector<Case> cases{
        {"A, B, then the global profile", {QStringLiteral("A"), QStringLiteral("B"), std::nullopt},
         SettingsSelection::profile(std::nullopt)},
        {"a profile that does not exist", {QStringLiteral("no.such.app")},
         SettingsSelection::profile(QStringLiteral("no.such.app"))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::SettingsControllers c;
        for (const auto& request : k.requests) {
            c.navigator.requestEdit(request);
        }
        SettingsWindowModel model(c.environment());
        // A pane chosen before the window is on screen must give way to the waiting request.
        model.select(SettingsSelection::pane(Kind::library));
        model.setOnScreen(true);
        EXPECT_EQ(model.selection(), k.expected);
        // The token has counted every request, 3 in the first case and 1 in the second, though
        // just the last of them decides the selection.
        EXPECT_EQ(model.lastAppliedSelectionToken(), static_cast<qint64>(k.requests.size()));
    }

    test::SettingsControllers c;
    SettingsNavigator top(nullptr, std::numeric_limits<qint64>::max());
    // The environment is put together by hand here, to pair the usual controllers with a navigator
    // whose token starts at the maximum.
    SettingsWindowModel model({c.menus, *c.library, c.settings, top});
    model.setOnScreen(true);
    model.select(SettingsSelection::pane(Kind::about));
    top.requestEdit(QStringLiteral("y"));
    // The new token is the smallest qint64, far below the one before it. The model must therefore
    // ask whether the token differs; a test for a greater one would drop this request.
    EXPECT_EQ(top.selectionToken(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(model.selection(), SettingsSelection::profile(QStringLiteral("y"))) << "applied across the wrap";
}

// The identity is the string by which the window tells panes apart, so two different selections
// must not share one. An application's identity is its identifier unchanged, which is why the
// global profile and the fixed panes need strings of their own: a profile called "about" must not
// pass for the About pane.
TEST(SettingsWindowModel, PaneIdentityFollowsTheProfile) {
    EXPECT_EQ(SettingsSelection::profile(std::nullopt).paneIdentity(), QStringLiteral("__global__"));
    EXPECT_EQ(SettingsSelection::profile(QStringLiteral("org.gnome.gedit")).paneIdentity(), QStringLiteral("org.gnome.gedit"));
    EXPECT_NE(SettingsSelection::profile(QString()).paneIdentity(), SettingsSelection::profile(std::nullopt).paneIdentity());
    EXPECT_NE(SettingsSelection::pane(Kind::about).paneIdentity(), SettingsSelection::profile(QStringLiteral("about")).paneIdentity());
}

// The cases run in order on one store, so each starts with the profiles that the earlier ones
// left.
TEST(SettingsWindowModel, AddingAnApplicationSelectsItsProfileCreatingItOnlyWhenMissing) {
    test::SettingsControllers c;
    c.put({Profile(settingsUuid(1), QStringLiteral("グローバル")), appProfile(2, QStringLiteral("Text"), QStringLiteral("org.gnome.gedit"))},
          {});
    SettingsWindowModel model(c.environment());
    model.setOnScreen(true);

    struct Case {
        const char* name;
        QString bundleID;
        QString pickedName;
        QString storedName;
        // The total expected after the case, not the number added: 2 at the start, then one more
        // for each missing application, up to 5.
        size_t profiles;
    };
    const std::vector<Case> cases{
        {"existing: selected only", QStringLiteral("org.gnome.gedit"), QStringLiteral("Other"), QStringLiteral("Text"), 2},
        {"empty name: the bundle identifier", QStringLiteral("org.kde.kate"), QString(), QStringLiteral("org.kde.kate"), 3},
        {"blank name: kept", QStringLiteral("exec:/usr/bin/xterm"), QStringLiteral("  "), QStringLiteral("  "), 4},
        {"long name with emoji", QStringLiteral("org.example.long"), QString(300, QLatin1Char('x')) + QStringLiteral("🎨"),
         QString(300, QLatin1Char('x')) + QStringLiteral("🎨"), 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Moves away and sets a menu and an item before each case, so that the checks below see
        // this case's effect and not what the last one left.
        model.select(SettingsSelection::pane(Kind::about));
        model.setSelectedMenuID(settingsUuid(7));
        model.setSelectedItemID(settingsUuid(8));
        // Waits for the whole task, since a missing profile is created in the store before it can
        // be read back.
        awaitTask(model.addAppProfile(k.bundleID, k.pickedName));
        EXPECT_EQ(model.selection(), SettingsSelection::profile(k.bundleID));
        EXPECT_EQ(model.selectedMenuID(), std::nullopt);
        EXPECT_EQ(model.selectedItemID(), std::nullopt);
        EXPECT_EQ(c.menus.profiles().size(), k.profiles);
        const std::optional<Profile> stored = c.menus.profile(k.bundleID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, k.storedName);
    }
    // Read from the store itself, to show that the new profiles were written and are not just held
    // by the controller: 2 put in at first and 3 created.
    EXPECT_EQ(awaitTask(c.store->allProfiles()).size(), 5u);
    // The setup adds no menus, so the 3 belong to the created profiles; selecting the existing one
    // adds none.
    EXPECT_EQ(awaitTask(c.store->allMenus()).size(), 3u) << "one starter menu per new profile";
}

// Numbers inside names compare by value and case is ignored: 1, 2, 10. Plain code point order
// would give "App 1", "App 10", "Same", "Zed", "app 2", "same". The global profile is left out of
// the result.
TEST(SettingsWindowModel, AppProfilesSortLikeFileNamesUnderAnyLocale) {
    const std::vector<Profile> profiles{
        Profile(settingsUuid(1), QStringLiteral("グローバル")),
        appProfile(2, QStringLiteral("App 10"), QStringLiteral("a10")),
        appProfile(3, QStringLiteral("app 2"), QStringLiteral("a2")),
        appProfile(4, QStringLiteral("Same"), QStringLiteral("s1")),
        appProfile(5, QStringLiteral("App 1"), QStringLiteral("a1")),
        appProfile(6, QStringLiteral("same"), QStringLiteral("s2")),
        appProfile(7, QStringLiteral("Zed"), QString()),
    };
    // The order must come out the same whatever the user's language, the C locale included.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(), QLocale(QLocale::Japanese)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const std::vector<Profile> sorted =
            SettingsWindowModel::sortedAppProfiles(profiles, SettingsWindowModel::nameCollator(locale));
        EXPECT_EQ(names(sorted), (QStringList{QStringLiteral("App 1"), QStringLiteral("app 2"), QStringLiteral("App 10"),
                                               QStringLiteral("Same"), QStringLiteral("same"), QStringLiteral("Zed")}))
            << "equal names keep the controller's order; an empty bundle identifier is an application's";
    }
}

// Reads the counts first from an empty store, where the title falls back to a fixed one, and then
// after profiles, menus and exclusions have been added.
TEST(SettingsWindowModel, SidebarCounts) {
    GlobalLibrary library;
    library.savedTriggers.emplace_back(settingsUuid(90), QStringLiteral("t"), TriggerKind::mouse(3, 0), OperationMode::releaseOrClick);
    library.savedActions.emplace_back(settingsUuid(91), QStringLiteral("a"), Action::text(QStringLiteral("x")));
    library.savedActions.emplace_back(settingsUuid(92), QStringLiteral("b"), Action::text(QStringLiteral("y")));
    test::SettingsControllers c(library);
    SettingsWindowModel model(c.environment());
    EXPECT_EQ(model.globalTitle(), QStringLiteral("グローバル")) << "no global profile yet";
    EXPECT_EQ(model.globalMenuCount(), 0);
    // One trigger and two actions make 3.
    EXPECT_EQ(model.libraryCount(), 3) << "saved triggers plus saved actions";
    EXPECT_EQ(model.excludedCount(), 0);
    EXPECT_TRUE(model.existingBundleIDs().isEmpty());

    c.put({Profile(settingsUuid(1), QStringLiteral("Everywhere")), appProfile(2, QStringLiteral("Text"), QStringLiteral("org.gnome.gedit"))},
          {Menu(settingsUuid(10), settingsUuid(1), QStringLiteral("m1")), Menu(settingsUuid(11), settingsUuid(1), QStringLiteral("m2"))});
    // The settings must be loaded, and the profiles put in place, before the signal counter is
    // connected; otherwise those changes could be counted with the edit.
    ASSERT_TRUE(test::spinUntil([&] { return c.settings.isLoaded(); }));
    int contentChanges = 0;
    QObject::connect(&model, &SettingsWindowModel::sidebarContentChanged, [&] { ++contentChanges; });
    test::awaitTask(c.settings.edit([](GlobalSettings& s) { s.excludedBundleIDs = {QStringLiteral("a"), QStringLiteral("b")}; }));
    // Two applications are excluded in one edit, which gives one signal.
    EXPECT_EQ(contentChanges, 1);
    EXPECT_EQ(model.excludedCount(), 2);
    EXPECT_EQ(model.globalTitle(), QStringLiteral("Everywhere"));
    EXPECT_EQ(model.globalMenuCount(), 2);
    // A profile without menus counts 0; both menus belong to profile 1.
    EXPECT_EQ(model.menuCount(settingsUuid(2)), 0);
    EXPECT_EQ(model.menuCounts().value(settingsUuid(1)), 2);
    EXPECT_EQ(model.existingBundleIDs(), QStringList{QStringLiteral("org.gnome.gedit")});
}

// Deleting takes two steps: a request that keeps the profile as pending, then a cancel or a
// confirm that clears it.
TEST(SettingsWindowModel, DeleteFlow) {
    EXPECT_EQ(SettingsWindowModel::deleteTitle(QStringLiteral("Text")), QStringLiteral("「Text」を削除しますか？"));
    EXPECT_EQ(SettingsWindowModel::deleteMessage(0), QStringLiteral("元に戻せません。"));
    EXPECT_EQ(SettingsWindowModel::deleteMessage(3), QStringLiteral("このプロファイルのメニュー 3 枚も一緒に消えます。元に戻せません。"));

    test::SettingsControllers c;
    // Kept as values, so that the last part can still ask about the profile after it has left the
    // store.
    const Profile text = appProfile(2, QStringLiteral("Text"), QStringLiteral("org.gnome.gedit"));
    const Profile kate = appProfile(3, QStringLiteral("Kate"), QStringLiteral("org.kde.kate"));
    c.put({Profile(settingsUuid(1), QStringLiteral("グローバル")), text, kate},
          {Menu(settingsUuid(10), settingsUuid(2), QStringLiteral("m1")), Menu(settingsUuid(11), settingsUuid(2), QStringLiteral("m2")),
           Menu(settingsUuid(12), settingsUuid(2), QStringLiteral("m3"))});
    SettingsWindowModel model(c.environment());

    // Cancelling deletes nothing.
    model.requestDelete(text);
    ASSERT_TRUE(model.profilePendingDelete());
    model.cancelDelete();
    EXPECT_EQ(model.profilePendingDelete(), std::nullopt);
    // Lets queued work run first, so that a removal started by mistake would show in the count.
    test::drainEvents();
    EXPECT_EQ(c.menus.profiles().size(), 3u);

    // Deleting another profile leaves the selection; deleting the selected one moves to the global
    // profile before the profile is gone.
    model.select(SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    model.requestDelete(kate);
    model.confirmDelete();
    EXPECT_EQ(model.selection(), SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    model.requestDelete(text);
    model.confirmDelete();
    // Checked right after confirming, without waiting: the selection moves at once, while the
    // removal itself finishes later.
    EXPECT_EQ(model.selection(), SettingsSelection::profile(std::nullopt));
    EXPECT_EQ(model.profilePendingDelete(), std::nullopt);
    // Reaches 1 when both confirmed removals are through, as neither was awaited: 3 profiles less
    // two.
    ASSERT_TRUE(test::spinUntil([&] { return c.menus.profiles().size() == 1; }));
    // All three menus belonged to the "Text" profile.
    EXPECT_TRUE(awaitTask(c.store->allMenus()).empty()) << "its menus went with it";
    EXPECT_EQ(awaitTask(c.store->allProfiles()).size(), 1u);

    // A profile deleted elsewhere while asked about: confirming changes nothing and reports nothing.
    model.requestDelete(text);
    model.confirmDelete();
    // Edits take their turns in order: once a later one is done, the confirmed removal has run. One
    // still running when the process ends would meet the database being torn down under it.
    awaitTask(c.menus.removeProfile(text.id()));
    test::drainEvents();
    EXPECT_EQ(c.menus.lastWriteError(), std::nullopt);
}
