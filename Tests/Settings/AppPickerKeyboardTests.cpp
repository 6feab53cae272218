/*
 * Drives the icon-grid application chooser by keyboard and reads it through the accessibility
 * interface. A host window owns the button that opens the popover, and records picks and the
 * current popover, so a test can open the chooser repeatedly and compare what has accumulated.
 * Keys go to whichever widget has the focus, which makes the focus path part of what is tested:
 * search field, reload button, grid, then back to the button on closing. The tests therefore wait
 * for the button to gain the focus before they open anything.
 */
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Features/Settings/Choosers/AppPickerPopover.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// The target is looked up once per call, so the release goes to the widget that got the press even
// if the press moved the focus. A failed ASSERT leaves this helper only, not the calling test.
void appPickerKeyPress(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// A window with a button that opens the chooser, as the editors do; the popover is kept in `popover`.
struct AppPickerHost {
    // Inside the body, chosen names the parameter, already moved from; the member would need
    // this->chosen. The leading digits give the grid indices 0 alpha, 1 eta, 2 eps, 3 gamma, 4
    // zeta, 5 delta, 6 beta, which the tests rely on.
    explicit AppPickerHost(std::optional<QString> chosen) : fixture(u"AppPickerKeyboardTests"_s), chosen(std::move(chosen)) {
        fixture.index.scriptedEntries = {test::appEntry(u"alpha"_s, u"1 アルファ"_s), test::appEntry(u"beta"_s, u"7 ベータ"_s),
                                         test::appEntry(u"gamma"_s, u"4 ガンマ"_s), test::appEntry(u"delta"_s, u"6 デルタ"_s),
                                         test::appEntry(u"eps"_s, u"3 イプシロン"_s), test::appEntry(u"zeta"_s, u"5 ゼータ"_s),
                                         test::appEntry(u"eta"_s, u"2 イータ"_s)};
        anchor = new QPushButton(u"選択…"_s, &window);
        window.resize(500, 400);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        // The button must hold the focus before opening, as the tests expect the focus to return
        // to it when the chooser closes.
        anchor->setFocus(Qt::OtherFocusReason);
    }

    // Connects the new grid's picks to the shared vector, with window as context so the connection
    // ends with it. It then waits until the grid is visible with its 7 cells, because keys sent
    // earlier would find no cells to move over.
    AppPickerGrid* open() {
        auto* grid = AppPickerPopover::open(fixture.catalog, fixture.icons, chosen, anchor);
        QObject::connect(grid, &AppPickerGrid::picked, &window, [this](const InstalledApp& app) { picked.push_back(app.bundleID); });
        popover = PopoverFrame::holding(grid);
        const bool filled = test::spinUntil([&] { return grid->grid()->isVisible() && grid->grid()->count() == 7; }, 10000);
        EXPECT_TRUE(filled);
        return grid;
    }

    // Declared first, so it is destroyed after window; open() passes its catalog and icons to the
    // popover.
    test::PickerFixture fixture;
    std::optional<QString> chosen;
    QWidget window;
    QPushButton* anchor = nullptr;
    // Turns null by itself when the popover is deleted, so it can be tested after closing.
    QPointer<PopoverFrame> popover;
    std::vector<QString> picked;
};

} // namespace

