/*
 * Opens the real Settings window over fake services and works it as a user would, then checks the
 * model, the pane shown and the state of the painted rows. The sidebar's rows are not widgets, so
 * the helpers find a row by its title and send mouse events to its rectangle in the list. What
 * follows an event directly is checked at once; animations, deferred deletions and store writes
 * are waited for with a spin on a condition. The About pane and the application icon are tested on
 * their own, without a window. A few tests also save a picture for people to look at.
 */
#include "SettingsWindowFixture.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/Components/AppBundleIcon.hpp"
#include "Distribution/AboutLinks.hpp"
#include "Features/Onboarding/PermissionChecklist.hpp"
#include "Features/Settings/Panes/AboutPane.hpp"
#include "Features/Settings/Sidebar/SettingsSidebar.hpp"
#include "Features/Settings/Panes/AppearancePane.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Features/Settings/Sidebar/SidebarList.hpp"
#include "Features/Settings/Sidebar/SidebarRail.hpp"
#include "Support/TestArtifacts.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;
using test::settingsUuid;
using Kind = SettingsSelection::Kind;

namespace {

// Qt's two button arguments differ: the first is the button that caused the event, the second
// those held after it. A move has neither, a press has the left button in both, and a release has
// it in the first alone.
void mouse(QWidget* widget, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The move comes first, as with a real pointer: the list follows the hovered row from moves, and a
// press without one would meet a stale hover.
void click(QWidget* widget, QPoint at) {
    mouse(widget, QEvent::MouseMove, at);
    mouse(widget, QEvent::MouseButtonPress, at);
    mouse(widget, QEvent::MouseButtonRelease, at);
}

// Headers are skipped because a header and a row can carry the same title: "グローバル" is both the
// first header and the usual name of the global profile. Gives a negative number when no row
// matches.
int rowTitled(const SidebarList* list, const QString& title) {
    return list->find([&](const SidebarRow& row) { return row.kind != SidebarRow::Kind::header && row.title == title; });
}

// A fatal assertion needs a function returning void and leaves just that function, so after a
// missing row the calling test goes on.
void clickRow(SidebarList* list, const QString& title) {
    const int index = rowTitled(list, title);
    ASSERT_GE(index, 0) << title.toStdString();
    click(list, list->rowRect(index).center());
}

// Headers are included here, unlike in the search above, and a divider is written as a dash so
// that its place in the order can be checked too.
QStringList titles(const SidebarList* list) {
    QStringList out;
    for (const SidebarRow& row : list->rows()) {
        out << (row.kind == SidebarRow::Kind::divider ? QStringLiteral("—") : row.title);
    }
    return out;
}

Profile app(int n, const QString& name, const QString& bundleID) {
    return Profile(settingsUuid(n), name, bundleID);
}

} // namespace

// The window compares the identity of the new selection with that of the pane on show: the same
// one keeps the pane and its state, another one builds a new pane and drops the old.
TEST(SettingsWindow, OpensOnTheGlobalProfileAndRebuildsThePaneOnlyForAnotherIdentity) {
    test::SettingsWorld world;
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル")), app(2, QStringLiteral("Text"), QStringLiteral("org.gnome.gedit"))}, {});
    SettingsWindow window(world.settingsEnvironment());
    // The names, titles and sizes are checked before the window is first shown, so they have to be
    // set when it is made.
    EXPECT_EQ(window.objectName(), QStringLiteral("tessarune-main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessarune"));
    EXPECT_EQ(window.size(), QSize(1080, 700));
    EXPECT_EQ(window.minimumSize(), QSize(920, 600));
    EXPECT_FALSE(window.isVisible()) << "not opened when made";
    EXPECT_EQ(window.rootArea()->objectName(), QStringLiteral("settings.root"));
    window.present();
    EXPECT_EQ(window.model().selection(), SettingsSelection::profile(std::nullopt));
    EXPECT_EQ(window.detailIdentity(), QStringLiteral("__global__"));
    EXPECT_EQ(window.model().selectedMenuID(), std::nullopt);

    // A QPointer turns null when its widget is deleted, which lets the test see both that the pane
    // is kept and, later, that it has gone.
    QPointer<QWidget> global = window.detailPane();
    window.model().select(SettingsSelection::profile(std::nullopt));
    EXPECT_EQ(window.detailPane(), global.data()) << "same identity: the same pane";

    SidebarList* profiles = window.sidebar()->profileList();
    clickRow(profiles, QStringLiteral("Text"));
    EXPECT_EQ(window.detailIdentity(), QStringLiteral("org.gnome.gedit"));
    // The old pane may still exist when the click returns, so its deletion is waited for.
    ASSERT_TRUE(test::spinUntil([&] { return global.isNull(); })) << "the old pane goes";

    struct Case {
        QString row;
        Kind kind;
        QString objectName;
    };
    for (const Case& k : std::vector<Case>{{QStringLiteral("ライブラリ"), Kind::library, QStringLiteral("settings.library.root")},
                                           {QStringLiteral("Lurel の見た目"), Kind::appearance, QStringLiteral("settings.pane.appearance")},
                                           {QStringLiteral("権限"), Kind::permissions, QStringLiteral("settings.permissions")},
                                           {QStringLiteral("除外アプリ"), Kind::excludedApps, QStringLiteral("settings.excludedApps")},
                                           {QStringLiteral("About"), Kind::about, QStringLiteral("about.root")}}) {
        SCOPED_TRACE(k.row.toStdString());
        // The library's row lies in the upper list and the others in the lower one; a negative
        // index from the upper list sends the search to the lower.
        SidebarList* list = rowTitled(profiles, k.row) >= 0 ? profiles : window.sidebar()->settingsList();
        clickRow(list, k.row);
        EXPECT_EQ(window.model().selection(), SettingsSelection::pane(k.kind));
        ASSERT_TRUE(window.detailPane());
        EXPECT_EQ(window.detailPane()->objectName(), k.objectName);
        // An object name can be set on any widget, so for three of the panes the type is checked
        // as well.
        if (k.kind == Kind::permissions) {
            EXPECT_TRUE(qobject_cast<PermissionsPane*>(window.detailPane())) << "the onboarding's pane";
        }
        if (k.kind == Kind::appearance) {
            EXPECT_TRUE(qobject_cast<AppearancePane*>(window.detailPane()));
        }
        if (k.kind == Kind::excludedApps) {
            EXPECT_TRUE(qobject_cast<ExcludedAppsPane*>(window.detailPane()));
        }
        // Finds the first marked row of the list that was clicked; it must be the one with the
        // clicked title.
        const int index = list->find([](const SidebarRow& row) { return row.selected; });
        EXPECT_EQ(index, rowTitled(list, k.row)) << "the clicked row is marked";
    }
    // A request while shown applies at once; while hidden, when shown again.
    world.navigator.requestEdit(QStringLiteral("org.gnome.gedit"));
    EXPECT_EQ(window.detailIdentity(), QStringLiteral("org.gnome.gedit"));
    window.hide();
    world.navigator.requestEdit(std::nullopt);
    // The request is held by the navigator, and the hidden window keeps showing the pane it had.
    EXPECT_EQ(window.detailIdentity(), QStringLiteral("org.gnome.gedit"));
    window.present();
    EXPECT_EQ(window.detailIdentity(), QStringLiteral("__global__"));
}

// Checks the order of both lists and their counts, first without application profiles and then
// after adding three in an order that is not the sorted one.
TEST(SettingsSidebar, ListsRowsInOrderWithTheirCounts) {
    GlobalLibrary library;
    library.savedActions.emplace_back(settingsUuid(91), QStringLiteral("a"), Action::text(QStringLiteral("x")));
    test::SettingsWorld world(library);
    world.put({Profile(settingsUuid(1), QStringLiteral("Everywhere"))},
              {Menu(settingsUuid(10), settingsUuid(1), QStringLiteral("m"))});
    SettingsWindow window(world.settingsEnvironment());
    SidebarList* profiles = window.sidebar()->profileList();
    SidebarList* settings = window.sidebar()->settingsList();
    EXPECT_EQ(titles(profiles), (QStringList{QStringLiteral("グローバル"), QStringLiteral("Everywhere"), QStringLiteral("ライブラリ"),
                                             QStringLiteral("アプリプロファイル"), QStringLiteral("プロファイルを追加")}))
        << "no application profile: the header is followed by the add row";
    EXPECT_EQ(titles(settings), (QStringList{QStringLiteral("—"), QStringLiteral("設定"), QStringLiteral("Lurel の見た目"),
                                             QStringLiteral("権限"), QStringLiteral("除外アプリ"), QStringLiteral("About")}));
    // The count is optional: 0 is a number to show, while no value means that the row has no count
    // at all. A missing title gives a negative index, which becomes a huge size_t, so at() throws
    // instead of reading outside the rows.
    auto count = [](const SidebarList* list, const QString& title) { return list->rows().at(size_t(rowTitled(list, title))).count; };
    EXPECT_EQ(count(profiles, QStringLiteral("Everywhere")), 1);
    EXPECT_EQ(count(profiles, QStringLiteral("ライブラリ")), 1);
    EXPECT_EQ(count(settings, QStringLiteral("除外アプリ")), 0) << "zero is shown";
    EXPECT_EQ(count(settings, QStringLiteral("About")), std::nullopt);

    awaitTask(world.menus.addAppProfile(QStringLiteral("App 10"), QStringLiteral("App 10")));
    awaitTask(world.menus.addAppProfile(QStringLiteral("a2"), QStringLiteral("app 2")));
    awaitTask(world.menus.addAppProfile(QStringLiteral("a1"), QStringLiteral("App 1")));
    // The edit below waits until the settings have been loaded, so that it works on the loaded
    // state.
    ASSERT_TRUE(test::spinUntil([&] { return world.settings.isLoaded(); }));
    test::awaitTask(world.settings.edit([](GlobalSettings& s) { s.excludedBundleIDs = {QStringLiteral("x")}; }));
    // The first four rows are a header, the global profile, the library and the header of the
    // applications, so the profiles start at index 4. They were added as 10, 2, 1 and are listed
    // as 1, 2, 10.
    EXPECT_EQ(titles(profiles).mid(4, 3), (QStringList{QStringLiteral("App 1"), QStringLiteral("app 2"), QStringLiteral("App 10")}));
    EXPECT_EQ(count(profiles, QStringLiteral("App 1")), 1) << "its starter menu";
    EXPECT_EQ(count(settings, QStringLiteral("除外アプリ")), 1);
}

// Opens the question for a profile with three menus and for one with none, cancels each in a
// different way, and at the end deletes the first for real.
TEST(SettingsSidebar, DeleteAsksFirstWithTheMenuCountAndEscapeOrClosingCancels) {
    test::SettingsWorld world;
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル")), app(2, QStringLiteral("Text"), QStringLiteral("org.gnome.gedit")),
               app(3, QStringLiteral("Empty"), QStringLiteral("org.kde.kate"))},
              {Menu(settingsUuid(10), settingsUuid(2), QStringLiteral("a")), Menu(settingsUuid(11), settingsUuid(2), QStringLiteral("b")),
               Menu(settingsUuid(12), settingsUuid(2), QStringLiteral("c"))});
    SettingsWindow window(world.settingsEnvironment());
    window.present();
    SidebarList* profiles = window.sidebar()->profileList();

    struct Case {
        QString row;
        QString message;
    };
    for (const Case& k : std::vector<Case>{{QStringLiteral("Text"), QStringLiteral("このプロファイルのメニュー 3 枚も一緒に消えます。元に戻せません。")},
                                           {QStringLiteral("Empty"), QStringLiteral("元に戻せません。")}}) {
        SCOPED_TRACE(k.row.toStdString());
        const int index = rowTitled(profiles, k.row);
        const QRect frame = profiles->rowRect(index);
        // The pointer is brought over the row first, and the hovered row checked, before the click
        // goes to the delete control within it.
        mouse(profiles, QEvent::MouseMove, frame.center());
        EXPECT_EQ(profiles->hoveredRow(), index);
        click(profiles, SidebarRows::deleteControl(frame).center().toPoint());
        QMessageBox* box = window.sidebar()->deleteDialog();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("「%1」を削除しますか？").arg(k.row));
        EXPECT_EQ(box->informativeText(), k.message);
        if (k.row == QStringLiteral("Text")) {
            // Sent to the dialog itself, so the test does not depend on which window has the
            // keyboard on the test platform.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        } else {
            box->close(); // the window's close button
        }
        // The dialog can outlive the call that closes it, so the test waits until the sidebar no
        // longer holds one. The next case would otherwise find the old dialog.
        ASSERT_TRUE(test::spinUntil([&] { return !window.sidebar()->deleteDialog(); }));
        EXPECT_EQ(window.model().profilePendingDelete(), std::nullopt);
        EXPECT_EQ(world.menus.profiles().size(), 3u) << "nothing deleted";
    }

    // The global row never offers deletion; a click beside the control selects the row.
    const int global = rowTitled(profiles, QStringLiteral("グローバル"));
    // Clicks where the control would be on a profile that can be deleted; on the global row that
    // place must not ask anything.
    click(profiles, SidebarRows::deleteControl(profiles->rowRect(global)).center().toPoint());
    EXPECT_FALSE(window.sidebar()->deleteDialog());

    clickRow(profiles, QStringLiteral("Text"));
    EXPECT_EQ(window.model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    // The row is selected by now, so this deletion also has to move the selection.
    click(profiles, SidebarRows::deleteControl(profiles->rowRect(rowTitled(profiles, QStringLiteral("Text")))).center().toPoint());
    QMessageBox* box = window.sidebar()->deleteDialog();
    ASSERT_TRUE(box);
    // Found by object name, so the test does not hang on the button's text.
    box->findChild<QPushButton*>(QStringLiteral("settings.sidebar.deleteDialog.delete"))->click();
    // The selection has moved to the global profile before the removal is waited for; the row goes
    // later, when the store has done its work.
    EXPECT_EQ(window.model().selection(), SettingsSelection::profile(std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return rowTitled(profiles, QStringLiteral("Text")) < 0; }));
    // All three menus belonged to the deleted profile, and the global one has none.
    EXPECT_EQ(awaitTask(world.store->allMenus()).size(), 0u);
}

