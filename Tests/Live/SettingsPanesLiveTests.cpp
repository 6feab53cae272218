/*
 * Drives the excluded-apps and appearance panes on a real X display and checks what they show and
 * what they store. Pointer and key events go through a client connection to the X server, so they
 * reach the widgets the way device input does. Where a test checks that a value was kept, it
 * compares against stored(), which reads through a second store object rather than through the
 * view model the pane edits. Results that arrive later are polled with waitUntil, while plain
 * expectations cover state that must hold at once. The appearance tests place the pointer before
 * they build the pane, because the preview opens on the monitor under the pointer.
 */
#include "LiveSupport.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/AppearanceControls.hpp"
#include "Features/Settings/Panes/AppearancePane.hpp"
#include "Features/Settings/Panes/AppearancePreviewController.hpp"
#include "Features/Settings/Panes/ExcludedAppsPane.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/QtScreenLayout.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11FloatingWindowSupport.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Utilities/AppPaths.hpp"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace {

// Returns a new store object on each call, over the same default settings and the same two JSON
// paths. The view model's store and the one stored() opens therefore have only that backing data
// in common.
std::shared_ptr<GlobalSettingsStore> settingsStore() {
    return std::make_shared<GlobalSettingsStore>(UserDefaults(), AppPaths::dataDir() + u"/excluded_apps.json"_s,
                                                 AppPaths::dataDir() + u"/global_hotkey.json"_s);
}

// What a fresh copy of the program would read.
GlobalSettings stored() {
    // The local keeps the store alive until the awaited reading is done. Since each call opens its
    // own store, a waitUntil around stored() reads afresh on each poll.
    auto store = settingsStore();
    auto reading = store->current();
    return test::awaitTask(std::move(reading));
}

// A plain window that counts the presses it receives.
class ClickCounter : public QWidget {
public:
    // Counts presses only. A release is ignored, so one full click adds exactly 1.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(70, 120, 200));
    }
};

