/*
 * Drives FloatingLurelPanelController on a live X display and checks what a user and the other
 * programs would notice: pixels, clicks, keys and who holds the keyboard. The fixture builds three
 * linked menus and a controller over the platform services, while a second X client moves the
 * pointer, clicks, types and tries to take the keyboard. Server and controller work
 * asynchronously, so a test opens a menu, waits for the exposed window or the running capture,
 * acts, and then waits for the result. Where something must not happen, it pumps events for a
 * fixed time before looking.
 */
#include "LiveSupport.hpp"

#include "RingPanelLiveSupport.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"

#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/LiveAppClock.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <xcb/shape.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace tessarune::live;

namespace {

// A plain grey window over the whole screen that records the clicks it gets: the desktop below.
class Backdrop {
public:
    // Built on the test's second X client rather than on Qt, so to the panel it is a window of
    // another program.
    explicit Backdrop(OtherClient& client) : m_client(client) {
        xcb_connection_t* c = client.xcb();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_window = xcb_generate_id(c);
        // The values must follow the order of the mask bits below, not the order they are written
        // in: back pixel, override-redirect, event mask. The colour is the one the tests compare
        // as QColor(0x78, 0x80, 0x8c), and override-redirect keeps a window manager from moving or
        // framing the window.
        const std::uint32_t values[] = {0x78808c, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, m_window);
        // xcb only queues requests, so without this the panel could open before the window exists
        // and end up beneath it.
        client.sync();
    }
    ~Backdrop() {
        xcb_destroy_window(m_client.xcb(), m_window);
        m_client.sync();
    }
    // Returns the running total since construction, not the clicks since the last call. It empties
    // the event queue of the whole connection and drops what is not a button press, so nothing
    // else can wait for events on the same client meanwhile.
    int clicks() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_client.xcb())) {
            // The top bit marks events that a client sent with SendEvent; masking it off leaves
            // the plain event type.
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                ++m_clicks;
            }
            // xcb allocates each event with malloc and leaves it to the caller to free.
            free(event);
        }
        return m_clicks;
    }

private:
    OtherClient& m_client;
    xcb_window_t m_window;
    int m_clicks = 0;
};

// The order is the item's slot, counted from 0, and may leave gaps. The default action is a
// placeholder for tests that only look at which item was picked.
MenuItem ringItem(int order, const QString& title, LurelIcon icon, Action action = Action::text(QStringLiteral("x")),
                  std::optional<RingAppearance::LabelDisplay> labels = std::nullopt) {
    return MenuItem(QUuid::createUuid(), title, std::move(icon), std::move(action), order, std::nullopt, labels);
}

class RingPanelLiveTest : public ::testing::Test {
protected:
    RingPanelPlatform platform;
    FakeDesktopAppIndex apps;
    OtherClient other;
    // Declared after platform and apps because it works on them and so has to go first. It is a
    // pointer so that a test can replace it with one built on other services, or destroy it
    // half-way.
    std::unique_ptr<FloatingLurelPanelController> controller;
    std::vector<QString> activated;
    QString base;

    // The ids tie the menus together: items of root and list name their target by id, and
    // request() turns that id back into a menu.
    Menu sub{QUuid::createUuid(), QUuid(), QStringLiteral("ウィンドウ")};
    Menu list{QUuid::createUuid(), QUuid(), QStringLiteral("Shortcuts"), MenuType::list};
    Menu root{QUuid::createUuid(), QUuid(), QStringLiteral("Global")};

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // display.
        ASSERT_TRUE(platform.connection->isAvailable());
        base = test::TemporaryXdgFolders::root();
        test::writeFile(base + QStringLiteral("/photo.png"), test::gradientPng());
        test::writeFile(base + QStringLiteral("/app.png"), test::gradientPng());
        DesktopEntry entry;
        // The same id as in the appIcon row below, which is how that item finds app.png.
        entry.id = QStringLiteral("org.example.Editor");
        entry.name = QStringLiteral("Editor");
        entry.icon = base + QStringLiteral("/app.png");
        apps.scriptedEntries.push_back(entry);