// Hides the panel with reduced motion and brings it back with the animation, to cover both ways
// the width can change.
TEST(SettingsSidebar, TheRailHidesAndShowsThePanel) {
    test::SettingsWorld world;
    SettingsWindow window(world.settingsEnvironment());
    // At a smaller size the panel may fold for the profile editor, and its width would then be 0
    // before the button is touched.
    test::presentAtOpeningSize(window);
    SettingsSidebar* sidebar = window.sidebar();
    SidebarToggleButton* toggle = sidebar->rail()->toggle();
    EXPECT_EQ(toggle->objectName(), QStringLiteral("settings.sidebarToggle"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("サイドバーを隠す"));
    EXPECT_EQ(sidebar->panelWidth(), 184);

    world.motion->setReduceMotion(true);
    toggle->click();
    EXPECT_FALSE(window.model().sidebarVisible());
    // Read right after the click, without running events: with reduced motion no animation frame
    // may be needed to get from 184 to 0.
    EXPECT_EQ(sidebar->panelWidth(), 0) << "reduced motion: at once";
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("サイドバーを表示"));
    EXPECT_EQ(sidebar->rail()->width(), 48) << "the rail stays";

    world.motion->setReduceMotion(false);
    toggle->click();
    EXPECT_TRUE(window.model().sidebarVisible());
    // Just after the click the slide is still on its way; the full width is waited for on the next
    // line.
    EXPECT_LT(sidebar->panelWidth(), 184) << "slides in";
    ASSERT_TRUE(test::spinUntil([&] { return sidebar->panelWidth() == 184; }));
}

