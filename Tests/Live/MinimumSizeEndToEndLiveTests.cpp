#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Live/WindowResize.hpp"

#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/shape.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace minimum_size_e2e {

using namespace test::macKeys;

// What the screen shows of `area`, once it is still, saved among the artifacts.
void shoot(const QRect& area, const QString& name) {
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    waitUntilStill(grab, 100, 10000);
    grab().save(test::artifactsDir() + u"/minimum-size-e2e-"_s + name + u".png"_s);
}

// The screen rectangle a shaped window draws in: the bounds of its bounding shape.
QRect drawnBounds(xcb_connection_t* c, xcb_window_t window, const QRect& frame) {
    auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr);
    QRect bounds;
    if (reply != nullptr) {
        const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
            bounds |= QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        }
    }
    std::free(reply);
    return bounds.translated(frame.topLeft());
}

} // namespace minimum_size_e2e

using namespace minimum_size_e2e;

// The real program's Settings made as small as it goes, visited with real clicks and keys: the menu
// editor takes the sidebar panel's room (the rail's button opens the panel over it), an
// application's profile is added from there, and the look pane's preview covers none of its
// sliders. Every pane is photographed at that size.
TEST(MinimumSizeEndToEnd, EveryPaneAtTheSmallestSize) {
    writeDesktopEntry(u"chromium"_s, "Chromium Web Browser");
    StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
    ASSERT_NO_FATAL_FAILURE(
        started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
    LiveInput input;
    ASSERT_FALSE(resizeActiveWindow(QSize(920, 600)).isEmpty());
    // Where the window's content lies on the screen.
    const std::optional<xcb_window_t> active = input.client().activeWindow();
    ASSERT_TRUE(active.has_value());
    const std::optional<QPoint> corner = input.client().screenPosition(*active);
    ASSERT_TRUE(corner.has_value());
    const QRect window(*corner, QSize(920, 600));
    const QString app = u"Tessarune"_s, toggleShow = u"サイドバーを表示"_s;
    QString output;
    const auto clickFound = [&](const QString& name) {
        const QRect found = started.bus.locate(app, {name}, output).value(name);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(name) << "\n" << qPrintable(output);
        input.click(found.center());
    };

    // The menu editor: the panel folded away, the rail's button offers it; an item in the inspector.
    ASSERT_TRUE(started.bus.waitForStates(app, toggleShow, {u"showing"_s}, output)) << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(clickFound(u"コピー"_s));
    ASSERT_TRUE(started.bus.waitForStates(app, u"text=タイトル"_s, {u"showing"_s}, output)) << qPrintable(output);
    shoot(window, u"menu-editor"_s);

    // The panel over the pane, then the application picker from its add row.
    ASSERT_NO_FATAL_FAILURE(clickFound(toggleShow));
    ASSERT_TRUE(started.bus.waitForStates(app, u"list item=プロファイルを追加"_s, {u"showing"_s}, output)) << qPrintable(output);
    shoot(window, u"panel-over-pane"_s);
    ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=プロファイルを追加"_s));
    // The picker is a popup of its own, 300 wide, with the keys in its search field.
    std::optional<QRect> picker;
    ASSERT_TRUE(waitUntil([&] {
        picker = popupWindow(input.client().xcb(), input.client().root(), [](QRect r) { return r.width() == 300; });
        return picker.has_value();
    })) << "the application picker opened";
    for (const std::uint16_t letter : {macX, macY, macZ}) {
        input.chord({key(letter)});
    }
    shoot(*picker, u"profile-picker-no-match"_s);
    input.chord({key(macCommand), key(macA)});
    for (const std::uint16_t letter : {macC, macH, macR, macO, macM}) {
        input.chord({key(letter)});
    }
    shoot(window.united(*picker), u"profile-picker"_s);
    // The arrow and Return from the search field pick the one match.
    input.chord({key(macDown)});
    input.chord({key(macReturn)});
    ASSERT_TRUE(started.bus.waitForStates(app, u"label=Chromium Web Browser"_s, {u"showing"_s}, output)) << qPrintable(output);
    shoot(window, u"browser-profile"_s);

    // The look pane keeps the panel beside it; its preview lies clear of the sliders.
    ASSERT_NO_FATAL_FAILURE(clickFound(toggleShow));
    ASSERT_NO_FATAL_FAILURE(clickFound(u"list item=Lurel の見た目"_s));
    const QStringList sliders{u"slider=メニュー全体"_s, u"slider=Lurel 1 枚"_s, u"slider=Lurel どうしの間隔"_s, u"slider=角の丸み"_s};
    const QMap<QString, QRect> sliderAreas = started.bus.locate(app, sliders, output);
    ASSERT_EQ(sliderAreas.size(), sliders.size()) << qPrintable(output);
    std::optional<std::pair<xcb_window_t, QRect>> preview;
    ASSERT_TRUE(waitUntil([&] {
        preview = popupWindowFound(input.client().xcb(), input.client().root(), [](QRect r) { return r.size() == QSize(624, 624); });
        return preview.has_value();
    })) << "the preview is up";
    const QRect ring = drawnBounds(input.client().xcb(), preview->first, preview->second);
    ASSERT_FALSE(ring.isEmpty());
    for (const auto& [name, area] : sliderAreas.asKeyValueRange()) {
        EXPECT_FALSE(ring.intersects(area)) << qPrintable(name);
    }
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(ring));
    EXPECT_TRUE(window.contains(ring) || !window.intersects(ring)) << "not across the window's edge";
    shoot(window.united(ring), u"look-pane"_s);

    for (const auto& [row, name] : {std::pair(u"list item=ライブラリ 0"_s, u"library"_s), std::pair(u"list item=除外アプリ 0"_s, u"excluded-apps"_s),
                                    std::pair(u"list item=権限"_s, u"permissions"_s), std::pair(u"list item=About"_s, u"about"_s)}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(clickFound(row));
        ASSERT_TRUE(started.bus.waitForStates(app, row, {u"selected"_s}, output)) << qPrintable(output);
        shoot(window, name);
    }
}
