/*
 * Posts keystrokes through XTest and checks that the focused window gets the intended key with
 * exactly the intended modifiers, even while other modifiers are held or Num Lock is on. The
 * poster has its own connection to the server; where a person's keyboard is needed, a separate
 * client plays it and reads which keys are down. Both act on the one key state of the server, so a
 * test must let go of what it pressed and unlock what it locked. The clipboard is checked too,
 * both through a posted paste and directly.
 */
#include "LiveSupport.hpp"
#include "KeysymWindow.hpp"

#include "Data/Models/KeyboardEvent.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/QtClipboardAccess.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Support/MacKeyCodes.hpp"

#include <QLineEdit>
#include <QMimeData>
#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xinput.h>

#include <bit>
#include <cstring>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace tessarune::live;

TEST(KeyPostingLiveTest, CommandShiftAArrivesAsExactlyCtrlShiftAWhileAltIsHeld) {
    KeyRecorder window;
    ASSERT_TRUE(showFocused(window));
    auto connection = std::make_shared<X11Connection>();
    ASSERT_TRUE(connection->isAvailable());
    XTestKeyEventPoster poster(connection);

    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(macOption);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    ASSERT_TRUE(waitUntil([&] { return window.count(Qt::Key_Alt, true) == 1; }));
    // Cleared only after the Alt press has arrived; otherwise that press could land among the
    // events of the posted keystroke.
    window.keys.clear();

    // Key code 0 is A. The flags are Command (0x100000) plus Shift (0x20000), and Command reaches
    // X as Control.
    ASSERT_TRUE(poster.post(0, 0x120000));
    ASSERT_TRUE(waitUntil([&] { return window.count(Qt::Key_A, false) == 1; }));
    // Posting ends by pressing the held Alt again.
    ASSERT_TRUE(waitUntil([&] { return window.keys.back().key == Qt::Key_Alt && window.keys.back().press; }));

    ASSERT_EQ(window.count(Qt::Key_A, true), 1);
    // The assertion above guarantees a match, so the iterator can be dereferenced.
    const auto pressA = std::find_if(window.keys.begin(), window.keys.end(),
                                     [](const KeyRecorder::Key& k) { return k.key == Qt::Key_A && k.press; });
    EXPECT_EQ(pressA->modifiers, Qt::ControlModifier | Qt::ShiftModifier);
    // The held Alt is down again afterwards, as the person still holds it.
    EXPECT_TRUE(keyboard.keyIsDown(alt));
    EXPECT_EQ(window.keys.back().key, Qt::Key_Alt);
    EXPECT_TRUE(window.keys.back().press);

    // The test lets go of its own Alt first, so a modifier still down after this could only come
    // from the poster.
    keyboard.fakeKey(XCB_KEY_RELEASE, alt);
    EXPECT_FALSE(keyboard.keyIsDown(alt));
    // Nothing is left pressed by the poster.
    for (std::uint16_t modifierKey : {55, 56, 58, 59}) {
        // These are the Mac key codes of the left Command, Shift, Option and Control keys.
        EXPECT_FALSE(keyboard.keyIsDown(*KeyCodeMap::xKeycode(modifierKey))) << modifierKey;
    }
}

TEST(KeyPostingLiveTest, UnknownKeysAreNotPosted) {
    auto connection = std::make_shared<X11Connection>();
    XTestKeyEventPoster poster(connection);
    EXPECT_FALSE(poster.post(0xffff, 0));
}

TEST(KeyPostingLiveTest, PasteAsTextLandsInTheFocusedField) {
    QLineEdit field;
    ASSERT_TRUE(showFocused(field));
    auto connection = std::make_shared<X11Connection>();
    XTestKeyEventPoster poster(connection);
    QtClipboardAccess clipboard;

    // Much of this text cannot be typed on a US keyboard, so it can reach the field only as a
    // paste.
    const QString text = QStringLiteral("Grüße — 日本語 \"quoted\"");
    clipboard.setText(text);
    EXPECT_EQ(clipboard.text(), text);
    // Key code 9 is V, so this is Command-V, which arrives as Ctrl-V, the field's paste shortcut.
    ASSERT_TRUE(poster.post(9, 0x100000));
    EXPECT_TRUE(waitUntil([&] { return field.text() == text; })) << field.text().toStdString();
}