// Below the opening width the profile editor takes the panel's room: the panel opens over the pane
// from the rail's button and closes on a pick, on Escape or on a click elsewhere; panes that need
// no room keep it beside them; the opening width brings it back as the user left it.
TEST(SettingsSidebar, ThePanelFoldsForTheProfileEditorInANarrowWindow) {
    test::SettingsWorld world;
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル"))},
              {Menu(settingsUuid(2), settingsUuid(1), QStringLiteral("Main"), MenuType::pie)});
    // Without animations each width and position below is final as soon as the events are handled,
    // so it can be compared exactly.
    world.motion->setReduceMotion(true);
    SettingsWindow window(world.settingsEnvironment());
    window.present();
    SettingsSidebar* sidebar = window.sidebar();
    SidebarToggleButton* toggle = sidebar->rail()->toggle();
    // A resize leaves layout requests in the queue. They are delivered first and the remaining
    // events after them, so that the folding has been decided before a check reads it.
    const auto settle = [&](QSize size) {
        window.resize(size);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        test::drainEvents();
    };
    // Goes to the widget that has the focus, where a real key press would arrive; it reaches the
    // panel because opening it moves the focus there.
    const auto escape = [] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    };
    // Its assertions leave just this lambda, so each call is wrapped in ASSERT_NO_FATAL_FAILURE to
    // stop the test when the panel did not open.
    const auto openOverPane = [&] {
        click(toggle, toggle->rect().center());
        ASSERT_NE(sidebar->overPane(), nullptr);
        // The panel starts at 48, the rail's right edge, and is 185 wide, one pixel more than the
        // 184 it takes beside the pane.
        EXPECT_EQ(sidebar->overPane()->geometry(), QRect(48, 0, 185, window.height())) << "beside the rail, full height";
        EXPECT_TRUE(sidebar->profileList()->hasFocus()) << "it takes the keys, as a popover does";
        EXPECT_EQ(toggle->toolTip(), QStringLiteral("サイドバーを隠す"));
    };
    settle(LurelWindowSize::settingsScene);
    EXPECT_FALSE(sidebar->folded());

    settle(SettingsWindow::minimumContentSize);
    ASSERT_TRUE(sidebar->folded());
    EXPECT_EQ(sidebar->panelWidth(), 0);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("サイドバーを表示"));
    // The pane starts one pixel after the rail's 48, so the folded panel leaves no gap behind.
    EXPECT_EQ(window.detailPane()->mapTo(&window, QPoint(0, 0)).x(), 48 + 1) << "the pane lies beside the rail";
    ASSERT_NO_FATAL_FAILURE(openOverPane());
    escape();
    EXPECT_EQ(sidebar->overPane(), nullptr);
    EXPECT_TRUE(toggle->hasFocus()) << "Escape gives the keys back to the button";

    ASSERT_NO_FATAL_FAILURE(openOverPane());
    // A point 20 pixels in from the pane's far corner. The panel covers the window up to x = 48 +
    // 185 = 233, so this is well clear of it and lands on the pane.
    click(window.detailPane(), QPoint(window.detailPane()->width() - 20, window.detailPane()->height() - 20));
    EXPECT_EQ(sidebar->overPane(), nullptr) << "a click elsewhere closes it";
    ASSERT_NO_FATAL_FAILURE(openOverPane());
    // The panel holds two lists, and moving the focus from one to the other must not count as
    // leaving it.
    sidebar->settingsList()->setFocus(Qt::TabFocusReason);
    EXPECT_NE(sidebar->overPane(), nullptr) << "the keys move within it";
    // A list inside the profile editor, so the focus goes to a widget outside the panel, with no
    // click involved.
    auto* menus = window.detailPane()->findChild<QListView*>();
    ASSERT_NE(menus, nullptr);
    menus->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(sidebar->overPane(), nullptr) << "the keys leaving it close it";
    ASSERT_NO_FATAL_FAILURE(openOverPane());
    click(sidebar->profileList(), QPoint(5, sidebar->profileList()->height() - 2));
    EXPECT_NE(sidebar->overPane(), nullptr) << "a click inside keeps it";
    // The button lies on the rail, outside the panel. Its click must close the panel once, and not
    // close it as a click elsewhere and then open it again.
    click(toggle, toggle->rect().center());
    EXPECT_EQ(sidebar->overPane(), nullptr) << "the button closes it";

    // A pick closes it; a pane that needs no room brings the panel back beside it.
    ASSERT_NO_FATAL_FAILURE(openOverPane());
    clickRow(sidebar->settingsList(), QStringLiteral("About"));
    EXPECT_EQ(window.model().selection(), SettingsSelection::pane(Kind::about));
    // No resize happens here: the change of pane alone decides whether the panel folds, and going
    // back to the profile below folds it again.
    EXPECT_FALSE(sidebar->folded());
    EXPECT_EQ(sidebar->panelWidth(), 184);
    clickRow(sidebar->profileList(), QStringLiteral("グローバル"));
    EXPECT_TRUE(sidebar->folded());
    EXPECT_EQ(sidebar->panelWidth(), 0);

    // The opening width: the panel as the user left it.
    toggle->click();
    // The panel is open over the pane while the window grows. It returns to its place beside the
    // pane, and the model still has it as visible, since folding does not change what the user
    // chose.
    settle(LurelWindowSize::settingsScene);
    EXPECT_FALSE(sidebar->folded());
    EXPECT_TRUE(window.model().sidebarVisible());
    EXPECT_EQ(sidebar->panelWidth(), 184);
    // Now the user hides it at full width. Going narrow and back must not undo that choice, so
    // folding and hiding have to be kept apart.
    toggle->click();
    settle(SettingsWindow::minimumContentSize);
    settle(LurelWindowSize::settingsScene);
    EXPECT_FALSE(window.model().sidebarVisible());
    EXPECT_EQ(sidebar->panelWidth(), 0) << "hidden by the user, it stays hidden";
}

