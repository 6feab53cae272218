/*
 * Checks that focus is visible by comparing pictures of a control without and with it, and saves a
 * picture of the window for people to look at. Each test first makes its window active, since a
 * widget gets the focus only in an active window, and then sends its controls through the same
 * comparison. Roles for screen readers and the arrow keys of the menu type cards are checked along
 * the way.
 */
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "Features/Settings/Panes/AppearanceControls.hpp"
#include "Features/Settings/ProfileEditor/MenuCreateSheet.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// The ASSERT leaves just this function when the window does not become active. The calling test
// goes on, and its ringShot calls then fail because their targets cannot get the focus.
void ringShotActivate(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &window; }, 5000));
}

// The window with `target` focused, saved for people to look at; answers whether the focus drew
// anything on the target (its ring).
bool ringShot(QWidget& window, QWidget* target, const QString& name) {
    // Moves the focus to the window itself first, so that the picture taken next shows the target
    // without its ring even if it had the focus before.
    window.setFocus(Qt::OtherFocusReason);
    const QImage without = target->grab().toImage();
    target->setFocus(Qt::TabFocusReason);
    // A control that does not take the focus counts as a failure, and no picture is saved for it.
    if (!target->hasFocus()) {
        return false;
    }
    const QImage with = target->grab().toImage();
    window.grab().save(test::artifactsDir() + u"/focus-ring-"_s + name + u".png"_s);
    return with != without;
}

} // namespace

// Every control the keyboard reaches shows that it has the focus.
TEST(FocusRingShots, TheChoosersControlsShowTheFocus) {
    test::PickerFixture fixture(u"FocusRingShots"_s);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* picker = new IconPickerView(LurelIcon::sfSymbol(u"star.fill"_s), fixture.services(), &window);
    layout->addWidget(picker);
    ringShotActivate(window);
    SymbolsTab* symbols = picker->symbolsTab();
    EXPECT_TRUE(ringShot(window, picker->tabButton(IconPickerView::Tab::emoji), u"picker-tab"_s));
    EXPECT_TRUE(ringShot(window, symbols->chips()[2], u"picker-chip"_s));
    EXPECT_TRUE(ringShot(window, symbols->grid(), u"picker-grid"_s));
    // The picker was opened with star.fill, which is the cell at index 2, so the keyboard starts
    // from the icon in use and not from cell 0.
    EXPECT_EQ(symbols->grid()->cursor(), 2) << "on the current icon";
    symbols->searchField()->setText(u"star"_s);
    EXPECT_TRUE(ringShot(window, symbols->searchField()->clearButton(), u"search-clear"_s));
}

TEST(FocusRingShots, TheLookSegmentsAndTheNewMenuCardsShowTheFocus) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* plain = new AppearanceChip(AppearanceChip::Kind::compact, u"標準"_s, QString(), &window);
    auto* chosen = new AppearanceChip(AppearanceChip::Kind::wide, u"アイコンのみ"_s, u"square.grid.2x2"_s, &window);
    // One segment is left plain and one is selected, because the ring has to stand out against
    // both looks.
    chosen->setSelected(true);
    layout->addWidget(plain);
    layout->addWidget(chosen);
    ringShotActivate(window);
    EXPECT_TRUE(ringShot(window, plain, u"segment"_s));
    EXPECT_TRUE(ringShot(window, chosen, u"segment-chosen"_s));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chosen)->role(), QAccessible::RadioButton);

    KeyRecordingHub hub(nullptr, nullptr);
    QWidget host;
    auto* sheet = new MenuCreateSheet(hub, &host);
    host.resize(520, 600);
    ringShotActivate(host);
    ringShotActivate(*sheet); // a sheet is a window of its own
    QAbstractButton* list = sheet->typeCard(MenuType::list);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(ringShot(*sheet, list, u"menu-type-card"_s));
    // The arrow keys choose the other form, as a click does.
    sheet->typeCard(MenuType::pie)->setFocus(Qt::TabFocusReason);
    // Sent straight to the pie card. Both cards are checked afterwards, since choosing the list
    // form must also clear the other one.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(sheet->typeCard(MenuType::pie), &right);
    EXPECT_TRUE(list->isChecked());
    EXPECT_FALSE(sheet->typeCard(MenuType::pie)->isChecked());
}
