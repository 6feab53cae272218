#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/ListKeys.hpp"
#include "Support/TestEnvironment.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tessarune;

namespace list_keys {

struct Press {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool repeat = false;
};

// A key as the window system delivers it: a press (or a held key's repeat) on `target`.
void send(QWidget* target, const Press& press) {
    const QString text = press.key == Qt::Key_Space ? QStringLiteral(" ")
                         : press.key == Qt::Key_Return || press.key == Qt::Key_Enter ? QStringLiteral("\r")
                                                                                     : QString();
    QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers, text, press.repeat);
    QApplication::sendEvent(target, &event);
}

// A key held down: its press, then the server's repeats.
void hold(QWidget* target, int key, int repeats) {
    send(target, {key});
    for (int i = 0; i < repeats; ++i) {
        send(target, {key, Qt::NoModifier, true});
    }
}

std::string described(const Press& press) {
    return QKeySequence(press.key | press.modifiers.toInt()).toString().toStdString() + (press.repeat ? " (repeat)" : "");
}

} // namespace list_keys

using namespace list_keys;

// The one press rule: a key that acts acts on a fresh press without a modifier (the keypad's aside);
// a key that moves moves on repeats too; with a modifier neither does anything.
TEST(ListKeys, AKeyActsOnAFreshPressWithoutAModifierAndAMoveOnItsRepeatsToo) {
    const struct {
        Press press;
        bool acts;
    } cases[] = {
        {{Qt::Key_Return}, true},
        {{Qt::Key_Enter, Qt::KeypadModifier}, true},
        {{Qt::Key_Space}, true},
        {{Qt::Key_Delete}, true},
        {{Qt::Key_Return, Qt::NoModifier, true}, false},
        {{Qt::Key_Space, Qt::NoModifier, true}, false},
        {{Qt::Key_Delete, Qt::NoModifier, true}, false},
        {{Qt::Key_Return, Qt::ShiftModifier}, false},
        {{Qt::Key_Space, Qt::ShiftModifier}, false},
        {{Qt::Key_Return, Qt::ControlModifier}, false},
        {{Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier}, false},
        {{Qt::Key_Space, Qt::MetaModifier}, false},
        {{Qt::Key_Down}, true},
        {{Qt::Key_Down, Qt::NoModifier, true}, true},
        {{Qt::Key_PageDown, Qt::NoModifier, true}, true},
        {{Qt::Key_Left, Qt::NoModifier, true}, true},
        {{Qt::Key_Home, Qt::KeypadModifier}, true},
        {{Qt::Key_Down, Qt::ShiftModifier}, false},
        {{Qt::Key_Up, Qt::AltModifier}, false},
        {{Qt::Key_End, Qt::ControlModifier, true}, false},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.press.key, c.press.modifiers, QString(), c.press.repeat);
        EXPECT_EQ(ListKeys::acts(event), c.acts) << described(c.press);
    }
    for (const int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
                          Qt::Key_PageUp, Qt::Key_PageDown}) {
        EXPECT_TRUE(ListKeys::moves(key)) << key;
    }
    for (const int key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Delete, Qt::Key_Tab, Qt::Key_Escape}) {
        EXPECT_FALSE(ListKeys::moves(key)) << key;
    }
}

// A grid of 30 cells, 8 to a row, two rows in view: a held Return or Space presses the cursor's cell
// once; with a modifier they press nothing and the moves do not move; Page Down and Page Up move two
// rows in the cursor's column (to the last row, then the last cell, at the end).
TEST(ListKeys, TheGridPressesOnceForAHeldKeyNothingWithAModifierAndPagesByTheRowsInView) {
    QWidget window;
    IconGridView::Layout layout;
    layout.columns = 8;
    layout.paddingTop = 0;
    layout.paddingBottom = 0;
    auto* grid = new IconGridView(layout, &window);
    grid->setGeometry(0, 0, 300, int(2 * layout.cellHeight + layout.rowSpacing));
    std::vector<int> pressed;
    QObject::connect(grid, &IconGridView::cellClicked, [&](int index) { pressed.push_back(index); });
    grid->setCount(30);
    window.show();
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::spinUntil([&] { return grid->hasFocus(); }));
    ASSERT_EQ(grid->cursor(), 0);

    hold(grid, Qt::Key_Return, 4);
    hold(grid, Qt::Key_Space, 4);
    EXPECT_EQ(pressed, (std::vector<int>{0, 0})) << "once for each key held";

    for (const Press& press : {Press{Qt::Key_Return, Qt::ShiftModifier}, Press{Qt::Key_Space, Qt::ShiftModifier},
                               Press{Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
                               Press{Qt::Key_Right, Qt::ShiftModifier}, Press{Qt::Key_End, Qt::ControlModifier},
                               Press{Qt::Key_PageDown, Qt::AltModifier}}) {
        send(grid, press);
        EXPECT_EQ(grid->cursor(), 0) << described(press);
    }
    EXPECT_EQ(pressed.size(), 2U) << "a modifier presses nothing";

    hold(grid, Qt::Key_Right, 2); // a held arrow moves on each repeat
    EXPECT_EQ(grid->cursor(), 3);
    const struct {
        int key;
        int cursor;
    } pages[] = {{Qt::Key_PageDown, 19}, {Qt::Key_PageDown, 27}, {Qt::Key_PageUp, 11}, {Qt::Key_PageUp, 3},
                 {Qt::Key_PageUp, 3},    {Qt::Key_End, 29},      {Qt::Key_PageUp, 13}, {Qt::Key_Right, 14},
                 {Qt::Key_PageDown, 29}};
    for (const auto& page : pages) {
        send(grid, {page.key});
        EXPECT_EQ(grid->cursor(), page.cursor) << described({page.key});
    }
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->cellRect(29).toAlignedRect())) << "scrolled into view";
    EXPECT_EQ(pressed.size(), 2U) << "moving never presses";
}