// Covers the version text, the making of the feedback address, and which buttons the pane offers
// for the links and the handler it is given.
TEST(AboutPane, VersionLinksAndUpdateCheck) {
    EXPECT_EQ(AboutPane::versionLine(QStringLiteral("2.3.1")), QStringLiteral("バージョン 2.3.1"));
    EXPECT_EQ(AboutPane::versionLine(QString()), QStringLiteral("バージョン 1.0.0"));

    struct LinkCase {
        QString base;
        QString url;
    };
    // The scheme and host of the base are kept, while its path, query and fragment give way to the
    // fixed ones. A base without a scheme, or one that is no address at all, gives an empty
    // result, and that in turn leaves out the button.
    for (const LinkCase& k : std::vector<LinkCase>{
             {QStringLiteral("https://feedback.example.org"), QStringLiteral("https://feedback.example.org/voice?app=Tessarune")},
             {QStringLiteral("https://feedback.example.org/old/path?x=1#top"), QStringLiteral("https://feedback.example.org/voice?app=Tessarune")},
             {QString(), QString()},
             {QStringLiteral("feedback.example.org"), QString()},
             {QStringLiteral("not a url"), QString()}}) {
        EXPECT_EQ(AboutLinks::feedbackURL(k.base), k.url) << k.base.toStdString();
    }

    test::SettingsControllers c;
    auto opener = std::make_shared<RecordingURLOpener>();
    int checks = 0;
    // Nothing answers a check in this build: the pane says so in place of a button that does nothing.
    {
        // Made while no handler for the update check is set, which is what makes it show the label
        // instead of the button.
        AboutPane unchecked(c.settings, opener, {QString(), QString()});
        EXPECT_EQ(unchecked.findChild<QAbstractButton*>(A11y::about::checkUpdates), nullptr);
        auto* none = unchecked.findChild<QLabel*>(QStringLiteral("about.noUpdateCheck"));
        ASSERT_TRUE(none);
        EXPECT_EQ(none->text(), QStringLiteral("このビルドはアップデートを確認しません"));
        unchecked.resize(420, 360);
        unchecked.grab().save(test::artifactsDir() + QStringLiteral("/about-no-update-check.png"));
    }
    // Set before the next panes are made, so that they are built with the button; clicking it must
    // reach this handler.
    c.settings.onCheckForUpdates = [&] { ++checks; };
    // The braces hold the feedback address first and the other link second. Giving one without the
    // other shows that each button depends on its own address.
    AboutPane pane(c.settings, opener, {QStringLiteral("https://feedback.example.org/voice?app=Tessarune"), QString()});
    EXPECT_EQ(pane.objectName(), QStringLiteral("about.root"));
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("about.noUpdateCheck")), nullptr);
    auto* update = pane.findChild<QAbstractButton*>(A11y::about::checkUpdates);
    ASSERT_TRUE(update);
    update->click();
    EXPECT_EQ(checks, 1);

    pane.findChild<QAbstractButton*>(A11y::about::feedback)->click();
    // The opener records the address some time after the click, so the test waits for it before
    // reading the front of the list.
    ASSERT_TRUE(test::spinUntil([&] { return opener->opened().size() == 1; }));
    EXPECT_EQ(opener->opened().front(), QStringLiteral("https://feedback.example.org/voice?app=Tessarune"));

    // Without an address a button would do nothing, so it is not there; the other stays.
    EXPECT_EQ(pane.findChild<QAbstractButton*>(A11y::about::discord), nullptr);
    AboutPane bare(c.settings, opener, {QString(), QString()});
    EXPECT_EQ(bare.findChild<QAbstractButton*>(A11y::about::feedback), nullptr);
    EXPECT_EQ(bare.findChild<QAbstractButton*>(A11y::about::discord), nullptr);
    // The update button depends on the handler and not on the links, so it is there even with both
    // of them missing.
    EXPECT_NE(bare.findChild<QAbstractButton*>(A11y::about::checkUpdates), nullptr);
    auto* version = pane.findChild<QLabel*>(QStringLiteral("about.version"));
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("バージョン ")));
}

