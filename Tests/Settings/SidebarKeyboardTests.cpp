#include "SettingsWindowFixture.hpp"
#include "Support/ShownAnnouncement.hpp"

#include "DesignSystem/PaintedElements.hpp"
#include "Features/Settings/Sidebar/SettingsSidebar.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Features/Settings/Sidebar/SidebarList.hpp"
#include "Features/Settings/Sidebar/SidebarListAccessible.hpp"
#include "Features/Settings/Sidebar/SidebarRail.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tessarune;
using test::settingsUuid;

namespace sidebar_keyboard_tests {

void sendSidebarMouse(QWidget* widget, QEvent::Type type, QPointF at) {
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendSidebarKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &event);
}

int sidebarRowTitled(const SidebarList* list, const QString& title) {
    return list->find([&](const SidebarRow& row) { return row.clickable() && row.title == title; });
}

// A window over the global profile and two applications' profiles.
struct SidebarWorld {
    test::SettingsWorld world;
    std::unique_ptr<SettingsWindow> window;

    // `more`: a third application's profile after them.
    explicit SidebarWorld(bool more = false) {
        std::vector<Profile> profiles{Profile(settingsUuid(1), QStringLiteral("グローバル")),
                                      Profile(settingsUuid(2), QStringLiteral("Text"), QStringLiteral("org.gnome.gedit")),
                                      Profile(settingsUuid(3), QStringLiteral("View"), QStringLiteral("org.gnome.eog"))};
        if (more) {
            profiles.emplace_back(settingsUuid(4), QStringLiteral("Zed"), QStringLiteral("org.example.zed"));
        }
        world.put(profiles, {Menu(settingsUuid(10), settingsUuid(2), QStringLiteral("m"))});
        window = std::make_unique<SettingsWindow>(world.settingsEnvironment());
        test::presentAtOpeningSize(*window);
    }
    SettingsSidebar* sidebar() { return window->sidebar(); }
    SidebarList* profiles() { return sidebar()->profileList(); }
    QPointF centre(const QString& title) { return QRectF(profiles()->rowRect(sidebarRowTitled(profiles(), title))).center(); }
    QPointF deleteCentre(const QString& title) {
        return SidebarRows::deleteControl(profiles()->rowRect(sidebarRowTitled(profiles(), title))).center();
    }
};

// Presses and lets go of `key` where the keys are, as the keyboard does.
void pressWhereTheKeysAre(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(focus, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
}

// The window made its smallest, where the profile editor folds the panel away, with the keys on the
// rail's button.
void foldWithTheKeysOnTheRailButton(SidebarWorld& f) {
    f.window->resize(SettingsWindow::minimumContentSize);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    test::drainEvents();
    ASSERT_TRUE(f.sidebar()->folded());
    f.sidebar()->rail()->toggle()->setFocus(Qt::TabFocusReason);
    test::drainEvents();
    ASSERT_TRUE(f.sidebar()->rail()->toggle()->hasFocus());
}

} // namespace sidebar_keyboard_tests

using namespace sidebar_keyboard_tests;

