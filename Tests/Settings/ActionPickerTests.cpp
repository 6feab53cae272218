/*
 * Drives the kind picker, the three operation pickers and the library button with synthetic
 * clicks, then checks what their signals report and which option ends up marked. The clicking
 * helpers drain the event loop before they return, so the checks after a click see the settled
 * state. Reported values are gathered in vectors that the connected lambdas capture by reference,
 * which makes both the number and the order of reports testable. Pickers are sized and shown
 * before they are clicked, because the click points come from the geometry of their rows and
 * tiles.
 */
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/ActionLibraryButton.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceOpPicker.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Features/Settings/ActionEditors/Pickers/SystemOpPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/WindowOpPicker.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/TestEnvironment.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QSet>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// The default point is a marker for the centre. Only x is looked at, so a negative x means the
// middle of the widget, while a point such as (2, 2) is used as given, in the widget's own
// coordinates.
void click(QWidget* widget, QPointF at = QPointF(-1, -1)) {
    test::clickAt(widget, at.x() < 0 ? QRectF(widget->rect()).center() : at);
    test::drainEvents();
}

// The click goes to the viewport, so rowRect is taken to be in viewport coordinates.
void clickRow(DropdownOptionList* list, int row) {
    test::clickAt(list->viewport(), QRectF(list->rowRect(row)).center());
    test::drainEvents();
}

} // namespace

TEST(ActionKindPicker, ListsEveryKindAndAPickWritesEvenTheChosenKindThenCloses) {
    ActionKindPicker picker(Action::Kind::urlOpen);
    picker.resize(240, picker.sizeHint().height());
    picker.show();
    EXPECT_EQ(picker.objectName(), u"settings.inspector.actionKind"_s);
    EXPECT_EQ(picker.face()->title(), u"URL"_s);
    EXPECT_EQ(picker.face()->systemImage(), u"link"_s);
    EXPECT_FALSE(picker.face()->isPlaceholder());

    // Two picks below leave two entries here; the dismissal at the end must not add a third.
    std::vector<Action::Kind> written;
    QObject::connect(&picker, &ActionKindPicker::kindPicked, [&](Action::Kind kind) { written.push_back(kind); });
    click(picker.face());
    ASSERT_TRUE(picker.showing());
    const auto& options = picker.list()->options();
    // Fatal, because index 8 is read next and would be out of range in a shorter list.
    ASSERT_EQ(options.size(), 13u);
    EXPECT_EQ(options[8].title, u"Tessa Rune"_s);
    EXPECT_EQ(options[8].systemImage, u"circle.hexagongrid.fill"_s);
    for (size_t i = 0; i < options.size(); ++i) {
        // The picker was built with urlOpen, which sits at index 2, so that row alone may be
        // selected. The streamed index names the row that failed.
        EXPECT_EQ(options[i].isSelected, i == 2) << i;
    }
    EXPECT_EQ(picker.popover()->width(), ChoiceDropdown::Popover().width);
    click(picker.face()); // opens, never toggles
    EXPECT_TRUE(picker.showing());

    clickRow(picker.list(), 2); // the kind already chosen
    EXPECT_EQ(written, std::vector<Action::Kind>{Action::Kind::urlOpen});
    EXPECT_FALSE(picker.showing());

    click(picker.face());
    clickRow(picker.list(), 8);
    EXPECT_EQ(written.back(), Action::Kind::openRing);
    EXPECT_EQ(picker.face()->title(), u"Tessa Rune"_s);

    click(picker.face());
    picker.popover()->close(); // dismissed: nothing written
    test::drainEvents();
    EXPECT_FALSE(picker.showing());
    EXPECT_EQ(written.size(), 2u);
}

// A kind that cannot run here: a reader on the face hears why, and only while it is the chosen one.
TEST(ActionKindPicker, TheFaceOfAKindThatCannotRunHereSaysWhy) {
    // Passing through text between two kinds that carry the description shows that setSelected
    // clears the old description and later sets it again.
    ActionKindPicker picker(Action::Kind::runShortcut);
    EXPECT_EQ(picker.face()->accessibleDescription(), u"この環境では使えません"_s);
    picker.setSelected(Action::Kind::text);
    EXPECT_TRUE(picker.face()->accessibleDescription().isEmpty());
    picker.setSelected(Action::Kind::openShortcutFolder);
    EXPECT_EQ(picker.face()->accessibleDescription(), u"この環境では使えません"_s);
}