TEST(KeyPostingLiveTest, ClipboardTellsNoTextFromEmptyText) {
    QtClipboardAccess clipboard;
    clipboard.setText(QString());
    // Empty text is still text: the result holds an empty string, while a clipboard with only an
    // image gives nullopt.
    EXPECT_EQ(clipboard.text(), QString());

    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto* image = new QMimeData();
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_EQ(clipboard.text(), std::nullopt);

    // Writing text replaces the other kinds of data too.
    clipboard.setText(QStringLiteral("x"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
}

namespace {

// A second keyboard, as a person's own: a master device of its own, whose XTest keyboard stands for
// the physical one (its key events come from another device than the poster's).
class SecondKeyboard {
public:
    SecondKeyboard() {
        xcb_connection_t* c = m_client.xcb();
        // A client announces its XInput version before using the extension's other requests. The
        // reply is only freed.
        free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        const QByteArray name = "Person";
        // The request is an 8-byte header followed by the name, padded to a multiple of four.
        // "Person" has 6 bytes, padded to 8, so the buffer is 16 bytes and its length field,
        // counted in units of four bytes, is 4.
        std::vector<std::uint8_t> change(8 + ((name.size() + 3) / 4) * 4, 0);
        const std::uint16_t header[3] = {XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER,
                                         std::uint16_t(change.size() / 4), std::uint16_t(name.size())};
        std::memcpy(change.data(), header, sizeof header);
        change[6] = 1; // send core events
        change[7] = 1; // enabled
        std::memcpy(change.data() + 8, name.constData(), size_t(name.size()));
        xcb_input_xi_change_hierarchy(c, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(change.data()));
        m_client.sync();
        // The sync has made the server handle the request, so the new pair can now be looked up.
        // The server names the two devices by adding "pointer" and "keyboard" to the given name.
        m_pointer = deviceNamed("Person pointer");
        m_keyboard = deviceNamed("Person keyboard");
        if (m_pointer != 0) {
            // With no window given, this sets the pointer for the calling client itself. Its XTest
            // events then go through the new pair, while other clients keep the core devices.
            xcb_input_xi_set_client_pointer(c, XCB_WINDOW_NONE, m_pointer);
            m_client.sync();
        }
    }
    ~SecondKeyboard() {
        // No keyboard was found after the request, so there is no id to remove.
        if (m_keyboard == 0) {
            return;
        }
        // Its devices go back to the core pointer and keyboard.
        const std::uint16_t remove[6] = {XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER, 3, m_keyboard, 1, 2, 3};
        // Six 16-bit fields make 12 bytes, hence the length of 3. The 1 asks for attached devices
        // to be moved to pointer 2 and keyboard 3. Without this request the extra pair would
        // outlive the test on the server.
        xcb_input_xi_change_hierarchy(m_client.xcb(), 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(remove));
        m_client.sync();
    }

    // To be checked before the client is used: an id of 0 means that the device was not found.
    bool ready() const { return m_pointer != 0 && m_keyboard != 0; }
    OtherClient& client() { return m_client; }

private:
    // Returns 0 if the query fails or no device has exactly this name.
    xcb_input_device_id_t deviceNamed(const QByteArray& wanted) {
        auto* reply = xcb_input_xi_query_device_reply(
            m_client.xcb(), xcb_input_xi_query_device(m_client.xcb(), XCB_INPUT_DEVICE_ALL), nullptr);
        xcb_input_device_id_t found = 0;
        for (auto it = xcb_input_xi_query_device_infos_iterator(reply); reply != nullptr && it.rem > 0;
             xcb_input_xi_device_info_next(&it)) {
            // Names in the reply are not NUL-terminated, so the length has to be passed along.
            if (QByteArray(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data)) ==
                wanted) {
                found = it.data->deviceid;
            }
        }
        free(reply);
        return found;
    }

    // A connection of its own, because the client pointer is set for each client separately.
    OtherClient m_client;
    xcb_input_device_id_t m_pointer = 0;
    xcb_input_device_id_t m_keyboard = 0;
};

} // namespace

TEST(KeyPostingLiveTest, AModifierPressedAgainIsLetGoWhenThePersonLetsGoOfIt) {
    auto connection = std::make_shared<X11Connection>();
    XTestKeyEventPoster poster(connection);
    OtherClient keyboard;
    SecondKeyboard person;
    ASSERT_TRUE(person.ready());
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(macOption);

    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    ASSERT_TRUE(poster.post(0, 0x20000)); // Shift-A
    pump(100); // proves that Alt stays held
    // Our own releases while posting are not the person's: Alt is held again, and stays so.
    EXPECT_TRUE(keyboard.keyIsDown(alt));
    // Posting Shift-A lifted Alt for a moment and pressed it again. The poster keeps that key in a
    // list so that it can lift it once the person does.
    EXPECT_EQ(poster.pressedAgain(), std::vector<xcb_keycode_t>{alt});

    // The person lets go on their keyboard: the Alt that posting pressed again goes up too.
    person.client().tap({alt});
    // The tap ends with a release from a device other than the poster's, which tells it from the
    // poster's own releases. The poster then lifts Alt and empties its list.
    EXPECT_TRUE(waitUntil([&] { return !keyboard.keyIsDown(alt); }));
    EXPECT_TRUE(poster.pressedAgain().empty());
}


// A keystroke of the keypad reaches the window in front as that keypad key, whether the person has
// Num Lock on or off, and Num Lock is left as it was.
TEST(KeyPostingLiveTest, KeypadKeysArriveAsTheKeypadsOwnKeysWhateverNumLockSays) {
    KeysymWindow window;
    ASSERT_TRUE(showFocused(window));
    auto connection = std::make_shared<X11Connection>();
    XTestKeyEventPoster poster(connection);
    const std::uint16_t numLockMask = connection->numLockMask();
    ASSERT_NE(numLockMask, 0) << "the keyboard has a Num Lock key";
    // The position of the mask's bit is the modifier's index: Mod2 is 0x10, so index 4. The mask
    // must not be 0, as the index would then be 16, beyond the eight modifiers.
    const xcb_keycode_t numLockKey = connection->modifierKeycodes()[std::countr_zero(numLockMask)].front();
    OtherClient keyboard;

    struct Case {
        std::uint16_t macKeyCode;
        std::uint64_t flags;
        // With Num Lock off the key of KP_1 normally gives KP_End, so the digit rows show that the
        // poster makes up for the lock state.
        quint32 keysym;
        Qt::KeyboardModifiers modifiers;
    };
    constexpr Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const Case cases[] = {
        {macKeypad1, 0, 0xffb1 /* KP_1 */, keypad},
        {macKeypadPlus, 0, 0xffab /* KP_Add */, keypad},
        {macKeypadEnter, 0, 0xff8d /* KP_Enter */, keypad},
        {macKeypadMultiply, EventFlags::maskShift, 0xffaa /* KP_Multiply */, keypad | Qt::ShiftModifier},
        {macKeypadDecimal, EventFlags::maskCommand, 0xffae /* KP_Decimal */, keypad | Qt::ControlModifier},
        {macKeypad0, EventFlags::maskAlternate, 0xffb0 /* KP_0 */, keypad | Qt::AltModifier},
        {macKeypad9, 0, 0xffb9 /* KP_9 */, keypad},
        {macKeypadEquals, 0, 0xffbd /* KP_Equal, which the toolkit does not count as the keypad's */, {}},
    };
    for (const bool numLock : {false, true}) {
        // Num Lock is a toggle, so it is tapped only when its state differs from the one this pass
        // needs.
        if (numLockOn(keyboard.xcb(), keyboard.root(), numLockMask) != numLock) {
            keyboard.tap({numLockKey});
        }
        ASSERT_TRUE(waitUntil([&] { return numLockOn(keyboard.xcb(), keyboard.root(), numLockMask) == numLock; }));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "Num Lock " << (numLock ? "on" : "off") << ", key code " << c.macKeyCode);
            window.keys.clear();
            ASSERT_TRUE(poster.post(c.macKeyCode, c.flags));
            // The release is the last event of the key, so by then a second, unwanted press would
            // be in the log as well.
            ASSERT_TRUE(waitUntil([&] { return window.released(c.keysym); }));
            const std::vector<KeysymWindow::Key> presses = window.keypadPresses();
            ASSERT_EQ(presses.size(), 1u);
            EXPECT_EQ(presses.front().keysym, c.keysym) << std::hex << presses.front().keysym;
            EXPECT_EQ(presses.front().modifiers, c.modifiers);
            // Waited for, since the lock state may be put back only after the key's release has
            // arrived.
            EXPECT_TRUE(waitUntil([&] { return numLockOn(keyboard.xcb(), keyboard.root(), numLockMask) == numLock; }))
                << "Num Lock is as the person left it";
            EXPECT_FALSE(keyboard.keyIsDown(numLockKey));
        }
    }
    // The lock belongs to the server and would carry over into later tests, so it is switched off
    // here.
    if (numLockOn(keyboard.xcb(), keyboard.root(), numLockMask)) {
        keyboard.tap({numLockKey});
    }
}