// Shared helpers for the pane tests. The helpers that assert return void, as GoogleTest's fatal
// assertions require, and a failure inside one leaves that helper and not the test that called it.
class SettingsPanesLiveTest : public ::testing::Test {
protected:
    // The live:: prefix is needed here: inside the class, the plain name finds this member and
    // hides the namespace function.
    void warpPointer(QPoint to) { ASSERT_TRUE(live::warpPointer(m_input, to)); }
    // `type` is XCB_BUTTON_PRESS or XCB_BUTTON_RELEASE for button 1. A press stays held until a
    // matching release is sent, which is what lets a drag move the pointer in between.
    void button(std::uint8_t type) {
        xcb_test_fake_input(m_input.xcb(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        m_input.sync();
        takeInInput();
    }
    void click(QPoint at) { ASSERT_TRUE(live::clickAt(m_input, at)); }
    void click(QWidget* widget, QPointF local = QPointF(-1, -1)) {
        // A negative x, as in the default (-1, -1), selects the widget's centre. Any other point
        // is taken in the widget's own coordinates.
        const QPointF point = local.x() < 0 ? QRectF(widget->rect()).center() : local;
        ASSERT_TRUE(live::clickOn(m_input, widget, point.toPoint()));
    }
    // Presses at `from`, moves to `to` in small steps and lets go, as a hand would.
    void drag(QPoint from, QPoint to, int steps = 12) {
        warpPointer(from);
        button(XCB_BUTTON_PRESS);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps the path even and makes the last step land exactly
            // on `to`. For a distance of (-150, 90) in 12 steps, step 2 is (-25, 15) from the
            // start and step 12 is the full distance.
            warpPointer(from + (to - from) * i / steps);
            takeInInput(); // each position reaches the widget as a motion of its own
        }
        button(XCB_BUTTON_RELEASE);
    }
    static bool showAt(QWidget& widget, QPoint at) {
        widget.move(at);
        widget.show();
        widget.raise();
        widget.activateWindow();
        // A widget has no window handle until its native window is made, so the handle is tested
        // first. Waiting for exposure keeps clicks and screenshots from running before the window
        // is on the screen.
        return waitUntil([&] { return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed(); });
    }
    // What is on the screen in `area` (global coordinates).
    static void screenshot(const QRect& area, const QString& name) {
        const QImage image = stillScreen(area);
        const QString path = test::artifactsDir() + u'/' + name;
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    static QPoint sliderHandle(QSlider* slider) {
        // The option is filled by hand because QSlider::initStyleOption is protected. The range
        // and the position must be copied before the style is asked, since they decide where along
        // the groove it places the handle.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        return slider->mapToGlobal(handle.center());
    }

    OtherClient m_input;
};

} // namespace

TEST_F(SettingsPanesLiveTest, ExcludingARunningApplicationWithARealClickStoresIt) {
    // The entry is written and closed before the index is built, so that the index's first load
    // can find it. Its file name without the suffix, alpha-probe, is the id used for the row and
    // in the stored list.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    QDir().mkpath(applications);
    QFile entry(applications + u"/alpha-probe.desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Alpha Probe\nExec=alpha-probe\nStartupWMClass=AlphaProbe\n");
    entry.close();
    XdgDesktopAppIndex index;
    const QFuture<void> loaded = index.loaded();
    ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    IconPixmapCache cache;
    AppIconLoader icons(cache);
    AppCatalog installed(index);
    RunningAppCatalog running(windows, index, u"tessarune"_s, QCoreApplication::applicationPid());
    OtherClient alphaClient;
    // The window's class AlphaProbe equals the entry's StartupWMClass, which is how an open window
    // is tied to its desktop entry. It exists before the pane is shown.
    ProbeWindow alpha(alphaClient, "alpha", "AlphaProbe", 1);

    GlobalSettingsViewModel settings(settingsStore());
    ExcludedAppsPane pane(settings, running, installed, icons);
    pane.resize(640, 480);
    ASSERT_TRUE(showAt(pane, {120, 80}));
    // Both conditions matter before the first click: rowOf is negative until the row exists, and
    // the settings must have loaded before they are edited.
    ASSERT_TRUE(waitUntil([&] { return pane.list()->rowModel()->rowOf(u"alpha-probe"_s) >= 0 && settings.isLoaded(); }));
    screenshot(pane.frameGeometry(), u"excluded-apps-pane.png"_s);

    // A lambda rather than a saved rectangle, so the row is looked up anew for each click and may
    // have moved in between.
    const auto alphaSwitch = [&pane] { return pane.list()->switchRect(pane.list()->rowModel()->rowOf(u"alpha-probe"_s)); };
    click(pane.list()->viewport(), alphaSwitch().center());
    // The model must show the switch on straight after the click. The store is polled below,
    // because saving may take longer.
    EXPECT_TRUE(pane.list()->rowModel()->data(pane.list()->rowModel()->index(pane.list()->rowModel()->rowOf(u"alpha-probe"_s)),
                                              AppRowListModel::OnRole).toBool());
    ASSERT_TRUE(waitUntil([&] { return stored().excludedBundleIDs == std::vector<QString>{u"alpha-probe"_s}; }));
    screenshot(pane.frameGeometry(), u"excluded-apps-pane-excluded.png"_s);

    // Off again: the stored list empties.
    click(pane.list()->viewport(), alphaSwitch().center());
    ASSERT_TRUE(waitUntil([&] { return stored().excludedBundleIDs.empty(); }));
    pane.hide();
    // Hiding the pane must also end its use of the running-application catalogue, so no viewer
    // stays registered.
    EXPECT_EQ(running.viewers(), 0);
}

TEST_F(SettingsPanesLiveTest, DraggingASliderRedrawsThePreviewAndStoresTheValue) {
    auto connection = std::make_shared<X11Connection>();
    QtScreenLayout screens;
    X11FloatingWindowSupport floating(connection);
    GlobalSettingsViewModel settings(settingsStore());
    // Must come before the pane is built: it decides the screen the preview opens on, and the
    // check below looks up the screen at this same point.
    warpPointer({300, 300});
    AppearancePane pane(settings, {screens, &floating});
    pane.resize(560, 980);
    ASSERT_TRUE(showAt(pane, {20, 40}));
    FloatingLurelPanel* panel = pane.preview().panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed() && settings.isLoaded(); }));
    const QRect screen = QGuiApplication::screenAt(QPoint(300, 300))->geometry();
    EXPECT_EQ(panel->geometry().center(), screen.center()) << "centred on the screen under the pointer";
    EXPECT_FALSE(panel->isActiveWindow()) << "never focused";
    screenshot(pane.frameGeometry(), u"appearance-pane.png"_s);
    screenshot(panel->geometry(), u"appearance-preview.png"_s);

    // The whole-menu slider, dragged to its right end by hand.
    QSlider* slider = pane.ringScaleSlider()->slider();
    const QPoint handle = sliderHandle(slider);
    // The drag ends 40 pixels beyond the slider's right edge, so the value stops at its maximum,
    // 1.2, wherever within the handle the press landed.
    drag(handle, slider->mapToGlobal(QPoint(slider->width() + 40, slider->height() / 2)));
    EXPECT_DOUBLE_EQ(settings.ringAppearance().ringScale(), 1.2);
    EXPECT_EQ(pane.ringScaleSlider()->valueText(), u"1.20×"_s);
    EXPECT_DOUBLE_EQ(panel->ringView().content().scale, 1.2) << "the preview follows";
    // The comparison is exact, so the value must come back from storage as the very double written
    // 1.2, not as one a rounding error away.
    ASSERT_TRUE(waitUntil([&] { return stored().ringAppearance.ringScale() == 1.2; }));
    screenshot(panel->geometry(), u"appearance-preview-scaled.png"_s);

    // The keys of the slider the drag focused: Left one step of its readout down, Page Down ten.
    ASSERT_TRUE(waitUntil([&] { return slider->hasFocus(); }));
    // Starting from 1.20, Left takes off 0.01 and gives 1.19, then Page Down takes off 0.10 and
    // gives the 1.09 expected below. The drag has to leave the slider focused, or the keys would
    // go elsewhere.
    for (const std::uint16_t key : {test::macKeys::macLeft, test::macKeys::macPageDown}) {
        const xcb_keycode_t code = KeyCodeMap::xKeycode(key).value_or(0);
        m_input.tap({code});
    }
    EXPECT_TRUE(waitUntil([&] { return stored().ringAppearance.ringScale() == 1.09; }))
        << stored().ringAppearance.ringScale();
    EXPECT_EQ(pane.ringScaleSlider()->valueText(), u"1.09×"_s);

    // The preview's centre, dragged by hand: the panel follows, the pointer keeping the spot it grabbed.
    const QPoint before = panel->pos();
    const QPoint centre = panel->geometry().center();
    warpPointer(centre);
    button(XCB_BUTTON_PRESS);
    for (int i = 1; i <= 12; ++i) {
        // Moves in twelve parts to 150 pixels left and 90 down, with the button still held. drag()
        // is not used because it would release the button before the grab could be checked.
        warpPointer(centre + QPoint(-150, 90) * i / 12);
        takeInInput();
    }
    ASSERT_TRUE(pane.preview().grabOffset().has_value());
    // The grab offset is the pointer's position minus the panel's, so subtracting it from the
    // pointer gives where the panel must be. It is set only while the button is down.
    EXPECT_TRUE(waitUntil([&] { return panel->pos() == QCursor::pos() - *pane.preview().grabOffset(); }));
    // The panel should have moved by about (-150, 90). The limits of 120 and 70 leave 30 and 20
    // pixels of slack.
    EXPECT_LT(panel->pos().x(), before.x() - 120);
    EXPECT_GT(panel->pos().y(), before.y() + 70);
    button(XCB_BUTTON_RELEASE);
    EXPECT_FALSE(pane.preview().grabOffset().has_value());

    // Leaving the pane takes the preview away; coming back centres a new one.
    pane.hide();
    // Checked without waiting: the panel must be gone by the time hide() returns. `panel` must not
    // be used after this point.
    EXPECT_EQ(pane.preview().panel(), nullptr);
    pane.show();
    ASSERT_NE(pane.preview().panel(), nullptr);
    // The new panel is centred again and does not take up the place the earlier one was dragged
    // to.
    EXPECT_EQ(pane.preview().panel()->geometry().center(), screen.center());
}