TEST(WindowOpPicker, EveryOperationHasOneTileAndOnlyTheBoundOneIsHighlighted) {
    QSet<WindowOp> seen;
    for (const auto& section : WindowOpPicker::sections()) {
        for (const WindowOp op : section.ops) {
            // Checked before the insert, so an operation listed twice fails at its second
            // appearance. The size of 14 then catches one that is listed nowhere.
            EXPECT_FALSE(seen.contains(op));
            seen.insert(op);
        }
    }
    EXPECT_EQ(seen.size(), 14);

    WindowOpPicker picker(WindowOp::leftThird);
    picker.resize(260, picker.sizeHint().height());
    picker.show();
    WindowOpTile* third = picker.tile(WindowOp::leftThird);
    WindowOpTile* half = picker.tile(WindowOp::leftHalf);
    EXPECT_TRUE(third->isSelected());
    EXPECT_FALSE(half->isSelected()) << "same caption and glyph, but not the bound one";
    EXPECT_EQ(third->objectName(), u"settings.inspector.windowOp.leftThird"_s);
    EXPECT_EQ(half->objectName(), u"settings.inspector.windowOp.leftHalf"_s);
    EXPECT_EQ(third->toolTip(), u"左 (三分割)"_s);
    EXPECT_EQ(half->toolTip(), u"左半分"_s);
    // Three tiles in a four-column grid keep the grid's column width.
    EXPECT_EQ(third->width(), half->width());

    std::vector<WindowOp> written;
    QObject::connect(&picker, &WindowOpPicker::opPicked, [&](WindowOp op) { written.push_back(op); });
    click(picker.tile(WindowOp::nextDisplay), QPointF(2, 2)); // a corner of the tile counts
    EXPECT_EQ(written, std::vector<WindowOp>{WindowOp::nextDisplay});
    // leftThird was bound at the start, so a highlight that stayed behind after the click would
    // make this count 2.
    int highlighted = 0;
    for (const WindowOp op : allCases<WindowOp>()) {
        highlighted += picker.tile(op)->isSelected() ? 1 : 0;
    }
    EXPECT_EQ(highlighted, 1);

    // Captions shrink to 0.8 of their size before they are cut.
    EXPECT_EQ(WindowOpTile::captionSize(u"左"_s, 50), 8.5);
    // With room for almost nothing the size stops at its floor, 8.5 × 0.8 = 6.8. The tolerance
    // absorbs floating-point rounding.
    EXPECT_NEAR(WindowOpTile::captionSize(u"次の画面"_s, 1), 8.5 * 0.8, 1e-9);
}

TEST(OperationPickers, ExactlyOneRowIsMarkedAndEveryClickWritesItsOperation) {
    SystemOpPicker system(SystemOp::lockScreen);
    system.resize(260, system.sizeHint().height());
    system.show();
    std::vector<SystemOp> systemWritten;
    QObject::connect(&system, &SystemOpPicker::opPicked, [&](SystemOp op) { systemWritten.push_back(op); });
    EXPECT_EQ(system.rowCount(), 8);
    EXPECT_EQ(system.row(SystemOp::sleep)->objectName(), u"settings.inspector.systemOp.sleep"_s);
    click(system.row(SystemOp::lockScreen)); // the chosen one again
    // The x is measured from the picker's width but applied in the row's coordinates, so the point
    // lies inside the row only if the row spans the whole picker.
    click(system.row(SystemOp::emptyTrash), QPointF(system.width() - 3, 5)); // the empty right end
    EXPECT_EQ(systemWritten, (std::vector<SystemOp>{SystemOp::lockScreen, SystemOp::emptyTrash}));
    EXPECT_EQ(system.selected(), SystemOp::emptyTrash);

    DeviceOpPicker device(DeviceOp::routeInput);
    device.resize(260, device.sizeHint().height());
    device.show();
    std::vector<DeviceOp> deviceWritten;
    QObject::connect(&device, &DeviceOpPicker::opPicked, [&](DeviceOp op) { deviceWritten.push_back(op); });
    EXPECT_EQ(device.rowCount(), 6);
    EXPECT_EQ(device.row(DeviceOp::connectAndRouteOutput)->objectName(),
              u"settings.inspector.deviceOp.connectAndRouteOutput"_s);
    // The expected name is taken from OperationNames, not from a literal, so the row and the
    // vocabulary have to agree whatever the wording is.
    EXPECT_EQ(device.row(DeviceOp::toggle)->accessibleName(), OperationNames::displayName(DeviceOp::toggle));
    click(device.row(DeviceOp::toggle), QPointF(device.width() - 3, 5));
    EXPECT_EQ(deviceWritten, std::vector<DeviceOp>{DeviceOp::toggle});
    // A mark left on routeInput, the starting choice, would make this 2; the last check ties the
    // single mark to toggle.
    int marked = 0;
    for (const DeviceOp op : allCases<DeviceOp>()) {
        marked += device.row(op)->isSelected() ? 1 : 0;
    }
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(device.row(DeviceOp::toggle)->isSelected());
}

TEST(ActionLibraryButton, AsksItsHostAndDarkensUnderThePointer) {
    ActionLibraryButton button;
    button.resize(button.sizeHint());
    button.show();
    EXPECT_EQ(button.toolTip(), u"保存したアクションから流し込む"_s);
    EXPECT_EQ(button.accessibleName(), u"ライブラリから選ぶ"_s);
    int asked = 0;
    QObject::connect(&button, &ActionLibraryButton::clicked, [&asked] { ++asked; });
    click(&button, QPointF(button.width() - 2, button.height() / 2.0));
    EXPECT_EQ(asked, 1);
    // No real pointer moves here, so the enter event is built by hand from its local, scene and
    // global positions. sendEvent delivers it at once, so hovering() can be read without draining
    // events.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hovering());
}
