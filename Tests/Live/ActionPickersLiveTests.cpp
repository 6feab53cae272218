/*
 * Puts the action pickers and choosers in one real window and works them with X server input,
 * checking the signals they send. PickerWindow builds the widgets and feeds the choosers from
 * fixed lists, except for the devices, whose answer the test holds back to see the loading state.
 * The fixture turns widget positions into real clicks and waits for the widgets to take them in.
 * The single test goes through the controls in turn, so each popover has to be closed before the
 * next control is clicked.
 */
#include "LiveSupport.hpp"

#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/ActionLibraryButton.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceOpPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/RecipeChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/SystemOpPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/WindowOpPicker.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QPromise>
#include <QScreen>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace {

// Turns a future into the task that the device chooser's loader returns. It stays suspended until
// the promise behind the future is finished, and the future is taken by value so that it lives in
// the coroutine for that long.
QCoro::Task<std::vector<SelectableDevice>> awaitDevices(QFuture<std::vector<SelectableDevice>> future) {
    std::vector<SelectableDevice> devices = co_await future;
    co_return devices;
}

// Finishes without suspending, so a chooser fed by it has its answer at once. The list is a
// by-value parameter, kept in the coroutine itself.
QCoro::Task<QStringList> fixedNames(QStringList names) {
    co_return names;
}

// Every picker and chooser of an action in one window, as the inspector stacks them.
struct PickerWindow {
    // Declared first, so it is destroyed after the other members. The pickers are created without
    // a parent; the layouts hand them to this window, which then deletes them.
    QWidget window;
    ActionKindPicker* kind = new ActionKindPicker(Action::Kind::keystroke);
    WindowOpPicker* windowOps = new WindowOpPicker(WindowOp::leftHalf);
    SystemOpPicker* systemOps = new SystemOpPicker(SystemOp::sleep);
    DeviceOpPicker* deviceOps = new DeviceOpPicker(DeviceOp::connect);
    DeviceChooserDropdown* devices;
    RecipeChooserDropdown* recipes;
    NameChooserDropdown* wifi;
    NameChooserDropdown* folders;
    ActionLibraryButton* library = new ActionLibraryButton;
    // Null until the device chooser first asks for its list, and replaced by a new promise each
    // time it asks again.
    std::shared_ptr<QPromise<std::vector<SelectableDevice>>> pendingDevices;

    explicit PickerWindow(QStringList networks) {
        // The returned task stays pending until the test answers the promise, so the loading state
        // lasts as long as the screenshot needs. The lambda keeps `this`, so the struct must stay
        // where it was built.
        devices = new DeviceChooserDropdown([this] {
            pendingDevices = std::make_shared<QPromise<std::vector<SelectableDevice>>>();
            pendingDevices->start();
            return awaitDevices(pendingDevices->future());
        });
        recipes = new RecipeChooserDropdown([] { return fixedNames({}); });
        wifi = NameChooserDropdown::wifi([networks] { return fixedNames(networks); }, u"settings.inspector.wifiChooser"_s);
        folders = NameChooserDropdown::shortcutFolder([] { return fixedNames({u"仕事"_s, u"Home 🏠"_s}); });
        auto* columns = new QHBoxLayout(&window);
        columns->setContentsMargins(14, 14, 14, 14);
        columns->setSpacing(24);
        // Each inner list is one column from top to bottom. With the fixed widths below, the
        // window is 14 + 260 + 24 + 260 + 14 = 572 pixels wide.
        const std::initializer_list<std::initializer_list<QWidget*>> stacks{{kind, library, windowOps, systemOps},
                                                                          {devices, deviceOps, recipes, wifi, folders}};
        for (const auto& stack : stacks) {
            auto* column = new QVBoxLayout;
            column->setSpacing(10);
            for (QWidget* w : stack) {
                w->setFixedWidth(260);
                column->addWidget(w);
            }
            // The stretch takes the spare height of the shorter column, so its widgets stay
            // together at the top.
            column->addStretch(1);
            columns->addLayout(column);
        }
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(246, 247, 249));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }
    ~PickerWindow() {
        // A failed assertion can end the test with the device list still unanswered. Dropping the
        // promise then would cancel the future with no result for awaitDevices to return, so an
        // empty list is delivered while the widgets still exist.
        if (pendingDevices && !pendingDevices->future().isFinished()) {
            pendingDevices->addResult(std::vector<SelectableDevice>{});
            pendingDevices->finish();
        }
    }
};

