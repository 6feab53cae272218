#include "Live/LiveSupport.hpp"

#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/PopupCloseGuard.hpp"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace popup_close_guard {

using namespace test::macKeys;

bool inFront() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

// Gives the X keyboard focus to `window` as another client would, whatever holds the keyboard.
void focusWindow(OtherClient& client, xcb_window_t window) {
    xcb_set_input_focus(client.xcb(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    client.sync();
}

// The toolkit closes every popup once it takes the program to be in the background: the X focus
// gone from its windows for 400 ms. On a busy machine that happens as a popover takes the keyboard,
// the popup's own focus still unread. Here the focus really goes to another application for a moment:
// the popover stays up through the toolkit's closing and keeps the keys once the program is back; when
// the program then stays in the background, the popover closes once the grace is over.
TEST(PopupCloseGuardLiveTest, APopoverOutlastsAMomentInTheBackgroundAndClosesWhenTheProgramStaysThere) {
    QWidget window;
    window.resize(320, 200);
    auto* anchor = new QPushButton(u"開く"_s, &window);
    anchor->move(20, 20);
    window.show();
    window.activateWindow();
    anchor->setFocus();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow() && anchor->hasFocus() && inFront(); }));

    auto* content = new QWidget;
    content->setAccessibleName(u"検索"_s);
    auto* field = new QLineEdit(content);
    (new QVBoxLayout(content))->addWidget(field);
    QPointer<PopoverFrame> popover = new PopoverFrame(content, 220, 6, anchor);
    int closings = 0;
    QObject::connect(popover, &PopoverFrame::closed, [&closings] { ++closings; });
    popover->open();
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible() && field->hasFocus(); }));
    takeInInput(); // the popup's grab and focus are through

    OtherClient other;
    ProbeWindow elsewhere(other, "tessarune-elsewhere", "TessaruneElsewhere");
    focusWindow(other, elsewhere.id());
    ASSERT_TRUE(waitUntil([] { return !inFront(); })) << "the toolkit took the program to the background";
    ASSERT_TRUE(popover) << "deleted by the toolkit's closing";
    EXPECT_TRUE(popover->isVisible()) << "closed by the toolkit";
    EXPECT_EQ(closings, 0);

    // The grace's check, started by the refusal: once it has run with the program back in front, the
    // popover is still up and the keys are still its own.
    auto* guard = popover->findChild<PopupCloseGuard*>();
    ASSERT_NE(guard, nullptr);
    auto* graceCheck = guard->findChild<QTimer*>();
    ASSERT_NE(graceCheck, nullptr);
    EXPECT_TRUE(graceCheck->isActive()) << "no refusal was noted";
    focusWindow(other, window.winId());
    ASSERT_TRUE(waitUntil(inFront));
    ASSERT_TRUE(waitUntil([&] { return !graceCheck->isActive(); }));
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(closings, 0);
    other.tap({key(macA)});
    EXPECT_TRUE(waitUntil([&] { return field->text() == u"a"_s; })) << "the key went elsewhere: " << field->text().toStdString();

    // Now the program stays in the background: the popover closes, told to its owner once.
    focusWindow(other, elsewhere.id());
    ASSERT_TRUE(waitUntil([] { return !inFront(); }));
    EXPECT_TRUE(waitUntil([&] { return !popover || !popover->isVisible(); }));
    EXPECT_EQ(closings, 1);
}

} // namespace popup_close_guard