// Checks the letters drawn for an application without an icon, the lookup of icon names, and the
// painted tile itself.
TEST(AppBundleIcon, InitialsAndTheTileForAnUnknownApplication) {
    struct Case {
        QString bundleID;
        QString initials;
    };
    // The letters come from the last part between dots that is not empty: "a.b." gives "B". With
    // no such part the identifier's own first characters are used, so "..." gives "..". Characters
    // are counted as people see them, so an "e" with its combining accent is one. The first letter
    // is a capital and later ones small, "GEDIT" giving "Ge", and a leading emoji leaves the
    // capital to the letter after it.
    for (const Case& k : std::vector<Case>{{QStringLiteral("com.apple.calendar"), QStringLiteral("Ca")},
                                           {QStringLiteral("org.gnome.GEDIT"), QStringLiteral("Ge")},
                                           {QStringLiteral("x"), QStringLiteral("X")},
                                           {QStringLiteral("a.b."), QStringLiteral("B")},
                                           {QStringLiteral("..."), QStringLiteral("..")},
                                           {QString(), QString()},
                                           {QStringLiteral("org.e\u0301clair"), QStringLiteral("E\u0301c")},
                                           {QStringLiteral("app.🎨paint"), QStringLiteral("🎨P")}}) {
        EXPECT_EQ(AppBundleIcon::initials(k.bundleID), k.initials) << k.bundleID.toStdString();
    }

    test::SettingsWorld world;
    auto lookup = AppBundleIcon::lookupIn(world.index);
    EXPECT_EQ(lookup(QStringLiteral("no.such.app")), std::nullopt);
    EXPECT_EQ(lookup(QString()), std::nullopt);
    // The lookup hands back the icon name from the application's entry, even though no icon of
    // that name exists; an unknown application has no value at all.
    EXPECT_EQ(lookup(QStringLiteral("org.gnome.gedit")), QStringLiteral("no-such-icon-name"));

    // The tile's gradient shows at its centre-left for an unknown application.
    QImage image(36, 36, QImage::Format_ARGB32);
    // A white ground makes untouched pixels easy to tell from painted ones.
    image.fill(Qt::white);
    QPainter painter(&image);
    AppBundleIcon::paint(painter, QRectF(0, 0, 36, 36), QStringLiteral("no.such.app"), 8, std::nullopt, world.icons, 1.0);
    // Painting is ended before the pixels are read, so that everything drawn is in the image.
    painter.end();
    // Taken at the left edge, half way down: x 3 and y 18 of 36, away from the rounded corners.
    const QColor corner = image.pixelColor(3, 18);
    // Allows red from 0.49 to 0.61. The white ground has 1.0, so the check fails if no tile was
    // drawn there.
    EXPECT_NEAR(corner.redF(), 0.55, 0.06);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << "rounded corner stays clear";
}