class ActionPickersLiveTest : public ::testing::Test {
protected:
    // The pointer moves there, and the widgets have seen it arrive (hover states follow it).
    void warpPointer(QPoint to) {
        xcb_warp_pointer(m_input.xcb(), XCB_WINDOW_NONE, m_input.root(), 0, 0, 0, 0, std::int16_t(to.x()),
                         std::int16_t(to.y()));
        m_input.sync();
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == to; }));
        takeInInput();
    }
    // A real click: the pointer moves there and the X server presses and releases button 1; the
    // widgets have taken the click in when it returns.
    void click(QWidget* widget, QPointF local = QPointF(-1, -1)) {
        // A negative x, as in the default point, means the widget's centre; any other point is
        // used as given, in the widget's own coordinates.
        const QPointF point = local.x() < 0 ? QRectF(widget->rect()).center() : local;
        ASSERT_TRUE(clickOn(m_input, widget, point.toPoint()));
    }
    void clickRow(DropdownOptionList* list, int row) {
        // Rows beyond the visible part cannot be hit by a real click, so the row is scrolled in
        // first. The wait requires the whole row inside the viewport: one whose top is at -5 is
        // still cut off and does not count.
        list->scrollTo(list->model()->index(row, 0));
        ASSERT_TRUE(waitUntil([&] {
            const QRect rect = list->rowRect(row);
            return rect.top() >= 0 && rect.bottom() < list->viewport()->height(); // scrolled into view
        }));
        // The row's rectangle is measured in the viewport, so the click has to be aimed at the
        // viewport and not at the list around it.
        click(list->viewport(), QRectF(list->rowRect(row)).center());
    }
    void press(std::uint16_t macKeyCode) {
        // X input needs the server's keycode, so the Mac key code is translated first; it must be
        // one that the map knows.
        const xcb_keycode_t keycode = *KeyCodeMap::xKeycode(macKeyCode);
        m_input.tap({keycode});
        takeInInput();
    }
    // What the screen shows over the window and its open popover, once it has stopped moving.
    static void screenshot(QWidget& window, QWidget* popover, const QString& name) {
        // A popover may reach past the window's edges, so the area grows to cover both. Without a
        // visible popover it is the window alone.
        QRect area = window.geometry();
        if (popover && popover->isVisible()) {
            area = area.united(popover->frameGeometry());
        }
        const QImage image = stillScreen(area);
        const QString path = test::artifactsDir() + u'/' + name;
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    OtherClient m_input;
};

} // namespace

