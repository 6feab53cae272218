#include "LiveSupport.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/QtClipboardAccess.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"

#include <QLineEdit>
#include <QMimeData>
#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

TEST(KeyPostingLiveTest, CommandShiftAArrivesAsExactlyCtrlShiftAWhileAltIsHeld) {
    KeyRecorder window;
    ASSERT_TRUE(showFocused(window));
    auto connection = std::make_shared<X11Connection>();
    ASSERT_TRUE(connection->isAvailable());
    XTestKeyEventPoster poster(connection);

    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(58);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    ASSERT_TRUE(waitUntil([&] { return window.count(Qt::Key_Alt, true) == 1; }));
    window.keys.clear();

    ASSERT_TRUE(poster.post(0, 0x120000));
    ASSERT_TRUE(waitUntil([&] { return window.count(Qt::Key_A, false) == 1; }));
    pump(50);

    ASSERT_EQ(window.count(Qt::Key_A, true), 1);
    const auto pressA = std::find_if(window.keys.begin(), window.keys.end(),
                                     [](const KeyRecorder::Key& k) { return k.key == Qt::Key_A && k.press; });
    EXPECT_EQ(pressA->modifiers, Qt::ControlModifier | Qt::ShiftModifier);
    // The held Alt is down again afterwards, as the person still holds it.
    EXPECT_TRUE(keyboard.keyIsDown(alt));
    EXPECT_EQ(window.keys.back().key, Qt::Key_Alt);
    EXPECT_TRUE(window.keys.back().press);

    keyboard.fakeKey(XCB_KEY_RELEASE, alt);
    EXPECT_FALSE(keyboard.keyIsDown(alt));
    // Nothing is left pressed by the poster.
    for (std::uint16_t modifierKey : {55, 56, 58, 59}) {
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

    const QString text = QStringLiteral("Grüße — 日本語 \"quoted\"");
    clipboard.setText(text);
    EXPECT_EQ(clipboard.text(), text);
    ASSERT_TRUE(poster.post(9, 0x100000));
    EXPECT_TRUE(waitUntil([&] { return field.text() == text; })) << field.text().toStdString();
}

TEST(KeyPostingLiveTest, ClipboardTellsNoTextFromEmptyText) {
    QtClipboardAccess clipboard;
    clipboard.setText(QString());
    EXPECT_EQ(clipboard.text(), QString());

    auto* image = new QMimeData();
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_EQ(clipboard.text(), std::nullopt);

    // Writing text replaces the other kinds of data too.
    clipboard.setText(QStringLiteral("x"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")));
}