// Each row has a look with a hover and a selected part, both running from 0.0 to 1.0. The test
// reads them right after an event, where they must still be on their way, and then waits for the
// end values.
TEST(SettingsSidebar, RowsEaseIntoHoverAndSelectionButTheAddRowDoesNot) {
    test::SettingsWorld world;
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル")), app(2, QStringLiteral("Text"), QStringLiteral("org.gnome.gedit"))}, {});
    SettingsWindow window(world.settingsEnvironment());
    // At this size the panel is beside the pane and its rows have their places; in a narrow window
    // it would be folded.
    test::presentAtOpeningSize(window);
    SidebarList* profiles = window.sidebar()->profileList();
    const int text = rowTitled(profiles, QStringLiteral("Text"));
    const int global = rowTitled(profiles, QStringLiteral("グローバル"));
    EXPECT_EQ(profiles->look(global).selected, 1.0) << "the window opens in its look, not on its way there";

    mouse(profiles, QEvent::MouseMove, profiles->rowRect(text).center());
    EXPECT_LT(profiles->look(text).hover, 1.0) << "hover eases in";
    ASSERT_TRUE(test::spinUntil([&] { return profiles->look(text).hover == 1.0; }));

    // The click builds the chosen profile's pane; where that alone outlasts the fade (a sanitizer
    // build under load), the fade is over before it can be seen.
    QElapsedTimer clicking;
    clicking.start();
    click(profiles, profiles->rowRect(text).center() - QPoint(40, 0));
    // The values between are checked if the click came back within 100 milliseconds. The end
    // values below are checked in either case.
    if (clicking.elapsed() < 100) {
        EXPECT_LT(profiles->look(text).selected, 1.0);
        EXPECT_GT(profiles->look(global).selected, 0.0) << "the old row fades out";
    }
    ASSERT_TRUE(test::spinUntil([&] { return profiles->look(text).selected == 1.0 && profiles->look(global).selected == 0.0; }));

    const int add = rowTitled(profiles, QStringLiteral("プロファイルを追加"));
    // One move does two things: the add row is lit at once, while the row the pointer has left
    // fades back to 0.0.
    mouse(profiles, QEvent::MouseMove, profiles->rowRect(add).center());
    EXPECT_EQ(profiles->look(add).hover, 1.0) << "at once";
    EXPECT_LT(profiles->look(text).hover, 1.0);
    ASSERT_TRUE(test::spinUntil([&] { return profiles->look(text).hover == 0.0; }));
    // The add row's popover may have opened; it is closed so that it does not stay up when the
    // window goes.
    if (window.sidebar()->addPopover()) {
        window.sidebar()->addPopover()->close();
    }
}

