#include "DesignSystem/ButtonKeys.hpp"
#include "DesignSystem/Components/SheetDialog.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace button_keys_tests {

// A control that takes Return itself, as a recorder does.
class TakesReturn final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    int taken = 0;

protected:
    void paintEvent(QPaintEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return) {
            ++taken;
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// A sheet as Settings makes them: it swallows Return itself, a field in it, the footer's buttons.
class Sheet final : public SheetDialog {
public:
    Sheet()
        : SheetDialog(u"Sheet"_s, 320, 12, nullptr) {
        field = new QLineEdit(this);
        column()->addWidget(field);
        recorder = new TakesReturn(this);
        recorder->setFocusPolicy(Qt::TabFocus);
        column()->addWidget(recorder);
        buttons = addFooter(12, u"Cancel"_s, u"Create"_s);
    }
    QLineEdit* field;
    TakesReturn* recorder;
    FooterButtons buttons{};
};

} // namespace button_keys_tests

using namespace button_keys_tests;

// Return and Enter press the focused button of a sheet, as Space does; a field, a control that takes
// Return itself and a chord with a modifier are left as they were; a held key presses once.
TEST(ButtonKeys, ReturnPressesTheFocusedButtonWhereNothingElseTakesIt) {
    ButtonKeys::install();
    Sheet sheet;
    sheet.show();
    sheet.activateWindow();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &sheet; }, 5000));
    int created = 0;
    int cancelled = 0;
    int submitted = 0;
    QObject::connect(sheet.buttons.confirm, &QAbstractButton::clicked, [&] { ++created; });
    QObject::connect(&sheet, &SheetDialog::cancelled, [&] { ++cancelled; });
    QObject::connect(sheet.field, &QLineEdit::returnPressed, [&] { ++submitted; });
    QObject::connect(sheet.recorder, &QAbstractButton::clicked, [&] { ADD_FAILURE() << "the recorder is not clicked"; });

    struct Case {
        const char* what;
        QWidget* focus;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        int created, cancelled, submitted, taken; // counts after the case
    };
    const Case cases[] = {
        {"Return on the confirming button", sheet.buttons.confirm, Qt::Key_Return, Qt::NoModifier, false, 1, 0, 0, 0},
        {"a held Return presses once", sheet.buttons.confirm, Qt::Key_Return, Qt::NoModifier, true, 1, 0, 0, 0},
        {"Enter on the keypad", sheet.buttons.confirm, Qt::Key_Enter, Qt::KeypadModifier, false, 2, 0, 0, 0},
        {"Ctrl+Return is no press", sheet.buttons.confirm, Qt::Key_Return, Qt::ControlModifier, false, 2, 0, 0, 0},
        {"Return on the cancel button", sheet.buttons.cancel, Qt::Key_Return, Qt::NoModifier, false, 2, 1, 0, 0},
        {"a field keeps its Return", sheet.field, Qt::Key_Return, Qt::NoModifier, false, 2, 1, 1, 0},
        {"a control that takes Return", sheet.recorder, Qt::Key_Return, Qt::NoModifier, false, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        QKeyEvent down(QEvent::KeyPress, c.key, c.modifiers, QString(), c.repeat);
        QApplication::sendEvent(c.focus, &down);
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(submitted, c.submitted);
        EXPECT_EQ(sheet.recorder->taken, c.taken);
    }
}
