#include "DesignSystem/ButtonKeys.hpp"
#include "DesignSystem/FocusChain.hpp"
#include "Features/Settings/ActionEditors/Pickers/SystemOpPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/WindowOpPicker.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace operation_picker_keys {

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    const QString text = key == Qt::Key_Space ? u" "_s : key == Qt::Key_Return ? u"\r"_s : QString();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
}

// A form of a field, a picker built later than the field after it (as a rebuilt value editor is),
// placed after the first field.
template <class Picker>
struct Form {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QLineEdit* after = new QLineEdit(&window);
    Picker* picker = nullptr;

    template <class Op>
    explicit Form(Op op) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(after);
        picker = new Picker(op, &window);
        FocusChain::replace(column, nullptr, picker, before);
        // Where the picker is drawn: between the fields.
        column->removeWidget(after);
        column->addWidget(after);
        window.resize(300, 600);
        window.show();
        window.activateWindow();
        before->setFocus(Qt::TabFocusReason);
    }
};

QAccessibleInterface* reader(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace operation_picker_keys

using namespace operation_picker_keys;

// The system operations are one Tab stop after the field before them, entered on the chosen row, a
// checked radio button; Down moves the focus without picking, Return picks as a click does, and Tab
// and Shift+Tab leave the column from the row the keys left the focus on.
TEST(OperationPickerKeys, TheSystemColumnIsOneTabStopDrivenByArrowsAndReturn) {
    ButtonKeys::install();
    Form<SystemOpPicker> form(SystemOp::lockScreen);
    ASSERT_TRUE(test::spinUntil([&] { return form.before->hasFocus(); }));
    std::vector<SystemOp> written;
    QObject::connect(form.picker, &SystemOpPicker::opPicked, [&](SystemOp op) { written.push_back(op); });

    press(Qt::Key_Tab);
    OperationRow* chosen = form.picker->row(SystemOp::lockScreen);
    ASSERT_TRUE(chosen->hasFocus()) << qPrintable(QApplication::focusWidget()->objectName());
    QAccessibleInterface* row = reader(chosen);
    EXPECT_EQ(row->role(), QAccessible::RadioButton);
    EXPECT_TRUE(row->state().checked);
    EXPECT_FALSE(reader(form.picker->row(SystemOp::sleep))->state().checked);

    press(Qt::Key_Down);
    OperationRow* next = form.picker->row(allCases<SystemOp>()[caseIndex(SystemOp::lockScreen) + 1]);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(written.empty()) << "an arrow only moves";
    EXPECT_TRUE(chosen->isSelected());
    // Tab from a row that is not the chosen one leaves the column, and Shift+Tab comes back to the
    // chosen row.
    press(Qt::Key_Tab);
    EXPECT_TRUE(form.after->hasFocus());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(chosen->hasFocus());
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    const SystemOp above = allCases<SystemOp>()[caseIndex(SystemOp::lockScreen) - 1];
    EXPECT_EQ(written, std::vector<SystemOp>{above});
    EXPECT_TRUE(form.picker->row(above)->isSelected());
    EXPECT_TRUE(reader(form.picker->row(above))->state().checked);
    EXPECT_FALSE(chosen->isSelected());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(form.before->hasFocus());
    press(Qt::Key_Tab);
    EXPECT_TRUE(form.picker->row(above)->hasFocus()) << "the stop follows the pick";
    press(Qt::Key_Tab);
    EXPECT_TRUE(form.after->hasFocus());
}

// The column's one Tab stop is kept in one place, whatever reads the keys first: while the arrows hold
// the focus on a row they did not pick, that row is the stop, so any Tab (one the column's own keys
// never read, with Meta held, too) leaves from there; once the focus is out, the chosen row is.
TEST(OperationPickerKeys, TheColumnsTabStopIsTheFocusedRowInsideAndTheChosenOneOutside) {
    Form<SystemOpPicker> form(SystemOp::lockScreen);
    ASSERT_TRUE(test::spinUntil([&] { return form.before->hasFocus(); }));
    const auto stops = [&] {
        std::vector<SystemOp> found;
        for (const SystemOp op : allCases<SystemOp>()) {
            if ((form.picker->row(op)->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
                found.push_back(op);
            }
        }
        return found;
    };
    const SystemOp below = allCases<SystemOp>()[caseIndex(SystemOp::lockScreen) + 1];
    for (const Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::MetaModifier)}) {
        SCOPED_TRACE(held == Qt::NoModifier ? "plain Shift+Tab" : "Meta+Shift+Tab");
        form.before->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        ASSERT_TRUE(form.picker->row(SystemOp::lockScreen)->hasFocus());
        press(Qt::Key_Down);
        ASSERT_TRUE(form.picker->row(below)->hasFocus());
        EXPECT_EQ(stops(), std::vector<SystemOp>{below}) << "the row the arrows reached";
        press(Qt::Key_Backtab, held | Qt::ShiftModifier);
        EXPECT_TRUE(form.before->hasFocus()) << qPrintable(QApplication::focusWidget()->objectName());
        EXPECT_EQ(stops(), std::vector<SystemOp>{SystemOp::lockScreen}) << "the chosen row once the focus is out";
    }
}