// Long, emoji, combining and blank names, and two profiles of one application, drawn for people to
// look at; each title stays on one line inside its row.
TEST(SettingsSidebar, DrawsAwkwardNamesOnOneLine) {
    // The setup skips the controllers' own way of adding profiles, which lets it store two with
    // the same identifier and one whose identifier is empty.
    test::SettingsWorld world;
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル")),
               app(2, QString(300, QLatin1Char('W')), QStringLiteral("org.example.long")),
               app(3, QStringLiteral("🎨 Paint ✨"), QStringLiteral("org.example.paint")),
               app(4, QStringLiteral("Cafe\u0301 e\u0301clair"), QStringLiteral("org.example.cafe")),
               app(5, QStringLiteral("   "), QStringLiteral("org.example.blank")),
               app(6, QStringLiteral("Twin"), QStringLiteral("org.example.twin")),
               app(7, QStringLiteral("Twin"), QStringLiteral("org.example.twin")),
               app(8, QStringLiteral("No id"), QString())},
              {});
    SettingsWindow window(world.settingsEnvironment());
    window.present();
    SidebarList* profiles = window.sidebar()->profileList();
    // The height of a plain short name serves as the measure for the others. The search gives the
    // first of the two rows called "Twin".
    const int single = profiles->rowRect(rowTitled(profiles, QStringLiteral("Twin"))).height();
    for (int i = 0; i < static_cast<int>(profiles->rows().size()); ++i) {
        if (profiles->rows()[size_t(i)].kind == SidebarRow::Kind::profile) {
            // One pixel of difference is allowed; the 300 letter name would make its row much
            // higher if it wrapped onto a second line.
            EXPECT_NEAR(profiles->rowRect(i).height(), single, 1) << profiles->rows()[size_t(i)].title.left(20).toStdString();
        }
    }
    // Two profiles that share an identifier stay two rows; listing must not merge them.
    EXPECT_EQ(std::count_if(profiles->rows().begin(), profiles->rows().end(),
                            [](const SidebarRow& r) { return r.title == QStringLiteral("Twin"); }),
              2);
    // Selects by the shared identifier, so that the picture shows how the twins look when one
    // identifier stands for both.
    world.navigator.requestEdit(QStringLiteral("org.example.twin"));
    QImage image(window.size(), QImage::Format_ARGB32);
    // Draws the window straight into the image, so the picture does not depend on what the screen
    // shows.
    window.render(&image);
    EXPECT_TRUE(image.save(test::artifactsDir() + QStringLiteral("/settings-sidebar-awkward-names.png")));
}