TEST_F(SettingsPanesLiveTest, AWheelTurnedOverASliderScrollsThePaneAndLeavesTheLookAlone) {
    auto connection = std::make_shared<X11Connection>();
    QtScreenLayout screens;
    X11FloatingWindowSupport floating(connection);
    GlobalSettingsViewModel settings(settingsStore());
    // Keeps the pointer clear of the pane, which spans roughly 20 to 580 across and 40 to 460
    // down, until the test moves it onto the slider.
    warpPointer({1500, 900});
    AppearancePane pane(settings, {screens, &floating});
    pane.resize(560, 420); // short enough to scroll
    ASSERT_TRUE(showAt(pane, {20, 40}));
    QSlider* slider = pane.ringScaleSlider()->slider();
    QScrollBar* bar = pane.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Bring the slider into view near the top, so that a few notches down leave it under the pointer.
    pane.scrollArea()->ensureWidgetVisible(slider, 0, 0);
    // Only a slider visible over its full height is sure to have its centre, where the pointer
    // goes next, inside the viewport.
    ASSERT_TRUE(waitUntil([&] { return slider->visibleRegion().boundingRect().height() == slider->height(); }));
    const int valueBefore = slider->value();
    const int scrolledBefore = bar->value();
    const double scaleBefore = settings.ringAppearance().ringScale();
    warpPointer(slider->mapToGlobal(slider->rect().center()));
    // X reports a wheel as button presses: button 5 is one notch down, and the press with its
    // release makes one notch.
    xcb_test_fake_input(m_input.xcb(), XCB_BUTTON_PRESS, 5, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(m_input.xcb(), XCB_BUTTON_RELEASE, 5, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    m_input.sync();
    // Waiting for the scroll first gives the checks below their meaning. They would also pass if
    // the notch had not been handled yet.
    ASSERT_TRUE(waitUntil([&] { return bar->value() != scrolledBefore; })) << "the pane scrolled";
    EXPECT_EQ(slider->value(), valueBefore);
    EXPECT_DOUBLE_EQ(settings.ringAppearance().ringScale(), scaleBefore) << "the look is unchanged";
    EXPECT_FALSE(slider->hasFocus());
}

// Runs on two monitors: scripts/with-xvfb.sh with TESSARUNE_XVFB_MONITORS=2.
TEST_F(SettingsPanesLiveTest, TwoMonitorsThePreviewOpensOnThePointersMonitorAndItsEmptyCornerLetsClicksThrough) {
    const QList<QScreen*> all = QGuiApplication::screens();
    if (all.size() < 2) {
        GTEST_SKIP() << "the display has one monitor";
    }
    QScreen* second = all.at(1);
    const QRect monitor = second->geometry();
    ClickCounter below;
    below.setWindowTitle(u"below"_s);
    // Taking 80 off each dimension and placing the window 40 in from the corner leaves a 40 pixel
    // margin on each side. It is shown before the pane, so the preview opens above it.
    below.resize(monitor.size() - QSize(80, 80));
    ASSERT_TRUE(showAt(below, monitor.topLeft() + QPoint(40, 40)));

    auto connection = std::make_shared<X11Connection>();
    QtScreenLayout screens;
    X11FloatingWindowSupport floating(connection);
    GlobalSettingsViewModel settings(settingsStore());
    // Off the centre by (100, 50) on purpose: a panel centred on the pointer instead of on the
    // monitor would fail the check below.
    warpPointer(monitor.center() + QPoint(100, 50));
    AppearancePane pane(settings, {screens, &floating});
    pane.resize(560, 900);
    // The pane sits on the first monitor while the pointer is on the second, so the test can tell
    // which of the two the preview follows.
    ASSERT_TRUE(showAt(pane, all.at(0)->geometry().topLeft() + QPoint(20, 20)));
    FloatingLurelPanel* panel = pane.preview().panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
    EXPECT_EQ(panel->geometry().center(), monitor.center()) << "on the pointer's monitor, centred on its full frame";
    screenshot(panel->geometry(), u"appearance-preview-second-monitor.png"_s);

    // The panel's corner draws nothing: the click goes to the window below.
    click(panel->geometry().topLeft() + QPoint(12, 12));
    EXPECT_TRUE(waitUntil([&] { return below.presses == 1; })) << below.presses;
    // Its centre is the ring's: the window below hears nothing.
    click(panel->geometry().center());
    pump(150); // proves that no press reaches the window below
    // Still 1, the count left by the corner click. A press that passed through the ring would have
    // made it 2.
    EXPECT_EQ(below.presses, 1);
}