TEST(SidebarClicks, APressOnOnePlaceAndAReleaseOnAnotherDoNothing) {
    SidebarWorld f;
    const SettingsSelection global = f.window->model().selection();
    struct Case {
        const char* what;
        QPointF press;
        QPointF release;
    };
    const Case cases[] = {
        {"row to another row", f.centre(QStringLiteral("グローバル")), f.centre(QStringLiteral("Text"))},
        {"row to its delete control", f.centre(QStringLiteral("Text")), f.deleteCentre(QStringLiteral("Text"))},
        {"delete control to its row", f.deleteCentre(QStringLiteral("Text")), f.centre(QStringLiteral("Text"))},
        {"delete control to another's", f.deleteCentre(QStringLiteral("View")), f.deleteCentre(QStringLiteral("Text"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sendSidebarMouse(f.profiles(), QEvent::MouseMove, c.press);
        sendSidebarMouse(f.profiles(), QEvent::MouseButtonPress, c.press);
        sendSidebarMouse(f.profiles(), QEvent::MouseMove, c.release);
        sendSidebarMouse(f.profiles(), QEvent::MouseButtonRelease, c.release);
        EXPECT_EQ(f.window->model().selection(), global);
        EXPECT_FALSE(f.sidebar()->deleteDialog());
    }
    // A press and a release on the same row is still a click.
    sendSidebarMouse(f.profiles(), QEvent::MouseButtonPress, f.centre(QStringLiteral("View")));
    sendSidebarMouse(f.profiles(), QEvent::MouseButtonRelease, f.centre(QStringLiteral("View")));
    EXPECT_EQ(f.window->model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.eog")));
}

TEST(SidebarKeyboard, ArrowsSelectPanesReturnOpensTheAddRowAndDeleteAsks) {
    SidebarWorld f;
    SidebarList* list = f.profiles();
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);
    list->setFocus();
    test::drainEvents();
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), sidebarRowTitled(list, QStringLiteral("グローバル"))) << "the selected row first";

    sendSidebarKey(list, Qt::Key_Down);
    EXPECT_EQ(f.window->model().selection().kind, SettingsSelection::Kind::library) << "headers are passed over";
    sendSidebarKey(list, Qt::Key_Down);
    EXPECT_EQ(f.window->model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    EXPECT_TRUE(list->hasFocus()) << "the new pane leaves the focus in the list";

    // The add row is reached but opens its popover only on Return.
    sendSidebarKey(list, Qt::Key_End);
    EXPECT_EQ(list->currentRow(), sidebarRowTitled(list, QStringLiteral("プロファイルを追加")));
    EXPECT_FALSE(f.sidebar()->addPopover());
    sendSidebarKey(list, Qt::Key_Return);
    ASSERT_TRUE(f.sidebar()->addPopover());
    f.sidebar()->addPopover()->close();
    ASSERT_TRUE(test::spinUntil([&] { return !f.sidebar()->addPopover(); }));

    // Delete on the global profile does nothing; on an application's it asks as the control does.
    sendSidebarKey(list, Qt::Key_Home);
    EXPECT_EQ(f.window->model().selection(), SettingsSelection::profile(std::nullopt));
    sendSidebarKey(list, Qt::Key_Delete);
    EXPECT_FALSE(f.sidebar()->deleteDialog());
    sendSidebarKey(list, Qt::Key_End);
    sendSidebarKey(list, Qt::Key_Up);
    EXPECT_EQ(f.window->model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.eog")));
    sendSidebarKey(list, Qt::Key_Delete);
    ASSERT_TRUE(f.sidebar()->deleteDialog());
    EXPECT_EQ(f.window->model().profilePendingDelete()->name, QStringLiteral("View"));
    f.sidebar()->deleteDialog()->close();
    ASSERT_TRUE(test::spinUntil([&] { return !f.sidebar()->deleteDialog(); }));

    // Shift+F10: the row's actions; its delete asks too.
    sendSidebarKey(list, Qt::Key_F10, Qt::ShiftModifier);
    auto* actions = list->findChild<QMenu*>(QStringLiteral("settings.sidebar.actions"));
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->actions().size(), 1);
    actions->actions().front()->trigger();
    ASSERT_TRUE(f.sidebar()->deleteDialog());
    f.sidebar()->deleteDialog()->close();
    ASSERT_TRUE(test::spinUntil([&] { return !f.sidebar()->deleteDialog(); }));
    EXPECT_EQ(f.world.menus.profiles().size(), 3u) << "nothing deleted";
}

TEST(SidebarKeyboard, TheRowsItemsCarryIdentifiersAndTheFocus) {
    SidebarWorld f;
    f.profiles()->setFocus();
    test::drainEvents();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.profiles());
    ASSERT_TRUE(list);
    QStringList identifiers;
    QStringList focused;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_TRUE(item);
        if (item->object()) {
            identifiers << item->object()->objectName();
            EXPECT_EQ(QAccessible::queryAccessibleInterface(item->object()), item) << "the identifier leads back";
            EXPECT_EQ(item->text(PaintedElements::identifierText), item->object()->objectName());
        }
        if (item->state().focused) {
            focused << item->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("settings.sidebar.deleteProfile"), QStringLiteral("settings.sidebar.deleteProfile"),
                                        QStringLiteral("settings.addAppProfile")}));
    EXPECT_EQ(focused, QStringList{QStringLiteral("グローバル 0")});
}