        FloatingLurelPanelServices services = platform.services();
        const QString folder = base;
        // Finds a file for image icons alone: "photo.png" becomes the path under the temporary
        // folder. The folder is captured by value, so the function does not depend on a local of
        // SetUp.
        services.iconFiles = [folder](const LurelIcon& icon) -> std::optional<QString> {
            if (icon.kind() == LurelIcon::Kind::image) {
                return folder + QLatin1Char('/') + icon.text();
            }
            return std::nullopt;
        };
        services.apps = &apps;
        controller = std::make_unique<FloatingLurelPanelController>(services);
        // Bound to this controller object. A test that puts another one in its place gets no
        // entries in activated unless it connects again.
        QObject::connect(controller.get(), &FloatingLurelPanelController::activated,
                         [this](const MenuItem& item) { activated.push_back(item.title); });
        controller->prewarm();

        using LD = RingAppearance::LabelDisplay;
        // The row index becomes the item's order. The rows mix symbol, app, image and emoji icons
        // with different label settings and with Japanese and Latin titles, so one screenshot
        // covers these combinations.
        const std::vector<std::tuple<QString, LurelIcon, std::optional<LD>>> rows{
            {QStringLiteral("コピー"), LurelIcon::sfSymbol(QStringLiteral("doc.on.doc")), std::nullopt},
            {QStringLiteral("ペースト"), LurelIcon::sfSymbol(QStringLiteral("doc.on.clipboard")), LD::iconAndText},
            {QStringLiteral("Editor"), LurelIcon::appIcon(QStringLiteral("org.example.Editor")), std::nullopt},
            {QStringLiteral("写真"), LurelIcon::image(QStringLiteral("photo.png")), std::nullopt},
            {QStringLiteral("ロケット"), LurelIcon::emoji(QStringLiteral("🚀")), std::nullopt},
            {QStringLiteral("検索"), LurelIcon::sfSymbol(QStringLiteral("magnifyingglass")), LD::textOnly},
            {QStringLiteral("ウィンドウ"), LurelIcon::sfSymbol(QStringLiteral("macwindow")), std::nullopt},
            {QStringLiteral("音量"), LurelIcon::sfSymbol(QStringLiteral("speaker.wave.2.fill")), std::nullopt},
            {QStringLiteral("Wi-Fi"), LurelIcon::sfSymbol(QStringLiteral("wifi")), LD::iconAndText},
            {QStringLiteral("メモ"), LurelIcon::emoji(QStringLiteral("📝")), std::nullopt},
            {QStringLiteral("Shortcuts"), LurelIcon::sfSymbol(QStringLiteral("list.bullet")), std::nullopt},
            {QStringLiteral("設定"), LurelIcon::sfSymbol(QStringLiteral("gearshape")), std::nullopt},
        };
        for (int order = 0; order < 12; ++order) {
            const auto& [title, icon, labels] = rows[std::size_t(order)];
            // Tests reach these two by position: root.items.at(6) opens the ring submenu and
            // root.items.at(10) the list. Moving a row means changing the numbers here and in the
            // tests.
            Action action = order == 6    ? Action::openMenu(sub.id())
                            : order == 10 ? Action::openMenu(list.id())
                                          : Action::text(QStringLiteral("x"));
            root.items.push_back(ringItem(order, title, icon, std::move(action), labels));
        }
        // Orders 0, 3, 6 and 9 leave gaps on purpose: the submenu screenshot shows a ring that is
        // not filled.
        sub.items = {ringItem(0, QStringLiteral("左半分"), LurelIcon::sfSymbol(QStringLiteral("rectangle.lefthalf.inset.filled"))),
                     ringItem(3, QStringLiteral("右半分"), LurelIcon::sfSymbol(QStringLiteral("rectangle.righthalf.inset.filled"))),
                     ringItem(6, QStringLiteral("最大化"), LurelIcon::sfSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right"))),
                     ringItem(9, QStringLiteral("中央"), LurelIcon::sfSymbol(QStringLiteral("rectangle.center.inset.filled")))};
        list.items = {ringItem(0, QStringLiteral("朝のまとめ"), LurelIcon::sfSymbol(QStringLiteral("wand.and.stars"))),
                      ringItem(1, QStringLiteral("Resize images"), LurelIcon::sfSymbol(QStringLiteral("wand.and.stars"))),
                      ringItem(2, QStringLiteral("Open ring"), LurelIcon::sfSymbol(QStringLiteral("circle.dashed")),
                               Action::openMenu(sub.id()))};
    }

    void TearDown() override {
        // Goes while platform and apps are still there; the sync after it then settles the second
        // client's requests before the next test.
        controller.reset();
        other.sync();
    }

