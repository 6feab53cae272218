/*
 * Drives the profile editor and the Settings window's model against each other to check that they
 * hold one selection. The test fills a world with one profile and two menus, opens the window,
 * then changes the selection by a click on a painted row, through the model, and through the
 * pane's own model. After each step it reads the other side, so a change that reaches one of them
 * alone fails. Signal counters show how often the model announces a change.
 */
#include "SettingsWindowFixture.hpp"

#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Features/Settings/SettingsWindow.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace tessarune;
using test::settingsUuid;

namespace {

// A click on the item's painted row.
void clickRowOf(MenuItemListSection* list, const QUuid& itemID) {
    // The row's rectangle is used in viewport coordinates, and a Qt scroll area takes its mouse
    // events on the viewport, so the events go there and not to the list.
    QWidget* viewport = list->rows()->viewport();
    const QPointF point = QRectF(list->rows()->rowFrame(list->rowOf(itemID))).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt reports the buttons still held after the event: the left one on a press, none on a
        // release.
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

} // namespace

// The profile editor works on the window's own model as its selection: what the editor selects the
// model holds and signals, and what the model is told the editor shows.
TEST(SettingsMenuSelection, TheProfileEditorAndTheWindowModelShareOneSelection) {
    test::SettingsWorld world;
    Menu first(settingsUuid(10), settingsUuid(1), QStringLiteral("First"));
    first.items = {MenuItem(settingsUuid(100), QStringLiteral("a"), QStringLiteral("star"), Action::emptyKeystroke(), 0),
                   MenuItem(settingsUuid(101), QStringLiteral("b"), QStringLiteral("star"), Action::emptyKeystroke(), 1)};
    const Menu second(settingsUuid(11), settingsUuid(1), QStringLiteral("Second"));
    world.put({Profile(settingsUuid(1), QStringLiteral("グローバル"), std::nullopt, std::nullopt,
                       {settingsUuid(10), settingsUuid(11)}, settingsUuid(10))},
              {first, second});
    SettingsWindow window(world.settingsEnvironment());
    window.present();
    SettingsWindowModel& model = window.model();
    auto* pane = qobject_cast<ProfileEditorPane*>(window.detailPane());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->detailColumn(), nullptr);
    // Nothing has been picked yet; menu 10 is the one named by the profile's last argument.
    ASSERT_EQ(pane->detailColumn()->menuID(), settingsUuid(10)) << "the default menu shows";
    // Connected after the window is shown, so signals from opening it are not counted.
    int itemChanges = 0;
    int menuChanges = 0;
    QObject::connect(&model, &SettingsWindowModel::selectedItemIDChanged, [&] { ++itemChanges; });
    QObject::connect(&model, &SettingsWindowModel::selectedMenuIDChanged, [&] { ++menuChanges; });

    // From the editor: a click on an item's row.
    clickRowOf(pane->detailColumn()->itemList(), settingsUuid(101));
    EXPECT_EQ(model.selectedItemID(), settingsUuid(101));
    // Press and release together make one change, not two.
    EXPECT_EQ(itemChanges, 1);
    ASSERT_TRUE(pane->detailColumn()->selectedItem());
    EXPECT_EQ(pane->detailColumn()->selectedItem()->id(), settingsUuid(101)) << "the inspector follows";

    // From the model: another item, then another menu.
    model.setSelectedItemID(settingsUuid(100));
    MenuItemListSection* items = pane->detailColumn()->itemList();
    EXPECT_TRUE(items->rows()->rowState(items->rowOf(settingsUuid(100)))->isSelected);
    EXPECT_FALSE(items->rows()->rowState(items->rowOf(settingsUuid(101)))->isSelected);
    EXPECT_EQ(pane->detailColumn()->selectedItem()->id(), settingsUuid(100));
    model.setSelectedMenuID(settingsUuid(11));
    // Fetched again, since the pane now shows another menu; the checks below dereference it.
    ASSERT_NE(pane->detailColumn(), nullptr);
    EXPECT_EQ(pane->detailColumn()->menuID(), settingsUuid(11));
    EXPECT_TRUE(pane->column().row(settingsUuid(11))->state.isSelected);

    // From the editor again: the menu list's pick clears the item.
    pane->model().select(settingsUuid(10));
    EXPECT_EQ(model.selectedMenuID(), settingsUuid(10));
    EXPECT_EQ(model.selectedItemID(), std::nullopt);
    // One change to menu 11 through the model and one back to menu 10 through the pane; picking
    // items adds none.
    EXPECT_EQ(menuChanges, 2);
    EXPECT_EQ(pane->detailColumn()->menuID(), settingsUuid(10));
}