// A move selects its row, and the rows are made again: the items a reader was told of stay the same
// objects, now selected and focused where the keys are; only an item whose row went is dropped.
TEST(SidebarKeyboard, TheRowsItemsOutliveTheRowsBeingMadeAgain) {
    SidebarWorld f;
    SidebarList* list = f.profiles();
    list->setFocus();
    test::drainEvents();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(accessible);
    const auto item = [&](const QString& title) {
        return accessible->child(SidebarListAccessible::childIndex(list, sidebarRowTitled(list, title)));
    };
    QAccessibleInterface* text = item(QStringLiteral("Text"));
    QAccessibleInterface* view = item(QStringLiteral("View"));
    ASSERT_TRUE(text && view);
    const QAccessible::Id textID = QAccessible::uniqueId(text);
    ASSERT_FALSE(text->state().selected);

    while (list->currentRow() != sidebarRowTitled(list, QStringLiteral("Text"))) {
        sendSidebarKey(list, Qt::Key_Down);
    }
    test::drainEvents();
    ASSERT_EQ(f.window->model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    EXPECT_EQ(QAccessible::accessibleInterface(textID), text) << "still there for a reader";
    EXPECT_EQ(item(QStringLiteral("Text")), text);
    EXPECT_TRUE(text->isValid());
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Text 1"));
    EXPECT_TRUE(text->state().selected && text->state().focused);
    EXPECT_EQ(item(QStringLiteral("View")), view);

    const QAccessible::Id viewID = QAccessible::uniqueId(view);
    test::awaitTask(f.world.menus.removeProfile(settingsUuid(3)));
    test::drainEvents();
    EXPECT_EQ(sidebarRowTitled(list, QStringLiteral("View")), -1);
    EXPECT_EQ(item(QStringLiteral("Text")), text);
    EXPECT_EQ(QAccessible::accessibleInterface(viewID), nullptr) << "the gone row's item goes";
}

TEST(SidebarPanel, FadesAsItSlidesAndRestsOpaqueAfterQuickToggles) {
    SidebarWorld f;
    f.world.motion->setReduceMotion(false);
    SidebarToggleButton* toggle = f.sidebar()->rail()->toggle();
    EXPECT_EQ(f.sidebar()->panelOpacity(), 1.0);
    toggle->click();
    ASSERT_TRUE(test::spinUntil([&] { return f.sidebar()->panelWidth() < 150 && f.sidebar()->panelWidth() > 0; }));
    EXPECT_LT(f.sidebar()->panelOpacity(), 0.9) << "half slid out, half faded";
    toggle->click(); // back before it ends
    ASSERT_TRUE(test::spinUntil([&] { return f.sidebar()->panelWidth() == 184; }));
    ASSERT_TRUE(test::spinUntil([&] { return f.sidebar()->panelOpacity() == 1.0; }));
    EXPECT_EQ(f.sidebar()->panelOpacity(), 1.0);
}

// On an application's row Tab stops on its delete control (readers hear it focused) and Space asks as
// a click on it does; Shift+Tab goes back to the row, and on the global row Tab leaves the list.
TEST(SidebarKeyboard, TabStopsOnTheDeleteControlOfAnApplicationsRow) {
    SidebarWorld f;
    SidebarList* list = f.profiles();
    list->setFocus();
    test::drainEvents();
    ASSERT_TRUE(list->hasFocus());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    // The delete controls a reader hears focused.
    const auto focusedDeletes = [&] {
        int focused = 0;
        for (int index = 0; index < accessible->childCount(); ++index) {
            QAccessibleInterface* item = accessible->child(index);
            focused += item->text(QAccessible::Name).endsWith(QStringLiteral("」を削除")) && item->state().focused;
        }
        return focused;
    };

    sendSidebarKey(list, Qt::Key_Tab);
    EXPECT_FALSE(list->hasFocus()) << "the global row has no delete control: Tab leaves";
    list->setFocus();
    test::drainEvents();
    sendSidebarKey(list, Qt::Key_End);
    sendSidebarKey(list, Qt::Key_Up);
    ASSERT_EQ(f.window->model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.eog")));
    sendSidebarKey(list, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(list->deleteControlFocused());
    EXPECT_EQ(focusedDeletes(), 1);
    // The control the keys are on shows as it does under the pointer, not just a ring around its place.
    const int view = sidebarRowTitled(list, QStringLiteral("View"));
    const QRect inside = SidebarRows::deleteControl(QRectF(list->rowRect(view))).toAlignedRect().adjusted(4, 4, -4, -4);
    ASSERT_TRUE(test::spinUntil([&] { return list->look(view).selected == 1.0; }));
    const QImage keyed = list->grab(inside).toImage();
    sendSidebarKey(list, Qt::Key_Backtab);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_FALSE(list->deleteControlFocused());
    EXPECT_EQ(focusedDeletes(), 0);
    sendSidebarMouse(list, QEvent::MouseMove, f.deleteCentre(QStringLiteral("View")));
    ASSERT_TRUE(test::spinUntil([&] { return list->look(view).hover == 1.0; }));
    EXPECT_EQ(keyed, list->grab(inside).toImage());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    sendSidebarKey(list, Qt::Key_Tab);
    sendSidebarKey(list, Qt::Key_Space);
    ASSERT_TRUE(f.sidebar()->deleteDialog());
    EXPECT_EQ(f.window->model().profilePendingDelete()->name, QStringLiteral("View"));
    f.sidebar()->deleteDialog()->close();
    ASSERT_TRUE(test::spinUntil([&] { return !f.sidebar()->deleteDialog(); }));
    EXPECT_EQ(f.world.menus.profiles().size(), 3u) << "nothing deleted";
}

// A profile deleted from the keys: once its removal is stored, a reader is told so, and the keys are
// on the profile that took its row, else the one before it, else the selected row.
TEST(SidebarKeyboard, AProfileDeletedByTheKeysHandsThemToANeighbourAndIsAnnounced) {
    SidebarWorld f(true);
    SidebarList* list = f.profiles();
    list->setFocus();
    test::drainEvents();
    ASSERT_TRUE(list->hasFocus());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    const auto focusedRow = [&] {
        for (int index = 0; index < accessible->childCount(); ++index) {
            if (QAccessibleInterface* item = accessible->child(index); item->state().focused) {
                return item->text(QAccessible::Name);
            }
        }
        return QString();
    };
    struct Case {
        const char* what;
        std::vector<int> keys; // to the profile
        QString deleted;
        QString keysOn;
    };
    const Case cases[] = {
        {"the next profile takes its row", {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down}, QStringLiteral("Text"),
         QStringLiteral("View 0")},
        {"the last one: the one before it", {Qt::Key_Down}, QStringLiteral("Zed"), QStringLiteral("View 0")},
        {"none left: the selected row", {}, QStringLiteral("View"), QStringLiteral("グローバル 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int key : c.keys) {
            sendSidebarKey(list, key);
        }
        ASSERT_EQ(list->rows().at(size_t(list->currentRow())).title, c.deleted);
        sendSidebarKey(list, Qt::Key_Delete);
        QMessageBox* dialog = f.sidebar()->deleteDialog();
        ASSERT_TRUE(dialog);
        dialog->findChild<QAbstractButton*>(QStringLiteral("settings.sidebar.deleteDialog.delete"))->click();
        ASSERT_TRUE(test::spinUntil([&] { return sidebarRowTitled(list, c.deleted) < 0; }));
        EXPECT_TRUE(test::announcedSoon(list, QStringLiteral("「%1」を削除しました").arg(c.deleted)));
        QApplication::setActiveWindow(list->window()); // where the closed dialog gives the keys back
        list->setFocus();
        EXPECT_EQ(focusedRow(), c.keysOn);
    }
}

// In the smallest window the profile editor takes the panel's room. The rail button's Space opens the
// panel over the pane with the keys on the profiles, and the arrows then walk every row of both lists
// as they do at the opening width: each move shows its row's pane, the keys stay on the row they moved
// to and the panel stays where it is, whether the new pane folds it over the pane or docks it beside.
TEST(SidebarKeyboard, TheArrowsWalkThePanelFoldedOverThePaneWithTheKeysKept) {
    SidebarWorld f;
    f.world.motion->setReduceMotion(false); // the panel does not wait on a slide to be where the keys are
    ASSERT_NO_FATAL_FAILURE(foldWithTheKeysOnTheRailButton(f));
    SettingsSidebar* sidebar = f.sidebar();
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool settingsList;
        const char* row;
    };
    const Step steps[] = {
        {Qt::Key_Space, Qt::NoModifier, false, "グローバル"},
        {Qt::Key_Down, Qt::NoModifier, false, "ライブラリ"},
        {Qt::Key_Down, Qt::NoModifier, false, "Text"},
        {Qt::Key_Down, Qt::NoModifier, false, "View"},
        {Qt::Key_Down, Qt::NoModifier, false, "プロファイルを追加"},
        {Qt::Key_Up, Qt::NoModifier, false, "View"},
        {Qt::Key_Up, Qt::NoModifier, false, "Text"},
        {Qt::Key_Up, Qt::NoModifier, false, "ライブラリ"},
        {Qt::Key_Up, Qt::NoModifier, false, "グローバル"},
        {Qt::Key_End, Qt::NoModifier, false, "プロファイルを追加"},
        {Qt::Key_Home, Qt::NoModifier, false, "グローバル"},
        {Qt::Key_Tab, Qt::NoModifier, true, "Lurel の見た目"},
        {Qt::Key_Down, Qt::NoModifier, true, "権限"},
        {Qt::Key_Down, Qt::NoModifier, true, "除外アプリ"},
        {Qt::Key_Down, Qt::NoModifier, true, "About"},
        {Qt::Key_Up, Qt::NoModifier, true, "除外アプリ"},
        {Qt::Key_Home, Qt::NoModifier, true, "Lurel の見た目"},
        {Qt::Key_End, Qt::NoModifier, true, "About"},
        {Qt::Key_Backtab, Qt::ShiftModifier, false, "グローバル"},
        {Qt::Key_Down, Qt::NoModifier, false, "ライブラリ"},
        {Qt::Key_Home, Qt::NoModifier, false, "グローバル"},
    };
    std::optional<SettingsSelection> shown = f.window->model().selection();
    for (const Step& step : steps) {
        const QString row = QString::fromUtf8(step.row);
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString() + " to " + step.row);
        ASSERT_NO_FATAL_FAILURE(pressWhereTheKeysAre(step.key, step.modifiers));
        SidebarList* list = step.settingsList ? sidebar->settingsList() : sidebar->profileList();
        const int index = sidebarRowTitled(list, row);
        ASSERT_GE(index, 0);
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(list->currentRow(), index);
        EXPECT_TRUE(sidebar->panelShown());
        if (step.key == Qt::Key_Space) {
            EXPECT_TRUE(test::spinUntil([&] { return sidebar->panelWidth() == 185; })) << "slid out over the pane";
        }
        EXPECT_GE(sidebar->panelWidth(), 184) << "the panel stays where it is";
        if (const std::optional<SettingsSelection>& target = list->rows().at(size_t(index)).target;
            target && step.key != Qt::Key_Tab && step.key != Qt::Key_Backtab) {
            shown = target;
        }
        EXPECT_EQ(f.window->model().selection(), *shown);
        EXPECT_EQ(f.window->detailIdentity(), shown->paneIdentity());
        // The profile editor folds the panel over itself; the other panes have it beside them.
        EXPECT_EQ(sidebar->folded(), shown->kind == SettingsSelection::Kind::profile);
        EXPECT_EQ(sidebar->overPane() != nullptr, sidebar->folded());
    }
}

// A keyboard user who picks a row with Return or Space is done with the folded panel: it closes on
// the picked pane and the keys go back to the rail's button, as Escape gives them. A pick whose pane
// docks the panel leaves it beside the pane with the keys on the row, shown even where the user had
// hidden it at the opening width: they opened it since. Deleting the shown profile from the keys
// leaves it open on the global profile's pane, the keys on the profile after it.
TEST(SidebarKeyboard, AReturnPickClosesTheFoldedPanelAndADockingPickKeepsItShown) {
    SidebarWorld f;
    f.world.motion->setReduceMotion(true);
    f.window->model().setSidebarVisible(false);
    ASSERT_NO_FATAL_FAILURE(foldWithTheKeysOnTheRailButton(f));
    SettingsSidebar* sidebar = f.sidebar();
    SidebarList* profiles = sidebar->profileList();
    SidebarToggleButton* toggle = sidebar->rail()->toggle();
    struct Step {
        const char* what;
        std::vector<int> keys;
        QWidget* keysOn;
        const char* row; // the list's current row, where the keys are on the list
        SettingsSelection shown;
        bool panelShown;
    };
    const SettingsSelection text = SettingsSelection::profile(QStringLiteral("org.gnome.gedit"));
    const SettingsSelection library = SettingsSelection::pane(SettingsSelection::Kind::library);
    const Step steps[] = {
        {"Space opens it", {Qt::Key_Space}, profiles, "グローバル", SettingsSelection::profile(std::nullopt), true},
        {"Return picks and closes", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, toggle, nullptr, text, false},
        {"Escape closes", {Qt::Key_Space, Qt::Key_Escape}, toggle, nullptr, text, false},
        {"Space on the shown pane's row closes", {Qt::Key_Space, Qt::Key_Space}, toggle, nullptr, text, false},
        {"a pane that docks it", {Qt::Key_Space, Qt::Key_Up}, profiles, "ライブラリ", library, true},
        {"Return there keeps it", {Qt::Key_Return}, profiles, "ライブラリ", library, true},
        {"a pane that folds it again", {Qt::Key_Down}, profiles, "Text", text, true},
        {"the shown profile deleted", {Qt::Key_Delete}, profiles, "View", SettingsSelection::profile(std::nullopt), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (const int key : step.keys) {
            ASSERT_NO_FATAL_FAILURE(pressWhereTheKeysAre(key));
        }
        if (QMessageBox* dialog = sidebar->deleteDialog()) {
            dialog->findChild<QAbstractButton*>(QStringLiteral("settings.sidebar.deleteDialog.delete"))->click();
            ASSERT_TRUE(test::spinUntil([&] { return sidebarRowTitled(profiles, QStringLiteral("Text")) < 0; }));
        }
        EXPECT_EQ(f.window->focusWidget(), step.keysOn) << "where the window gives the keys";
        if (step.row != nullptr) {
            EXPECT_EQ(profiles->currentRow(), sidebarRowTitled(profiles, QString::fromUtf8(step.row)));
        }
        EXPECT_EQ(f.window->model().selection(), step.shown);
        EXPECT_EQ(sidebar->panelShown(), step.panelShown);
        EXPECT_TRUE(test::spinUntil([&] { return (sidebar->panelWidth() > 0) == step.panelShown; }));
        if (!sidebar->folded()) {
            // Beside the pane, readers meet the panel right after the rail, not after the pane it lay over.
            const QObjectList parts = sidebar->parentWidget()->children();
            const QWidget* panel = sidebar->window()->findChild<QWidget*>(QStringLiteral("sidebar.panel"))->parentWidget();
            EXPECT_EQ(parts.indexOf(panel), parts.indexOf(sidebar) + 1);
        }
    }
    EXPECT_TRUE(f.window->model().sidebarVisible()) << "shown beside the library, it was shown since";
}

// A key held on a row acts once. The repeats that reach the list after a fresh press did its work
// (the add row's picker closed by its own pick, a profile's deletion asked and cancelled, a pick that
// closed the folded panel) open, ask or pick nothing; the arrows still move on each repeat, and a
// fresh press acts again.
TEST(SidebarKeyboard, AHeldKeyActsOnceOnARow) {
    SidebarWorld f;
    f.world.motion->setReduceMotion(true);
    SidebarList* list = f.profiles();
    list->setFocus();
    test::drainEvents();
    ASSERT_TRUE(list->hasFocus());
    const auto repeat = [&](int key, int times = 4) {
        for (int press = 0; press < times; ++press) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(list, &event);
            EXPECT_TRUE(event.isAccepted()) << "taken by the list";
            test::drainEvents();
        }
    };
    sendSidebarKey(list, Qt::Key_End);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        repeat(key);
        EXPECT_FALSE(f.sidebar()->addPopover()) << "the add row's picker stays closed";
    }
    sendSidebarKey(list, Qt::Key_Return);
    ASSERT_TRUE(f.sidebar()->addPopover()) << "a fresh press opens it";
    f.sidebar()->addPopover()->close();
    ASSERT_TRUE(test::spinUntil([&] { return !f.sidebar()->addPopover(); }));

    repeat(Qt::Key_Up, 1);
    EXPECT_EQ(f.window->model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.eog")))
        << "a held arrow moves";
    for (const int key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        repeat(key);
        EXPECT_FALSE(f.sidebar()->deleteDialog());
    }
    sendSidebarKey(list, Qt::Key_Delete);
    ASSERT_TRUE(f.sidebar()->deleteDialog()) << "a fresh press asks";
    f.sidebar()->deleteDialog()->close();
    ASSERT_TRUE(test::spinUntil([&] { return !f.sidebar()->deleteDialog(); }));

    // Folded over the pane, a held Space on the shown pane's row does not close the panel.
    SidebarWorld folded;
    folded.world.motion->setReduceMotion(true);
    ASSERT_NO_FATAL_FAILURE(foldWithTheKeysOnTheRailButton(folded));
    for (const int key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down}) {
        ASSERT_NO_FATAL_FAILURE(pressWhereTheKeysAre(key));
    }
    list = folded.profiles();
    ASSERT_EQ(QApplication::focusWidget(), list);
    ASSERT_EQ(folded.window->model().selection(), SettingsSelection::profile(QStringLiteral("org.gnome.gedit")));
    ASSERT_TRUE(folded.sidebar()->panelShown());
    repeat(Qt::Key_Space);
    EXPECT_TRUE(folded.sidebar()->panelShown());
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(f.world.menus.profiles().size(), 3u) << "nothing deleted";
}
