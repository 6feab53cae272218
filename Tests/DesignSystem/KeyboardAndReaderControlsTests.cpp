/*
 * Drives the controls the way a keyboard user and a screen reader do, and checks that focus, state
 * and requests come out as they would for the pointer. The keyboard tests build a small window,
 * activate it with kbActivate and send keys with kbPress, which go to whatever holds the focus, so
 * the focus left by one key decides where the next one lands. Reader actions go through the
 * accessible interface instead, and their results are waited for with spinUntil. The tests play
 * the host: they connect to the controls' signals, record what was asked and, where the control
 * expects it, set the state in reply.
 */
#include "DesignSystem/ButtonKeys.hpp"
#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SidewaysStrip.hpp"
#include "DesignSystem/Components/SwitchToggle.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;

namespace {

// A key pressed and released on whatever has the keyboard focus, as the window system delivers it.
void kbPress(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Needs an active window with a focused widget. The assertion ends only this helper when there
    // is none; the calling test runs on with a failure recorded.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(target, &press);
    // The press may have moved the focus (Tab, an arrow) or closed the widget it went to, so the
    // release goes to the widget focused now, and to none if nothing is.
    if (QPointer<QWidget> still = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(still, &release);
    }
}

void kbActivate(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // QApplication reports a focus widget only within the active window, and activation can arrive
    // after the request, so it is waited for, up to five seconds.
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &window; }, 5000));
}

// Null when the widget has no accessible interface or when that interface offers no actions.
QAccessibleActionInterface* kbActions(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->actionInterface() : nullptr;
}

// Three chips of which the host keeps one chosen, as the look's segments and the picker's tabs do.
struct KbRadioRow {
    // Parent of the chips, so it owns and deletes them; the vector below only points at them.
    QWidget window;
    std::vector<QAbstractButton*> chips;
    int chosen = 0;
    // Counts every clicked signal, including those from a chip that was already chosen, which
    // leave `chosen` as it was.
    int clicks = 0;

    KbRadioRow() {
        auto* layout = new QHBoxLayout(&window);
        for (int index = 0; index < 3; ++index) {
            auto* chip = new GlyphButton(QStringLiteral("circle"), 12, Qt::black, &window);
            chip->setAccessibleName(QStringLiteral("chip %1").arg(index));
            ClickChoice::make(chip, ClickChoice::Kind::radio);
            layout->addWidget(chip);
            chips.push_back(chip);
            // The lambda keeps `this`, so the row has to stay where it was built for as long as
            // its chips live.
            QObject::connect(chip, &QAbstractButton::clicked, [this, index] {
                ++clicks;
                chosen = index;
                // All three are set, not just the new one: the old choice is cleared, and a click
                // on the chip already chosen leaves it checked whatever that click did to its
                // state. setChecked emits no clicked, so this does not call itself again.
                for (int each = 0; each < 3; ++each) {
                    chips[each]->setChecked(each == index);
                }
            });
        }
        // Matches the initial `chosen` of 0 without going through a click, so `clicks` starts at
        // 0.
        chips[0]->setChecked(true);
    }
};

} // namespace

// The reader's action on a switch asks its host as a click does; the switch stays as it was until
// the host answers (Qt's own toggle flipped it to "checked" and asked nobody).
TEST(ClickChoice, EveryReaderActionOnASwitchAsksTheHostAndLeavesTheStateToIt) {
    // Toggle and press are separate actions to a reader; each gets a fresh switch so that one
    // request cannot hide the lack of another.
    for (const QString& action : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        SwitchToggle toggle(false, QStringLiteral("on"), QStringLiteral("off"), Qt::black);
        std::vector<bool> asked;
        QObject::connect(&toggle, &SwitchToggle::toggleRequested, [&](bool on) { asked.push_back(on); });
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&toggle);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
        EXPECT_TRUE(accessible->state().checkable);
        EXPECT_FALSE(accessible->state().checked);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action)) << action.toStdString();
        accessible->actionInterface()->doAction(action);
        // The request may come after doAction has returned, so it is waited for and not read at
        // once.
        ASSERT_TRUE(test::spinUntil([&] { return !asked.empty(); }, 5000)) << action.toStdString();
        // One request only, carrying the wanted state: the switch is off, so it asks for true.
        EXPECT_EQ(asked, std::vector<bool>{true});
        EXPECT_FALSE(toggle.isChecked()) << "the host has not answered yet";
        // Stands in for the host's answer; only now may the reader be told that the switch is on.
        toggle.setOn(true);
        EXPECT_TRUE(accessible->state().checked);
    }
}

