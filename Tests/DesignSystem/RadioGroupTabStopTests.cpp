#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

using namespace tessarune;

namespace {

void tabStopPress(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    if (QPointer<QWidget> still = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(still, &release);
    }
}

// A field, a group of three chips the host keeps one of chosen, and a field after it.
struct TabStopRow {
    QWidget window;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
    QWidget* strip = nullptr;
    std::vector<QAbstractButton*> chips;

    TabStopRow() {
        auto* layout = new QHBoxLayout(&window);
        before = new QLineEdit(&window);
        strip = new QWidget(&window);
        auto* stripLayout = new QHBoxLayout(strip);
        for (int index = 0; index < 3; ++index) {
            auto* chip = new GlyphButton(QStringLiteral("circle"), 12, Qt::black, strip);
            ClickChoice::make(chip, ClickChoice::Kind::radio);
            stripLayout->addWidget(chip);
            chips.push_back(chip);
            QObject::connect(chip, &QAbstractButton::clicked, [this, index] { choose(index); });
        }
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(strip);
        layout->addWidget(after);
        choose(1);
    }
    void choose(int index) {
        for (int each = 0; each < 3; ++each) {
            chips[each]->setChecked(each == index);
        }
    }
};

} // namespace

// Tab enters a radio group once, on its checked member, and the next Tab leaves it; Shift+Tab comes
// back to the checked member; the stop follows the choice made by the arrows or by the host.
TEST(RadioGroupTabStop, TabEntersTheGroupOnceOnItsCheckedMemberAndLeavesIt) {
    TabStopRow row;
    row.window.show();
    row.window.activateWindow();
    QApplication::setActiveWindow(&row.window);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &row.window; }, 5000));

    row.before->setFocus(Qt::TabFocusReason);
    tabStopPress(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row.chips[1]) << "enters on the checked one";
    tabStopPress(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row.after) << "the next Tab leaves the group";
    tabStopPress(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), row.chips[1]);
    tabStopPress(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), row.before);

    tabStopPress(Qt::Key_Tab);
    tabStopPress(Qt::Key_Right);
    EXPECT_TRUE(row.chips[2]->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), row.chips[2]);
    tabStopPress(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), row.before) << "Shift+Tab leaves from the new choice too";

    row.choose(0); // the host chooses, not the keyboard
    tabStopPress(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row.chips[0]);

    row.chips[0]->hide(); // a hidden choice leaves the group a stop still
    row.before->setFocus(Qt::TabFocusReason);
    tabStopPress(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row.chips[1]);
    tabStopPress(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row.after);
}