// Assistive tools find the painted rows by name and press them as a click would.
TEST(SettingsSidebar, RowsAreAccessibleItemsThatCanBePressed) {
    test::SettingsWorld world;
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル")), app(2, QStringLiteral("Text"), QStringLiteral("org.gnome.gedit"))},
              {Menu(settingsUuid(10), settingsUuid(2), QStringLiteral("m"))});
    SettingsWindow window(world.settingsEnvironment());
    window.present();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.sidebar()->profileList());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    QStringList names;
    QAccessibleInterface* textRow = nullptr;
    QAccessibleInterface* textDelete = nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_TRUE(item);
        names << item->text(QAccessible::Name);
        // The name joins the title and the menu count, here "Text" and 1. The row's delete control
        // is a child of its own that follows it directly, hence the next index.
        if (item->text(QAccessible::Name) == QStringLiteral("Text 1")) {
            textRow = item;
            textDelete = list->child(i + 1);
        }
    }
    // Headers are not among the children, so an index here differs from the row's index in the
    // list.
    EXPECT_EQ(names, (QStringList{QStringLiteral("グローバル 0"), QStringLiteral("ライブラリ 0"), QStringLiteral("Text 1"),
                                  QStringLiteral("「Text」を削除"), QStringLiteral("プロファイルを追加")}))
        << "each delete control names its profile";
    ASSERT_TRUE(textRow && textDelete);
    // Child 0 is the global profile, which the window opens on.
    EXPECT_TRUE(list->child(0)->state().selected);
    textRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window.model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    // Asked for again after the press, so that the state is read from the list as it is now and
    // not through what was gathered before the selection changed.
    QAccessibleInterface* again = QAccessible::queryAccessibleInterface(window.sidebar()->profileList());
    ASSERT_TRUE(again);
    // By the order of names checked above, child 2 is the "Text" row and child 3 its delete
    // control.
    EXPECT_TRUE(again->child(2)->state().selected);
    again->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(window.sidebar()->deleteDialog());
    // The question is closed without an answer, and the test waits for the dialog to go before the
    // window is destroyed.
    window.sidebar()->deleteDialog()->close();
    ASSERT_TRUE(test::spinUntil([&] { return !window.sidebar()->deleteDialog(); }));
}