// The chosen chip goes 0, 1, 2, 2, 1 with Right, Down, Right, Left. `chosen` changes only in the
// clicked handler, so these checks also show that an arrow clicks the neighbour and does not
// merely move the focus to it.
TEST(ClickChoice, ARadioIsReadAsOneOfItsGroupAndTheArrowsChooseTheNeighbour) {
    KbRadioRow row;
    kbActivate(row.window);
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(row.chips[0]);
    EXPECT_EQ(first->role(), QAccessible::RadioButton);
    EXPECT_TRUE(first->state().checked);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("chip 0"));

    row.chips[0]->setFocus(Qt::TabFocusReason);
    kbPress(Qt::Key_Right);
    EXPECT_EQ(row.chosen, 1);
    EXPECT_TRUE(row.chips[1]->hasFocus());
    kbPress(Qt::Key_Down);
    EXPECT_EQ(row.chosen, 2);
    kbPress(Qt::Key_Right); // the end of the group holds
    EXPECT_EQ(row.chosen, 2);
    EXPECT_TRUE(row.chips[2]->hasFocus());
    kbPress(Qt::Key_Left);
    EXPECT_EQ(row.chosen, 1);
    // The arrows have added clicks of their own, so Space is measured against the count at this
    // point: its press and release together must make exactly one.
    const int before = row.clicks;
    kbPress(Qt::Key_Space);
    EXPECT_EQ(row.clicks, before + 1);
    EXPECT_TRUE(row.chips[1]->isChecked()) << "a click on the chosen one keeps it chosen";

    // Chip 1 is chosen here, so the reader's action on chip 0 has a visible effect: the host's
    // choice returns to 0, perhaps only after events have run.
    kbActions(row.chips[0])->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(test::spinUntil([&] { return row.chosen == 0; }, 5000));
}

// Tab reaches every control that does something and passes over what only decorates; Space on a
// switch asks as a click does.
TEST(KeyboardReach, TabReachesGlyphButtonsAndSwitchesButNotDecorativeGlyphs) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* search = new SearchField(QStringLiteral("検索"), &window);
    auto* remove = new GlyphButton(QStringLiteral("xmark"), 10, Qt::black, &window);
    remove->setAccessibleName(QStringLiteral("削除"));
    auto* toggle = new SwitchToggle(false, QStringLiteral("on"), QStringLiteral("off"), Qt::black, &window);
    layout->addWidget(search);
    layout->addWidget(remove);
    layout->addWidget(toggle);
    int asked = 0;
    QObject::connect(toggle, &SwitchToggle::toggleRequested, [&] { ++asked; });
    kbActivate(window);
    search->lineEdit()->setFocus(Qt::TabFocusReason);
    // The clear button is expected among the Tab stops below, and later has something to clear.
    search->setText(QStringLiteral("abc"));

    std::vector<QWidget*> reached;
    // The focus is noted before each Tab, so four rounds record four stops, and the fourth Tab has
    // already brought the focus back to the start when the loop ends.
    for (int step = 0; step < 4; ++step) {
        reached.push_back(QApplication::focusWidget());
        kbPress(Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (std::vector<QWidget*>{search->lineEdit(), search->clearButton(), remove, toggle}));

    EXPECT_EQ(QApplication::focusWidget(), search->lineEdit()) << "round again";
    toggle->setFocus(Qt::TabFocusReason);
    kbPress(Qt::Key_Space);
    EXPECT_EQ(asked, 1);

    // The clear button is named in the program's language; the magnifier is no button at all.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(search);
    int buttons = 0;
    for (int index = 0; index < field->childCount(); ++index) {
        QAccessibleInterface* child = field->child(index);
        if (child->role() == QAccessible::Button || child->role() == QAccessible::PushButton) {
            ++buttons;
            EXPECT_EQ(child->text(QAccessible::Name), QStringLiteral("検索をクリア"));
        }
    }
    EXPECT_EQ(buttons, 1);
    search->clearButton()->setFocus(Qt::TabFocusReason);
    // Space works on the button, yet the focus must end in the line edit, so typing can go on
    // without another Tab.
    kbPress(Qt::Key_Space);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), search->lineEdit()) << "the keyboard carries on in the field";
}