TEST_F(ActionPickersLiveTest, EveryPickerAndChooserTakesARealPick) {
    // With the 40 added below there are 44 networks, more than the list shows at once, and one
    // name of 120 characters that is far wider than the 260-pixel control.
    QStringList networks{u"Home"_s, u"Office 5G"_s, u"カフェ ☕"_s, QString(120, u'N')};
    for (int i = 0; i < 40; ++i) {
        networks.append(u"Network %1"_s.arg(i));
    }
    PickerWindow host(networks);
    host.window.move(120, 40);
    host.window.show();
    ASSERT_TRUE(waitUntil([&] { return host.window.windowHandle() && host.window.windowHandle()->isExposed(); }));
    // Clicks go to screen positions, so every control has to lie within the usable screen.
    ASSERT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(host.window.geometry()));
    screenshot(host.window, nullptr, u"action-pickers-closed.png"_s);

    // Kind picker: open with a click, pick the ninth kind.
    std::vector<Action::Kind> kinds;
    QObject::connect(host.kind, &ActionKindPicker::kindPicked, [&](Action::Kind k) { kinds.push_back(k); });
    click(host.kind->face());
    // The click returns once the face has taken it, but the list has to be on screen before a row
    // can be clicked.
    ASSERT_TRUE(waitUntil([&] { return host.kind->popover() && host.kind->popover()->isVisible(); }));
    screenshot(host.window, host.kind->popover(), u"action-kind-picker-open.png"_s);
    // Rows count from zero, so 8 is the ninth.
    clickRow(host.kind->list(), 8);
    EXPECT_EQ(kinds, std::vector<Action::Kind>{Action::Kind::openRing});
    // The popover has to be gone before the next click, which could otherwise land on it or merely
    // close it.
    EXPECT_TRUE(waitUntil([&] { return !host.kind->showing(); }));

    // Tiles and rows.
    std::vector<WindowOp> windowOps;
    QObject::connect(host.windowOps, &WindowOpPicker::opPicked, [&](WindowOp op) { windowOps.push_back(op); });
    // Tiles and rows open no popover, and `click` returns after the widgets have handled it, so
    // the pick is checked without waiting.
    click(host.windowOps->tile(WindowOp::centerThird));
    EXPECT_EQ(windowOps, std::vector<WindowOp>{WindowOp::centerThird});
    std::vector<SystemOp> systemOps;
    QObject::connect(host.systemOps, &SystemOpPicker::opPicked, [&](SystemOp op) { systemOps.push_back(op); });
    click(host.systemOps->row(SystemOp::darkModeToggle));
    EXPECT_EQ(systemOps, std::vector<SystemOp>{SystemOp::darkModeToggle});
    std::vector<DeviceOp> deviceOps;
    QObject::connect(host.deviceOps, &DeviceOpPicker::opPicked, [&](DeviceOp op) { deviceOps.push_back(op); });
    OperationRow* routeOutput = host.deviceOps->row(DeviceOp::routeOutput);
    // A point near the top right corner, away from the label, shows that the whole row takes the
    // click. In a row 260 pixels wide it is (256, 4).
    click(routeOutput, QPointF(routeOutput->width() - 4, 4));
    EXPECT_EQ(deviceOps, std::vector<DeviceOp>{DeviceOp::routeOutput});
    int libraryAsks = 0;
    QObject::connect(host.library, &ActionLibraryButton::clicked, [&] { ++libraryAsks; });
    click(host.library);
    EXPECT_EQ(libraryAsks, 1);

    // Device chooser: loading until the provider answers, then rows; a pick writes name and address.
    std::vector<std::pair<QString, std::optional<QString>>> devicePicks;
    QObject::connect(host.devices, &DeviceChooserDropdown::devicePicked,
                     [&](const QString& n, const std::optional<QString>& a) { devicePicks.emplace_back(n, a); });
    click(host.devices->face());
    ASSERT_TRUE(waitUntil([&] { return host.devices->popover() && host.devices->popover()->isVisible(); }));
    screenshot(host.window, host.devices->popover(), u"device-chooser-loading.png"_s);
    // The named vector type makes all three devices one result, which is what awaitDevices waits
    // for. This must come after the chooser has asked, because the promise does not exist before
    // then.
    host.pendingDevices->addResult(std::vector<SelectableDevice>{{u"WH-1000XM4"_s, u"AA:BB:CC:DD:EE:01"_s, true, true},
                                    {u"Built-in Speakers"_s, std::nullopt, true, false},
                                    {u"USB マイク"_s, std::nullopt, false, true}});
    // Finishing the promise lets awaitDevices go on; the chooser takes the rows in while the wait
    // below runs the event loop.
    host.pendingDevices->finish();
    ASSERT_TRUE(waitUntil([&] { return host.devices->state().loaded(); }));
    screenshot(host.window, host.devices->popover(), u"device-chooser-rows.png"_s);
    clickRow(host.devices->list(), 0);
    ASSERT_EQ(devicePicks.size(), 1u);
    // The first row is the only one with an address, so this shows that the address travels with
    // the pick.
    EXPECT_EQ(devicePicks[0].second, u"AA:BB:CC:DD:EE:01"_s);
    EXPECT_TRUE(waitUntil([&] { return !host.devices->state().showing(); }));

    // Recipe chooser with no Shortcuts: the empty text; Escape closes it and writes nothing.
    int recipePicks = 0;
    QObject::connect(host.recipes, &RecipeChooserDropdown::recipePicked, [&] { ++recipePicks; });
    click(host.recipes->face());
    // The loader answers with an empty list, which still counts as loaded; the screenshot
    // therefore shows the empty text and not the loading state.
    ASSERT_TRUE(waitUntil([&] { return host.recipes->state().loaded(); }));
    screenshot(host.window, host.recipes->popover(), u"recipe-chooser-empty.png"_s);
    press(53); // Escape
    EXPECT_TRUE(waitUntil([&] { return !host.recipes->state().showing(); }));
    EXPECT_EQ(recipePicks, 0);

    // Wi-Fi: a long list scrolls; the third network is picked.
    QStringList wifiPicks;
    QObject::connect(host.wifi, &NameChooserDropdown::selectedPicked, [&](const QString& n) { wifiPicks.append(n); });
    click(host.wifi->face());
    ASSERT_TRUE(waitUntil([&] { return host.wifi->state().loaded(); }));
    screenshot(host.window, host.wifi->popover(), u"wifi-chooser-rows.png"_s);
    clickRow(host.wifi->list(), 2);
    // The accented kana and the symbol come back unchanged, so the pick carries the name itself.
    EXPECT_EQ(wifiPicks, QStringList{u"カフェ ☕"_s});

    // Folder chooser, then a click outside the open popover closes it without a pick.
    QStringList folderPicks;
    QObject::connect(host.folders, &NameChooserDropdown::selectedPicked,
                     [&](const QString& n) { folderPicks.append(n); });
    click(host.folders->face());
    ASSERT_TRUE(waitUntil([&] { return host.folders->state().loaded(); }));
    clickRow(host.folders->list(), 1);
    EXPECT_EQ(folderPicks, QStringList{u"Home 🏠"_s});
    // Opened a second time, so that there is a popover for the outside click to close.
    click(host.folders->face());
    ASSERT_TRUE(waitUntil([&] { return host.folders->state().showing(); }));
    // Four pixels above the bottom edge is inside the 14-pixel margin, where no control lies. Half
    // of 572 is 286, which is also in the gap between the columns, from 274 to 298.
    click(&host.window, QPointF(host.window.width() / 2.0, host.window.height() - 4.0)); // outside the popover
    EXPECT_TRUE(waitUntil([&] { return !host.folders->state().showing(); }));
    // Still the one pick made before, so closing from outside added none.
    EXPECT_EQ(folderPicks.size(), 1);

    screenshot(host.window, nullptr, u"action-pickers-chosen.png"_s);
}