// The names sort in their numbers' order, in any collation: five columns, a short second row.
TEST(AppPickerKeyboard, TabReachesTheGridOnceArrowsMoveACursorAndReturnPicks) {
    AppPickerHost host(u"gamma"_s);
    ASSERT_TRUE(test::spinUntil([&] { return host.anchor->hasFocus(); }, 5000));
    AppPickerGrid* picker = host.open();
    IconGridView* grid = picker->grid();
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField()->lineEdit()) << "typing goes to the search first";

    appPickerKeyPress(Qt::Key_Tab); // the reload button
    appPickerKeyPress(Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    // gamma carries the digit 4, which is index 3.
    EXPECT_EQ(grid->cursor(), 3) << "the cursor starts on the chosen application";
    struct Step {
        Qt::Key key;
        int cursor;
    };
    // With five columns, indices 0 to 4 fill the first row and 5 and 6 the second. Down from 4
    // would be 9 and is held to 6; Up from 6 gives 1. Left at 0 and Down at 6 stay put.
    const std::vector<Step> steps = {{Qt::Key_Right, 4}, {Qt::Key_Down, 6}, // the short last row's end
                                     {Qt::Key_Up, 1},    {Qt::Key_Left, 0}, {Qt::Key_Left, 0},
                                     {Qt::Key_End, 6},   {Qt::Key_Down, 6}, {Qt::Key_Home, 0},
                                     {Qt::Key_Right, 1}};
    for (const Step& step : steps) {
        appPickerKeyPress(step.key);
        EXPECT_EQ(grid->cursor(), step.cursor) << "key " << step.key;
    }
    EXPECT_TRUE(host.picked.empty()) << "moving never picks";

    // The focus ring is drawn around the cursor cell only while the grid has the focus.
    const QImage focused = grid->viewport()->grab().toImage();
    host.anchor->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = grid->viewport()->grab().toImage();
    // The cursor is on the same cell in both grabs, so the difference comes from the focus.
    EXPECT_NE(focused, unfocused);
    grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(grid->cursor(), 1) << "the cursor stays where it was";

    appPickerKeyPress(Qt::Key_Tab);
    EXPECT_FALSE(grid->hasFocus()) << "the grid is one Tab stop";
    appPickerKeyPress(Qt::Key_Backtab);
    ASSERT_TRUE(grid->hasFocus());

    appPickerKeyPress(Qt::Key_Return);
    EXPECT_EQ(host.picked, std::vector<QString>{u"eta"_s});
    // Either outcome counts as closed: the popover already deleted, or hidden and still alive.
    EXPECT_TRUE(host.popover == nullptr || !host.popover->isVisible()) << "a pick closes the chooser";
    EXPECT_TRUE(host.anchor->hasFocus()) << "the keyboard carries on at the button";

    // Reopening starts in the search field again, so it takes two Tabs once more to reach the
    // grid.
    host.open();
    appPickerKeyPress(Qt::Key_Tab);
    appPickerKeyPress(Qt::Key_Tab);
    appPickerKeyPress(Qt::Key_End);
    appPickerKeyPress(Qt::Key_Space);
    // End moves to index 6, beta, and Space picks it; the first entry is left from the earlier
    // opening.
    EXPECT_EQ(host.picked, (std::vector<QString>{u"eta"_s, u"beta"_s}));

    host.open();
    appPickerKeyPress(Qt::Key_Tab);
    appPickerKeyPress(Qt::Key_Tab);
    appPickerKeyPress(Qt::Key_Escape);
    EXPECT_TRUE(host.popover == nullptr || !host.popover->isVisible());
    EXPECT_TRUE(host.anchor->hasFocus());
    EXPECT_EQ(host.picked.size(), 2U) << "Escape picks nothing";
}

// A reader finds the cell under the cursor, by the application's name, as the grid's focused child; the
// chosen application is the selected one.
TEST(AppPickerKeyboard, AReaderFollowsTheCursorCellByTheApplicationsName) {
    AppPickerHost host(u"gamma"_s);
    ASSERT_TRUE(test::spinUntil([&] { return host.anchor->hasFocus(); }, 5000));
    AppPickerGrid* picker = host.open();
    // Child indices of the grid's interface match visibleApps(), so both can be walked with one
    // index.
    QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(picker->grid());
    for (int index = 0; index < 7; ++index) {
        EXPECT_EQ(cells->child(index)->text(QAccessible::Name), picker->visibleApps()[size_t(index)].name);
        EXPECT_EQ(cells->child(index)->text(QAccessible::Description), picker->visibleApps()[size_t(index)].bundleID);
        EXPECT_EQ(cells->child(index)->role(), QAccessible::Button);
    }

    appPickerKeyPress(Qt::Key_Tab);
    appPickerKeyPress(Qt::Key_Tab);
    ASSERT_TRUE(picker->grid()->hasFocus());
    // From gamma at 3 to zeta at 4, so the focused cell and the chosen one differ and their states
    // can be told apart.
    appPickerKeyPress(Qt::Key_Right);
    QAccessibleInterface* focusChild = cells->focusChild();
    ASSERT_NE(focusChild, nullptr);
    EXPECT_EQ(focusChild->text(QAccessible::Name), u"5 ゼータ"_s);
    const QAccessible::State cursorState = focusChild->state();
    EXPECT_TRUE(cursorState.focused);
    EXPECT_TRUE(cursorState.focusable);
    EXPECT_FALSE(cursorState.selected);
    // Moving the cursor leaves the selection on gamma: selected follows the choice, focused the
    // cursor.
    const QAccessible::State chosenState = cells->child(3)->state();
    EXPECT_TRUE(chosenState.selected);
    EXPECT_FALSE(chosenState.focused);
}