// The window grid's arrows follow the tiles as drawn: Right to the neighbour, Down to the tile below
// (across sections), Up back, End to the last; Space picks.
TEST(OperationPickerKeys, TheWindowGridMovesAsDrawnAndSpacePicks) {
    Form<WindowOpPicker> form(WindowOp::leftHalf);
    ASSERT_TRUE(test::spinUntil([&] { return form.before->hasFocus(); }));
    std::vector<WindowOp> written;
    QObject::connect(form.picker, &WindowOpPicker::opPicked, [&](WindowOp op) { written.push_back(op); });
    press(Qt::Key_Tab);
    ASSERT_TRUE(form.picker->tile(WindowOp::leftHalf)->hasFocus());
    EXPECT_EQ(reader(form.picker->tile(WindowOp::leftHalf))->role(), QAccessible::RadioButton);
    press(Qt::Key_Right);
    EXPECT_TRUE(form.picker->tile(WindowOp::rightHalf)->hasFocus());
    press(Qt::Key_Down);
    EXPECT_TRUE(form.picker->tile(WindowOp::topRight)->hasFocus());
    press(Qt::Key_Down);
    EXPECT_TRUE(form.picker->tile(WindowOp::centerThird)->hasFocus());
    press(Qt::Key_Up);
    EXPECT_TRUE(form.picker->tile(WindowOp::topRight)->hasFocus());
    press(Qt::Key_End);
    EXPECT_TRUE(form.picker->tile(WindowOp::nextDisplay)->hasFocus());
    EXPECT_TRUE(written.empty());
    press(Qt::Key_Space);
    EXPECT_EQ(written, std::vector<WindowOp>{WindowOp::nextDisplay});
    EXPECT_TRUE(form.picker->tile(WindowOp::nextDisplay)->isSelected());
    press(Qt::Key_Tab);
    EXPECT_TRUE(form.after->hasFocus());
}

// A press on an option never flips the chosen one on its way (a reader would hear it unchecked, or
// two options checked at once): the picker alone moves the check, from the old option to the new.
TEST(OperationPickerKeys, APressMovesTheCheckWithoutFlippingTheChosenOne) {
    Form<WindowOpPicker> form(WindowOp::leftHalf);
    ASSERT_TRUE(test::spinUntil([&] { return form.before->hasFocus(); }));
    std::vector<std::pair<WindowOp, bool>> flips;
    int mostChecked = 0;
    for (const WindowOp op : {WindowOp::leftHalf, WindowOp::rightHalf}) {
        WindowOpTile* tile = form.picker->tile(op);
        QObject::connect(tile, &QAbstractButton::toggled, [&, op](bool on) {
            flips.emplace_back(op, on);
            mostChecked = std::max<int>(mostChecked, form.picker->tile(WindowOp::leftHalf)->isChecked() +
                                                         form.picker->tile(WindowOp::rightHalf)->isChecked());
        });
    }
    press(Qt::Key_Tab);
    ASSERT_TRUE(form.picker->tile(WindowOp::leftHalf)->hasFocus());
    press(Qt::Key_Space);
    EXPECT_TRUE(flips.empty()) << "the chosen tile pressed again stays checked throughout";
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    const std::vector<std::pair<WindowOp, bool>> moved{{WindowOp::leftHalf, false}, {WindowOp::rightHalf, true}};
    EXPECT_EQ(flips, moved);
    EXPECT_EQ(mostChecked, 1);
    EXPECT_TRUE(form.picker->tile(WindowOp::rightHalf)->isSelected());
}

// The arrows bring the option they reach into view in the scroller the picker lies in, as Tab does.
TEST(OperationPickerKeys, AnOptionTheArrowsReachIsScrolledIntoView) {
    QScrollArea area;
    auto* picker = new WindowOpPicker(WindowOp::leftHalf);
    area.setWidget(picker);
    area.setWidgetResizable(true);
    area.resize(320, 120);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return area.isVisible(); }));
    picker->tile(WindowOp::leftHalf)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::spinUntil([&] { return picker->tile(WindowOp::leftHalf)->hasFocus(); }));
    press(Qt::Key_End);
    WindowOpTile* last = picker->tile(WindowOp::nextDisplay);
    ASSERT_TRUE(last->hasFocus());
    const QRect shown(last->mapTo(area.viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(area.viewport()->rect().contains(shown)) << "the focused tile lies outside the scroller's view";
}
