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