    // Moves the pointer to an absolute position on the root window and waits until Qt reports it
    // too, as the ring opens where the pointer is. X counts device pixels and QCursor logical
    // ones, so the two agree only at a scale of 1. A failed ASSERT here leaves this helper, not
    // the test that called it.
    void warpPointer(QPoint to) {
        xcb_warp_pointer(other.xcb(), XCB_WINDOW_NONE, other.root(), 0, 0, 0, 0, std::int16_t(to.x()),
                         std::int16_t(to.y()));
        other.sync();
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == to; }));
    }

    // Copies root at the time of the call, so later changes to root do not reach a request already
    // made. Submenus are copied when they are resolved, and an unknown id gives nullptr.
    ShowMenuRequest request(OperationMode mode = OperationMode::click) {
        ShowMenuRequest value{std::make_shared<const Menu>(root), nullptr, mode, 200, RingAppearance(), QStringLiteral("Global"),
                              std::nullopt, std::nullopt, false, std::nullopt};
        value.resolveSubmenu = [this](const QUuid& id) -> SharedMenu {
            if (id == sub.id()) {
                return std::make_shared<const Menu>(sub);
            }
            if (id == list.id()) {
                return std::make_shared<const Menu>(list);
            }
            return nullptr;
        };
        return value;
    }

    // Whether another client could take the keyboard now (so we do not hold it).
    bool keyboardIsFree() {
        // Finds out by trying: the server grants the grab unless another client holds one. On
        // success this client holds the keyboard for a moment, so a key typed in between would go
        // astray.
        auto* reply = xcb_grab_keyboard_reply(other.xcb(),
                                              xcb_grab_keyboard(other.xcb(), 0, other.root(), XCB_CURRENT_TIME,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                              nullptr);
        const bool free_ = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        // Needed after a success, or the probe itself would keep the keyboard. After a refusal the
        // server ignores it, since this client holds nothing.
        xcb_ungrab_keyboard(other.xcb(), XCB_CURRENT_TIME);
        other.sync();
        return free_;
    }

    void typeKey(std::uint16_t macKeyCode) {
        // Dereferenced unchecked, so the key has to be one that the map knows.
        const xcb_keycode_t keycode = *KeyCodeMap::xKeycode(macKeyCode);
        other.tap({keycode});
    }

    // XTEST input passes through the server like that of a real mouse: it goes to the window whose
    // input shape lies under the pointer, which is what lets a click fall through the panel.
    // Button 1 is the left one.
    void click(QPoint at, std::uint8_t button = 1) {
        warpPointer(at);
        xcb_test_fake_input(other.xcb(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(other.xcb(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        other.sync();
    }

    // The ring has opened and stands still (a list has no reveal).
    bool revealEnded() {
        const LurelRingView& ring = controller->panel().ringView();
        // Both conditions count: an expanded state with the view still animating would give a
        // screenshot of a ring in motion.
        return !ring.isVisible() || (controller->revealState()->isExpanded() && !ring.isAnimating());
    }
    // The server cuts the panel's input to what is drawn.
    bool inputShapeCut() {
        const auto window = static_cast<xcb_window_t>(controller->panel().winId());
        auto* reply = xcb_shape_get_rectangles_reply(
            other.xcb(), xcb_shape_get_rectangles(other.xcb(), window, XCB_SHAPE_SK_INPUT), nullptr);
        // The server answers in device pixels, so the logical size is scaled before the
        // comparison.
        const QSize size = controller->panel().size() * controller->panel().devicePixelRatio();
        bool cut = false;
        if (reply != nullptr) {
            const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply);
            // A window with no input shape reports one rectangle of its full size. At scale 1, a
            // single 624 by 624 rectangle therefore means not cut, while several rectangles, none,
            // or a smaller one mean cut. The length is tested first, so rectangles[0] is read only
            // when it exists.
            cut = reply->rectangles_len != 1 || rectangles[0].width != size.width() || rectangles[0].height != size.height();
        }
        std::free(reply);
        return cut;
    }
    QImage grabPanel() {
        const QRect frame = controller->panel().geometry();
        // Window id 0 grabs from the screen instead of the panel's own surface, so the transparent
        // parts show what lies below.
        return QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    }
    // The screen where the panel is, as the user sees it, once the reveal has settled.
    QImage screenshot() {
        // EXPECT, because ASSERT needs a function that returns void. After a time-out the test
        // goes on with the picture as it is, which can help to explain the failure.
        EXPECT_TRUE(waitUntil([&] { return revealEnded(); }));
        // The controller's state can settle before the last frame is on the screen, so the pixels
        // themselves have to stop changing as well.
        EXPECT_TRUE(waitUntilStill([&] { return grabPanel(); }));
        return grabPanel();
    }
    void save(const QImage& image, const char* name) {
        const QString path = test::artifactsDir() + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
};

TEST_F(RingPanelLiveTest, OpensAtThePointerAndWritesScreenshots) {
    Backdrop desktop(other);
    warpPointer({700, 500});
    controller->showMenu(request());
    ASSERT_TRUE(waitUntil([&] { return controller->panel().isVisible() && controller->panel().windowHandle() &&
                                       controller->panel().windowHandle()->isExposed(); }));
    // The box is 624 pixels wide, so its centre is 312 in: a pointer at (700, 500) puts the top
    // left corner at (388, 188).
    EXPECT_EQ(controller->panel().geometry(), QRect(700 - 312, 500 - 312, 624, 624));
    EXPECT_FALSE(keyboardIsFree());

    const QImage ring = screenshot();
    save(ring, "ring-panel-12-items.png");
    // Something other than the desktop is drawn at the centre, and the corners show the desktop.
    EXPECT_NE(ring.pixelColor(312, 312), QColor(0x78, 0x80, 0x8c));
    EXPECT_EQ(ring.pixelColor(3, 3), QColor(0x78, 0x80, 0x8c));

    // Calls the view's handler directly, as if item 6 had been picked. Its action opens the
    // submenu, so the navigation stack goes from depth 1 to 2.
    controller->panel().ringView().onActivate(root.items.at(6));
    save(screenshot(), "ring-panel-submenu.png");
    EXPECT_EQ(controller->navigationStack()->depth(), 2);

    typeKey(macEscape); // Escape: back to the root, one level only
    ASSERT_TRUE(waitUntil([&] { return controller->navigationStack()->depth() == 1; }));
    pump(100); // proves that it goes back no further
    EXPECT_EQ(controller->navigationStack()->depth(), 1);
    EXPECT_TRUE(controller->isVisible());

    controller->panel().ringView().onActivate(root.items.at(10));
    // The same panel now shows a list in place of the ring, which is why revealEnded() accepts a
    // hidden ring view.
    ASSERT_EQ(controller->panel().content(), FloatingLurelPanel::Content::list);
    save(screenshot(), "ring-panel-list.png");
    controller->hideImmediately();
    EXPECT_TRUE(waitUntil([&] { return keyboardIsFree(); }));

    // Near the screen's corner what the ring draws stays 8 pixels inside the work area.
    warpPointer({5, 5});
    controller->show(root.items, QStringLiteral("Global"), 200, RingAppearance());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // reachRect() is in panel coordinates; adding the panel's position makes it comparable with
    // the work area. Centred on (5, 5), the box would begin at -307, so the panel has to move for
    // the checks below to hold.
    const QRectF reach = controller->panel().reachRect().translated(controller->panel().pos());
    EXPECT_NEAR(reach.left(), area.left() + 8, 1);
    EXPECT_NEAR(reach.top(), area.top() + 8, 1);
    controller->hideImmediately();
}

// On each monitor of two, the ring opens centred on the pointer, and at every corner and edge it
// moves only as far as keeps its plate and tooltips 8 pixels inside that monitor. Runs on two
// monitors: scripts/with-xvfb.sh with TESSARUNE_XVFB_MONITORS=2.
TEST_F(RingPanelLiveTest, TwoMonitorsTheRingOpensAtThePointerAndKeepsWhatItDrawsOnThatMonitor) {
    const QList<QScreen*> monitors = QGuiApplication::screens();
    if (monitors.size() < 2) {
        GTEST_SKIP() << "the display has one monitor";
    }
    Backdrop desktop(other);
    const QColor backdrop(0x78, 0x80, 0x8c);
    for (int m = 0; m < monitors.size(); ++m) {
        const QRect area = monitors[m]->availableGeometry();
        const QPoint c = area.center();
        // Nine points: the centre, then the corners and the middles of the edges, clockwise from
        // the top left.
        const QPoint points[] = {c,
                                 area.topLeft(), {c.x(), area.top()}, area.topRight(), {area.right(), c.y()},
                                 area.bottomRight(), {c.x(), area.bottom()}, area.bottomLeft(), {area.left(), c.y()}};
        for (const QPoint& pointer : points) {
            const std::string where = "monitor " + std::to_string(m) + " at " + std::to_string(pointer.x()) + "," +
                                      std::to_string(pointer.y());
            warpPointer(pointer);
            controller->showMenu(request());
            ASSERT_TRUE(waitUntil([&] { return controller->panel().windowHandle() &&
                                               controller->panel().windowHandle()->isExposed(); })) << where;
            const QRect frame = controller->panel().geometry();
            const QRectF reach = controller->panel().reachRect().translated(frame.topLeft());
            const QRectF inside = QRectF(area).adjusted(7, 7, -6, -6); // 8 in, a pixel of rounding
            EXPECT_TRUE(inside.contains(reach)) << where;
            // Each axis is centred on the pointer unless the drawn part meets the margin on that side.
            const QPoint centre = frame.topLeft() + QPoint(312, 312);
            // Uses left() + width() because QRect::right() is one less: for an area from 0 and
            // 1920 wide, right() is 1919, while the margin is measured from 1920 and lies at 1912.
            const bool xAtEdge = std::abs(reach.left() - (area.left() + 8)) <= 1 ||
                                 std::abs(reach.right() - (area.left() + area.width() - 8)) <= 1;
            const bool yAtEdge = std::abs(reach.top() - (area.top() + 8)) <= 1 ||
                                 std::abs(reach.bottom() - (area.top() + area.height() - 8)) <= 1;
            EXPECT_TRUE(centre.x() == pointer.x() || xAtEdge) << where;
            EXPECT_TRUE(centre.y() == pointer.y() || yAtEdge) << where;
            // In the middle no edge can excuse a shift, so here the centre has to match on both
            // axes.
            if (pointer == c) {
                EXPECT_EQ(centre, pointer) << where;
            }
            // The plate is drawn on this monitor, under the ring's centre.
            const QImage shot = screenshot();
            EXPECT_NE(shot.pixelColor(312, 312), backdrop) << where;
            if (m == 1 && pointer == area.bottomRight()) {
                save(monitors[m]->grabWindow(0).toImage(), "ring-panel-two-monitors-corner.png");
            }
            controller->hideImmediately();
        }
    }
}

TEST_F(RingPanelLiveTest, AClickOutsideClosesItAndReachesTheWindowBelow) {
    Backdrop desktop(other);
    warpPointer({900, 500});
    controller->showMenu(request());
    ASSERT_TRUE(waitUntil([&] { return controller->panel().windowHandle() && controller->panel().windowHandle()->isExposed(); }));
    // Until the server has the shape, the whole box takes input and a click in its corner would
    // stay with the panel.
    ASSERT_TRUE(waitUntil([&] { return inputShapeCut(); }));
    desktop.clicks();

    // Inside the 624 box, outside what is drawn: the click goes to the window below.
    const QPoint corner = controller->panel().pos() + QPoint(6, 6);
    click(corner);
    ASSERT_TRUE(waitUntil([&] { return !controller->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return desktop.clicks() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
    EXPECT_TRUE(keyboardIsFree());

    // A click on the ring's core is the ring's own: it stays open and the desktop gets nothing.
    warpPointer({900, 500});
    controller->showMenu(request());
    ASSERT_TRUE(waitUntil([&] { return controller->panel().windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitUntil([&] { return revealEnded(); }));
    int modeSwitches = 0;
    QObject::connect(controller.get(), &FloatingLurelPanelController::modeSwitchRequested, [&] { ++modeSwitches; });
    click({900, 500});
    pump(150); // proves that it stays open and nothing passes through
    EXPECT_TRUE(controller->isVisible());
    // Still 1 because the counter keeps the click of the first half; a click passing through the
    // core would make it 2.
    EXPECT_EQ(desktop.clicks(), 1);
    EXPECT_EQ(modeSwitches, 1) << "the tap on the core asks for the mode switch";
    controller->hideImmediately();
}

TEST_F(RingPanelLiveTest, ASelectionKeyPicksAnItemAndNoApplicationSeesIt) {
    KeyRecorder recorder;
    // The recorder has the focus, so it is the window that would get the key if the ring did not
    // capture it.
    ASSERT_TRUE(showFocused(recorder));
    warpPointer({900, 500});
    controller->showMenu(request());
    // A key typed before the capture runs would go to the recorder and fail the test for the wrong
    // reason.
    ASSERT_TRUE(waitUntil([&] { return controller->isKeyCaptureRunning(); }));
    typeKey(macTwo); // "2": the item in slot 1
    ASSERT_TRUE(waitUntil([&] { return !activated.empty(); }));
    EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("ペースト")});
    EXPECT_FALSE(controller->isVisible());
    pump(100); // proves that the key never reaches the application
    EXPECT_EQ(recorder.count(Qt::Key_2, true), 0);
    EXPECT_TRUE(keyboardIsFree());

    // Once closed, keys reach the application again.
    typeKey(macTwo);
    // Also the counter-check for the zero above: it shows that the recorder does receive this key
    // when no ring is open.
    EXPECT_TRUE(waitUntil([&] { return recorder.count(Qt::Key_2, true) == 1; }));
}

TEST_F(RingPanelLiveTest, ARingLeftOpenGivesTheKeyboardBackAfterItsTimeOut) {
    LiveAppClock clock;
    FloatingLurelPanelServices services = platform.services();
    services.clock = &clock;
    // Short enough for a quick test, yet the checks that the ring holds the keyboard have to be
    // done before it runs out.
    services.idleTimeoutSeconds = 0.3;
    // The new controller is built before the old one is destroyed, so for a moment both exist on
    // the same platform.
    controller = std::make_unique<FloatingLurelPanelController>(services);
    warpPointer({900, 500});
    controller->showMenu(request());
    ASSERT_TRUE(waitUntil([&] { return controller->isKeyCaptureRunning(); }));
    EXPECT_FALSE(keyboardIsFree());
    EXPECT_FALSE(controller->isEscapePollRunning()) << "Escape comes through the capture";

    // Left alone: another client (a screen locker) can take the keyboard, and nothing stays running.
    EXPECT_TRUE(waitUntil([&] { return keyboardIsFree(); }));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
    EXPECT_FALSE(controller->isKeyCaptureRunning());
    EXPECT_FALSE(controller->isEscapePollRunning());
    EXPECT_FALSE(controller->isIdleWatchRunning());
    EXPECT_FALSE(controller->isClosePending());
}

TEST_F(RingPanelLiveTest, TheKeyboardIsGivenBackOnEveryClosePath) {
    const std::vector<std::pair<const char*, std::function<void()>>> paths{
        {"hide", [&] { controller->hide(); }},
        {"hideImmediately", [&] { controller->hideImmediately(); }},
        {"escape", [&] { typeKey(macEscape); }},
        {"item click", [&] { controller->panel().ringView().onActivate(root.items.at(0)); }},
        {"controller destroyed", [&] { controller.reset(); }},
    };
    for (const auto& [name, close] : paths) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(controller);
        controller->showMenu(request());
        ASSERT_TRUE(waitUntil([&] { return controller->isKeyCaptureRunning(); }));
        // Without this, a ring that never took the keyboard would pass the check after close().
        EXPECT_FALSE(keyboardIsFree());
        close();
        EXPECT_TRUE(waitUntil([&] { return keyboardIsFree(); }));
    }

    // An open that fails half-way, after the keyboard was asked for, leaves it free.
    {
        FloatingLurelPanelServices services = platform.services();
        // Throws from inside showMenu, so the controller has to undo the keyboard request while
        // the exception passes through.
        services.captureFrontmost = []() -> std::optional<CapturedTarget> { throw std::runtime_error("no window"); };
        FloatingLurelPanelController failing(services);
        EXPECT_THROW(failing.showMenu(request()), std::runtime_error);
        // The give-back is sent before the throw, but the server may serve our grab before reading it.
        EXPECT_TRUE(waitUntil([&] { return keyboardIsFree(); }));
    }

    // Another client holding the keyboard: refused, logged, and the ring still opens for the mouse.
    FloatingLurelPanelController second(platform.services());
    // Unlike keyboardIsFree(), this keeps the grab, so showMenu() below meets a keyboard that is
    // already taken.
    auto* reply = xcb_grab_keyboard_reply(other.xcb(),
                                          xcb_grab_keyboard(other.xcb(), 0, other.root(), XCB_CURRENT_TIME,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                          nullptr);
    ASSERT_TRUE(reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS);
    std::free(reply);
    LogCapture log;
    second.showMenu(request());
    EXPECT_TRUE(second.isVisible());
    EXPECT_FALSE(second.isKeyCaptureRunning());
    // Compares the whole message, so rewording it in the program means changing it here too. The
    // count of 1 also rules out a repeated log line.
    EXPECT_EQ(log.count(QStringLiteral("[LurelRing] key capture tap install FAILED — number-key selection disabled (mouse/Esc still work)")), 1);
    xcb_ungrab_keyboard(other.xcb(), XCB_CURRENT_TIME);
    other.sync();
    second.hideImmediately();
}

} // namespace