// A button only the pointer brings up is no Tab stop, and no key presses it even while it has the
// focus (it lets the keys on to its parent, Return included, with the program's Return presses on);
// the pointer still clicks it.
TEST(KeyboardReach, APointerOnlyGlyphButtonIsSkippedByTabAndIgnoresKeysButTakesClicks) {
    ButtonKeys::install(); // as the program starts
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* hovered = new GlyphButton(QStringLiteral("xmark"), 10, Qt::black, &window);
    hovered->setPointerOnly(true);
    auto* plain = new GlyphButton(QStringLiteral("star"), 10, Qt::black, &window);
    layout->addWidget(field);
    layout->addWidget(hovered);
    layout->addWidget(plain);
    int pressed = 0;
    QObject::connect(hovered, &QAbstractButton::clicked, [&] { ++pressed; });
    kbActivate(window);
    field->setFocus(Qt::TabFocusReason);

    // Tab and Backtab are both tried, since the button sits between the two others: field to plain
    // going forward, plain to field going back.
    kbPress(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), plain);
    kbPress(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(hovered->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(hovered)->state().focusable);

    // A NoFocus policy stops Tab and clicks from giving focus, but not a direct setFocus, so the
    // keys must be refused separately.
    hovered->setFocus(Qt::OtherFocusReason); // as a stray setFocus would
    ASSERT_TRUE(hovered->hasFocus());
    for (const int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        // Sent straight to the button and not with kbPress, so that the event's accepted flag can
        // be read afterwards. QApplication offers a refused key to the parents in turn, so a flag
        // still false means the window did not take it either.
        QApplication::sendEvent(hovered, &press);
        EXPECT_FALSE(press.isAccepted()) << "left to the parent: " << key;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(hovered, &release);
    }
    // Lets queued events run first, so that a click posted for later would be counted too.
    test::drainEvents();
    EXPECT_EQ(pressed, 0);
    // The button is pointer-only already; setting it again must still drop the focus it was given
    // by force.
    hovered->setPointerOnly(true);
    EXPECT_FALSE(hovered->hasFocus()) << "made pointer-only, it gives the focus up";

    const QPointF centre = QRectF(hovered->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, centre, hovered->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(hovered, &down);
    // On a release the button that went up is no longer among those held, hence NoButton as the
    // held state.
    QMouseEvent up(QEvent::MouseButtonRelease, centre, hovered->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(hovered, &up);
    EXPECT_EQ(pressed, 1);
    EXPECT_NE(QApplication::focusWidget(), hovered) << "a click gives it no focus";
}

// Thirty cells in eight columns make rows 0 to 7, 8 to 15, 16 to 23 and 24 to 29. Left and Right
// step by one, Up and Down by eight, and a step beyond the cells leaves the cursor where it is.
TEST(KeyboardReach, TheGridsCursorStartsOnTheChosenCellMovesByArrowAndPressesWithReturn) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    IconGridView::Layout gridLayout;
    gridLayout.columns = 8;
    auto* grid = new IconGridView(gridLayout, &window);
    layout->addWidget(before);
    layout->addWidget(grid);
    grid->setFixedSize(300, 2 * 35);
    grid->setTooltips([](int index) { return QStringLiteral("cell %1").arg(index); });
    grid->setCellSelected([](int index) { return index == 10; });
    std::vector<int> pressed;
    QObject::connect(grid, &IconGridView::cellClicked, [&](int index) { pressed.push_back(index); });
    grid->setCount(30); // four rows, the last of six cells
    kbActivate(window);
    before->setFocus(Qt::TabFocusReason);
    kbPress(Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->cursor(), 10);

    struct Step {
        int key;
        int cursor;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Right, 11}, {Qt::Key_Down, 19}, {Qt::Key_Down, 27}, {Qt::Key_Down, 27}, {Qt::Key_Up, 19},
        {Qt::Key_Left, 18},  {Qt::Key_End, 29},  {Qt::Key_Home, 0},  {Qt::Key_Left, 0},  {Qt::Key_Up, 0},
        {Qt::Key_Down, 8},   {Qt::Key_Down, 16}, {Qt::Key_Down, 24}, {Qt::Key_Right, 25}, {Qt::Key_Right, 26},
    };
    // Each step starts where the one before it ended: from 10, Right gives 11, Down 19 and 27, and
    // another Down stays at 27 because no row follows.
    for (const Step& step : steps) {
        kbPress(step.key);
        EXPECT_EQ(grid->cursor(), step.cursor) << "after key " << step.key;
    }
    EXPECT_GT(grid->verticalScrollBar()->value(), 0) << "the cursor's row is scrolled into view";
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->cellRect(26).toAlignedRect()));
    // From row three the next row is short: Down goes to its last cell.
    kbPress(Qt::Key_Up);
    // Up has taken the cursor from 26 to 18; three steps right make 21, and Down then adds eight:
    // 29, the last cell.
    kbPress(Qt::Key_Right);
    kbPress(Qt::Key_Right);
    kbPress(Qt::Key_Right);
    EXPECT_EQ(grid->cursor(), 21);
    kbPress(Qt::Key_Down);
    EXPECT_EQ(grid->cursor(), 29);
    kbPress(Qt::Key_Return);
    kbPress(Qt::Key_Space);
    // Return and Space each press the cursor's cell once, not the chosen cell 10.
    EXPECT_EQ(pressed, (std::vector<int>{29, 29}));

    // The cursor's cell is the focused element for a screen reader.
    QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(grid);
    // The reader's child index is the cell index. Cell 10 is still the chosen one, so this keeps
    // focus and choice apart.
    EXPECT_TRUE(cells->child(29)->state().focused);
    EXPECT_FALSE(cells->child(10)->state().focused);

    // New cells: the cursor starts again, on the chosen cell.
    grid->setCount(12);
    EXPECT_EQ(grid->cursor(), 10);
}

