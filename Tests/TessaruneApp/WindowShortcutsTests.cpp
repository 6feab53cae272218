/*
 * Checks shortcut handling at two levels: first the plain mapping from a key and its modifiers to
 * a command, then the same commands reached through key events sent to a focused text field. The
 * second test counts callback runs before and after the event queue is drained, so it pins down
 * when a command runs as well as whether it does. It ends by closing an About window through its
 * button.
 */
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/AboutWindow.hpp"
#include "TessaruneApp/WindowShortcuts.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using Command = WindowShortcuts::Command;

// The modifiers have to match as a whole: an extra Shift or Alt turns a command into none, while
// the keypad flag is ignored.
TEST(WindowShortcuts, OnlyCtrlCommaAndCtrlQAreCommands) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        Command command;
    } cases[] = {
        {Qt::Key_Comma, Qt::ControlModifier, Command::openSettings},
        {Qt::Key_Q, Qt::ControlModifier, Command::quit},
        {Qt::Key_Q, Qt::ControlModifier | Qt::KeypadModifier, Command::quit},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, Command::none},
        {Qt::Key_Q, Qt::MetaModifier, Command::none}, // the Super key is not the program's Ctrl
        {Qt::Key_Q, Qt::NoModifier, Command::none},
        {Qt::Key_Comma, Qt::ControlModifier | Qt::AltModifier, Command::none},
        {Qt::Key_W, Qt::ControlModifier, Command::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowShortcuts::commandFor(c.key, c.modifiers), c.command) << c.key << " " << c.modifiers;
    }
}

// In any window, even with a text field focused, the commands run once each, after the key has
// been handled; other keys reach the field.
TEST(WindowShortcuts, RunFromAnyWindowOfTheProgram) {
    // Declared before the shortcuts object because its callbacks hold references to both counters.
    // The settings callback is passed first, the quit callback second.
    int settings = 0;
    int quits = 0;
    WindowShortcuts shortcuts([&] { ++settings; }, [&] { ++quits; });
    QWidget window;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    field->setFocus();
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack. A counter still at 0 when this returns therefore shows that the command was deferred.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(field, &event);
        return event.isAccepted();
    };
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settings, 0) << "after the event";
    test::drainEvents();
    EXPECT_EQ(settings, 1);
    press(Qt::Key_Q, Qt::ControlModifier);
    test::drainEvents();
    EXPECT_EQ(quits, 1);
    // The text argument matters here, since a line edit inserts the event's text and not its key
    // code.
    press(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    test::drainEvents();
    EXPECT_EQ(field->text(), QStringLiteral("q"));
    EXPECT_EQ(quits, 1);

    // The About window, which has no title bar, also closes with the mouse.
    AboutWindow about;
    about.show();
    // The button is found by object name, and the assertion below stops the test before a null
    // pointer is used.
    auto* close = about.findChild<QAbstractButton*>(QStringLiteral("about.close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("閉じる"));
    EXPECT_TRUE(about.rect().contains(close->geometry())) << "inside the window, at its top right";
    // click() emits its signals before returning, so visibility can be checked without draining
    // events.
    close->click();
    EXPECT_FALSE(about.isVisible());
}
