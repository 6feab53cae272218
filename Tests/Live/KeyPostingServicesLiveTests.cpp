/*
 * Posts a key combination and a text through the real X11 services and checks what a focused Qt
 * window receives. Each test first gives its own window the focus, then runs the service's task to
 * its end, and then waits for the window to show the result, since the events arrive separately
 * from the task.
 */
#include "LiveSupport.hpp"

#include "Core/Services/Implementations/CGEventPostService.hpp"
#include "Core/Services/Implementations/PasteboardTextInputService.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/QtClipboardAccess.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestEnvironment.hpp"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace tessarune::live;

TEST(KeyPostingServicesLiveTest, CommandShiftAReachesTheFocusedWindowAsCtrlShiftAWhileAltIsHeld) {
    KeyRecorder window;
    ASSERT_TRUE(showFocused(window));
    auto poster = std::make_shared<XTestKeyEventPoster>(std::make_shared<X11Connection>());
    CGEventPostService service(poster);

    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(macOption);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    ASSERT_TRUE(waitUntil([&] { return window.count(Qt::Key_Alt, true) == 1; }));
    // Drops the Alt press, so the checks below see only what came after it.
    window.keys.clear();

    test::awaitTask(service.post(KeyCombo(0, 0x120000), PostTarget::bundleID(u"org.example.Other"_qs)));
    // The release of A comes after its press, so both are recorded by now; Alt is let go only
    // afterwards and stays down for the whole post.
    ASSERT_TRUE(waitUntil([&] { return window.count(Qt::Key_A, false) == 1; }));
    keyboard.fakeKey(XCB_KEY_RELEASE, alt);

    ASSERT_EQ(window.count(Qt::Key_A, true), 1);
    const auto pressA = std::find_if(window.keys.begin(), window.keys.end(),
                                     [](const KeyRecorder::Key& k) { return k.key == Qt::Key_A && k.press; });
    // An exact match: the held Alt showing up as a third modifier would fail here.
    EXPECT_EQ(pressA->modifiers, Qt::ControlModifier | Qt::ShiftModifier);
}

TEST(KeyPostingServicesLiveTest, PastedTextLandsInTheFocusedField) {
    QLineEdit field;
    field.setText(u"before: "_qs);
    ASSERT_TRUE(showFocused(field));
    // Cursor at the end with nothing selected: a paste replaces a selection, which would lose
    // "before: ".
    field.end(false);
    auto clipboard = std::make_shared<QtClipboardAccess>();
    clipboard->setText(u"earlier clipboard"_qs);
    auto connection = std::make_shared<X11Connection>();
    PasteboardTextInputService service(clipboard, std::make_shared<XTestKeyEventPoster>(connection),
                                       std::make_shared<EwmhWindowSystem>(connection),
                                       std::make_shared<XdgDesktopAppIndex>());

    const QString text = u"日本語 ✓"_qs;
    test::awaitTask(service.input(text));
    EXPECT_TRUE(waitUntil([&] { return field.text() == u"before: "_qs + text; })) << field.text().toStdString();
    // The pasted text is still on the clipboard, in place of "earlier clipboard".
    EXPECT_EQ(clipboard->text(), text);
}