TEST(KeyboardReach, APopoverTakesTheFocusAndEscapeGivesItBackToItsAnchor) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* anchor = new GlyphButton(QStringLiteral("gear"), 12, Qt::black, &window);
    anchor->setAccessibleName(QStringLiteral("開く"));
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(anchor);
    kbActivate(window);

    struct Case {
        bool withSearch;
    };
    for (const Case& each : {Case{true}, Case{false}}) {
        auto* content = new QWidget;
        content->setAccessibleName(QStringLiteral("設定"));
        auto* contentLayout = new QHBoxLayout(content);
        SearchField* search = nullptr;
        // Placed ahead of the search field, so when there is one, focus on the field shows it is
        // preferred over the first control.
        auto* first = new GlyphButton(QStringLiteral("star"), 12, Qt::black, content);
        first->setAccessibleName(QStringLiteral("星"));
        contentLayout->addWidget(first);
        if (each.withSearch) {
            search = new SearchField(QStringLiteral("検索"), content);
            contentLayout->addWidget(search);
        }
        // With the focus elsewhere before opening, finding it on the anchor at the end shows that
        // the popover put it there and did not just restore the earlier widget.
        other->setFocus(Qt::OtherFocusReason); // the anchor was clicked, which leaves the focus where it was
        QPointer<PopoverFrame> popover = new PopoverFrame(content, 240, 8, anchor);
        bool closed = false;
        QObject::connect(popover, &PopoverFrame::closed, [&] { closed = true; });
        popover->open();
        ASSERT_TRUE(test::spinUntil([&] { return popover->isVisible(); }, 5000));
        QWidget* expected = each.withSearch ? static_cast<QWidget*>(search->lineEdit()) : first;
        EXPECT_EQ(QApplication::focusWidget(), expected) << "search field: " << each.withSearch;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(popover)->text(QAccessible::Name), QStringLiteral("設定"));

        kbPress(Qt::Key_Escape);
        EXPECT_TRUE(closed);
        // The test never deletes the popover; the QPointer turning null shows that closing it also
        // destroys it.
        ASSERT_TRUE(test::spinUntil([&] { return popover.isNull(); }, 5000));
        // Asks the window and not QApplication, because the window remembers its focus widget even
        // while it is not the active one.
        EXPECT_EQ(window.focusWidget(), anchor) << "search field: " << each.withSearch;
    }
}

TEST(KeyboardReach, AVerticalWheelScrollsASidewaysStrip) {
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    std::vector<GlyphButton*> buttons;
    for (int index = 0; index < 20; ++index) {
        auto* button = new GlyphButton(QStringLiteral("star"), 14, Qt::black, row);
        button->setAccessibleName(QString::number(index));
        // Twenty buttons of 30 pixels need at least 600, far more than the 120 of the area, so
        // there is something to scroll although both scroll bars are hidden.
        button->setFixedSize(30, 30);
        layout->addWidget(button);
        buttons.push_back(button);
    }
    area.setWidget(row);
    area.setWidgetResizable(true);
    area.setFixedSize(120, 40);
    makeSidewaysStrip(&area);
    kbActivate(area);
    QScrollBar* bar = area.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    const QPointF inside(60, 20);
    // The delta has only a vertical part, so any movement of the horizontal bar comes from the
    // strip's own handling.
    QWheelEvent away(inside, area.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &away);
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0) << "turned away from the reader: on to the later entries";
    QWheelEvent back(inside, area.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &back);
    EXPECT_LT(bar->value(), scrolled);

    // A control that takes the focus out of view is scrolled into it.
    buttons.back()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(buttons.back()->hasFocus());
    // Mapped to the viewport because the button's own position is relative to the row, which moves
    // as the strip scrolls.
    const QRect shown(buttons.back()->mapTo(area.viewport(), QPoint(0, 0)), buttons.back()->size());
    EXPECT_TRUE(area.viewport()->rect().contains(shown));
}
