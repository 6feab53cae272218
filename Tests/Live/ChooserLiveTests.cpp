/*
 * Drives the icon and application choosers of the settings with real X11 pointer and key input and
 * with windows of other clients, then checks what the widgets report, list and store. The fixture
 * writes desktop entries and icons below XDG_DATA_HOME and loads an application index from them,
 * and its tests build their catalogs and widgets on that index. Input, window list changes and
 * icon loading are asynchronous, so a test waits for a visible effect before it takes the next
 * step that depends on it. The window list test stands apart from the fixture and asks the window
 * system directly which windows it lists and which root events it selects.
 */
#include "LiveSupport.hpp"

#include "Data/Stores/RecentIconsStore.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppChooserControls.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Features/Settings/Choosers/AppRowListView.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Features/Settings/Choosers/EmojiTab.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestArtifacts.hpp"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace {

// A failed ASSERT inside one of the helpers returns from that helper alone. The calling test body
// goes on with the failure recorded, whereas a fatal failure during SetUp keeps the body from
// running at all.
class ChooserLiveTest : public ::testing::Test {
protected:
    // The order matters: icons and desktop entries must be on disk before the index is
    // constructed, and the index must have finished loading before a test reads it.
    void SetUp() override {
        m_applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
        QDir().mkpath(m_applications);
        const QString icons = qEnvironmentVariable("XDG_DATA_HOME") + u"/fixture-icons"_s;
        QDir().mkpath(icons);
        writeFile(icons + u"/gradient.png"_s, test::gradientPng());
        // Starts with the PNG signature but holds no image data after it, so the file looks like a
        // PNG and still cannot be decoded.
        writeFile(icons + u"/damaged.png"_s, "\x89PNG\r\n\x1a\n not really");
        // StartupWMClass ties a window to its entry: the probe window of class AlphaProbe is later
        // listed under the key alpha-probe, which is the name of the desktop file without its
        // suffix.
        addApp(u"alpha-probe"_s, "Alpha Probe", "StartupWMClass=AlphaProbe\nIcon=" + (icons + u"/gradient.png"_s).toUtf8());
        addApp(u"beta-probe"_s, "Beta Probe \xF0\x9F\x98\x80 \xE3\x83\x99\xE3\x83\xBC\xE3\x82\xBF", "StartupWMClass=BetaProbe\nIcon=no-such-icon-anywhere");
        addApp(u"damaged"_s, "Damaged Icon", "Icon=" + (icons + u"/damaged.png"_s).toUtf8());
        // An extreme name length, with neither an icon nor a window class in the entry.
        addApp(u"long"_s, QByteArray(300, 'W'), "");
        addApp(u"helper"_s, "Hidden Helper", "NoDisplay=true");
        // Gives app1 to app12, whose names all begin with "App", so that a search for "app" has
        // plenty of matches without any of them running.
        for (int i = 1; i <= 12; ++i) {
            addApp(u"app%1"_s.arg(i), "App " + QByteArray::number(i) + " \xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA", "Icon=" + (icons + u"/gradient.png"_s).toUtf8());
        }
        m_index = std::make_unique<XdgDesktopAppIndex>();
        const QFuture<void> loaded = m_index->loaded();
        ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    }

    static void writeFile(const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The id serves as both file name and Exec value. The extra text goes in unchanged as further
    // lines of the entry, so several keys are separated by a newline, as in
    // "StartupWMClass=X\nIcon=Y".
    void addApp(const QString& id, const QByteArray& name, const QByteArray& extra) {
        writeFile(m_applications + u'/' + id + u".desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + id.toUtf8() + "\n" + extra + "\n");
    }

    void warpPointer(QPoint to) { ASSERT_TRUE(live::warpPointer(m_input, to)); }
    void click(QPoint at) { ASSERT_TRUE(live::clickAt(m_input, at)); }
    // The point is in the widget's own coordinates, and a negative x stands for the centre. The
    // default of (-1, -1) therefore clicks the middle: a 120 by 32 button is hit at (60, 16).
    void click(QWidget* widget, QPointF local = QPointF(-1, -1)) {
        const QPointF point = local.x() < 0 ? QRectF(widget->rect()).center() : local;
        ASSERT_TRUE(live::clickOn(m_input, widget, point.toPoint()));
    }
    // The cell rectangle is taken as viewport coordinates, hence the click on the viewport and not
    // on the grid widget around it.
    void clickCell(IconGridView* grid, int index) { click(grid->viewport(), grid->cellRect(index).center()); }
    // Takes macOS virtual key codes and taps the X keycode each one maps to. Each code passed must
    // have an entry in KeyCodeMap, because the result is dereferenced directly.
    void type(const std::vector<std::uint16_t>& macKeyCodes) {
        for (std::uint16_t code : macKeyCodes) {
            const xcb_keycode_t keycode = *KeyCodeMap::xKeycode(code);
            m_input.tap({keycode});
        }
        takeInInput();
    }
    // Returns true once the window is exposed. Callers must assert this before sending input,
    // since show() only asks for the window, and a click sent too early would land on whatever is
    // at that spot.
    static bool showAt(QWidget& widget, QPoint at) {
        widget.move(at);
        widget.show();
        widget.raise();
        widget.activateWindow();
        return waitUntil([&] { return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed(); });
    }
    // The window as the user sees it on the screen.
    static void screenshot(QWidget& widget, const QString& name) {
        // EXPECT and not ASSERT: a screenshot that cannot be saved fails the test but lets its
        // remaining checks run.
        const QString path = test::artifactsDir() + u'/' + name;
        EXPECT_TRUE(screenshotTo(widget, path)) << path.toStdString();
    }

    QString m_applications;
    std::unique_ptr<XdgDesktopAppIndex> m_index;
    OtherClient m_input;
};

} // namespace

TEST_F(ChooserLiveTest, ProfilePickerFollowsLaunchesAndQuitsOfRealWindows) {
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    IconPixmapCache cache;
    AppIconLoader icons(cache);
    AppCatalog installed(*m_index);
    // The key and process id given here are the test's own, which keeps the picker's window out of
    // the list. With std::nullopt for both, as in ClientProcessLiveTests.cpp, windows of the test
    // process are listed.
    RunningAppCatalog running(windows, *m_index, u"tessarune"_s, QCoreApplication::applicationPid());

    // Client and window are held by pointer so that one application can quit in the middle of the
    // test while the other stays.
    auto alphaClient = std::make_unique<OtherClient>();
    auto alpha = std::make_unique<ProbeWindow>(*alphaClient, "alpha", "AlphaProbe", 1);
    auto betaClient = std::make_unique<OtherClient>();
    auto beta = std::make_unique<ProbeWindow>(*betaClient, "beta", "BetaProbe", 1);

    // The key in the last argument belongs to an application that must still be listed and still
    // be pickable, as the click on its row below checks.
    RunningAppProfilePicker picker(running, installed, icons, {u"beta-probe"_s});
    ASSERT_TRUE(showAt(picker, {200, 150}));
    ASSERT_TRUE(waitUntil([&] {
        return picker.list()->rowModel()->rowOf(u"alpha-probe"_s) >= 0 && picker.list()->rowModel()->rowOf(u"beta-probe"_s) >= 0;
    }));
    // Our own window (the picker) is never listed.
    for (const AppRowItem& row : picker.runningRows()) {
        EXPECT_FALSE(row.key.contains(u"tessarune"_s)) << row.key.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return icons.pendingCount() == 0; }));
    screenshot(picker, u"profile-picker-running.png"_s);

    std::vector<std::pair<QString, QString>> picks;
    QObject::connect(&picker, &RunningAppProfilePicker::picked,
                     [&picks](const QString& key, const QString& name) { picks.emplace_back(key, name); });
    click(picker.list()->viewport(), picker.list()->rowRect(u"beta-probe"_s).center());
    ASSERT_TRUE(waitUntil([&] { return !picks.empty(); }));
    EXPECT_EQ(picks[0].first, u"beta-probe"_s);

    // The second application quits: its row leaves without a reload.
    beta.reset();
    // The client goes after its window, which was created on it.
    betaClient.reset();
    ASSERT_TRUE(waitUntil([&] {
        const auto& rows = picker.runningRows();
        return std::none_of(rows.begin(), rows.end(), [](const AppRowItem& r) { return r.key == u"beta-probe"_s; });
    }));
    EXPECT_TRUE(std::any_of(picker.runningRows().begin(), picker.runningRows().end(),
                            [](const AppRowItem& r) { return r.key == u"alpha-probe"_s; }));

    // A search with real keys lists installed applications that are not running.
    click(picker.searchField()->lineEdit());
    // Keys go to whatever has the focus, so typing has to wait until the field really has it.
    ASSERT_TRUE(waitUntil([&] { return picker.searchField()->lineEdit()->hasFocus(); }));
    type({0, 35, 35}); // a p p
    ASSERT_TRUE(waitUntil([&] { return picker.searchField()->text() == u"app"_s; }));
    ASSERT_TRUE(waitUntil([&] { return installed.didLoad(); }));
    // Twelve fixture entries match the query, so four rows is a loose lower bound and not an exact
    // count.
    EXPECT_TRUE(waitUntil([&] { return picker.installedRows().size() >= 4u; })) << picker.installedRows().size();
    ASSERT_TRUE(waitUntil([&] { return icons.pendingCount() == 0; }));
    screenshot(picker, u"profile-picker-search.png"_s);

    picker.hide();
    // A picker counts as a viewer of the catalog while it is shown and must give that up when
    // hidden, not just when destroyed.
    EXPECT_EQ(running.viewers(), 0);
    alpha.reset();
}

TEST_F(ChooserLiveTest, IconPickerReportsSymbolEmojiAndRecentPicksFromRealInput) {
    IconPixmapCache cache;
    AppIconLoader icons(cache);
    AppCatalog installed(*m_index);
    UserDefaults defaults;
    // Declared outside the block below because the connected lambda holds a reference to it, and
    // it is reused for the second picker.
    std::vector<LurelIcon> reported;
    {
        // The enclosing block destroys this picker before the recent icons are read back, so the
        // checks after it see what was left in the defaults and not the state of a living widget.
        IconPickerView picker(LurelIcon::sfSymbol(u"star.fill"_s), {installed, icons, m_index.get(), defaults});
        QObject::connect(&picker, &IconPickerView::selected, [&reported](const LurelIcon& icon) { reported.push_back(icon); });
        ASSERT_TRUE(showAt(picker, {300, 100}));
        screenshot(picker, u"icon-picker-symbols.png"_s);

        click(picker.symbolsTab()->searchField()->lineEdit());
        ASSERT_TRUE(waitUntil([&] { return picker.symbolsTab()->searchField()->lineEdit()->hasFocus(); }));
        type({1, 17, 0, 15}); // s t a r
        ASSERT_TRUE(waitUntil([&] { return picker.symbolsTab()->searchField()->text() == u"star"_s; }));
        // The exact match has to come first, ahead of longer names such as star.fill. value(0)
        // yields an empty string when nothing matches, so an empty result fails the comparison
        // instead of reading out of range.
        EXPECT_EQ(picker.symbolsTab()->visibleSymbols().value(0), u"star"_s);
        screenshot(picker, u"icon-picker-symbols-search.png"_s);
        clickCell(picker.symbolsTab()->grid(), 0);
        // There is no wait here: the check relies on the click having been handled by the time
        // clickCell returns.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported.back(), LurelIcon::sfSymbol(u"star"_s));

        click(picker.symbolsTab()->searchField()->clearButton());
        click(picker.symbolsTab()->chips()[1]); // すべて
        EXPECT_EQ(picker.symbolsTab()->category(), SymbolCategory::all);
        screenshot(picker, u"icon-picker-symbols-all.png"_s);

        click(picker.tabButton(IconPickerView::Tab::emoji));
        ASSERT_NE(picker.emojiTab(), nullptr);
        screenshot(picker, u"icon-picker-emoji.png"_s);
        // Bound to the order of the emoji data: the fourth cell has to be the one compared below.
        clickCell(picker.emojiTab()->grid(), 3);
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported.back(), LurelIcon::emoji(u"😂"_s));

        click(picker.tabButton(IconPickerView::Tab::app));
        ASSERT_NE(picker.appGrid(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return installed.didLoad(); }));
        // The grid has drawn its cells, asking for their icons.
        ASSERT_TRUE(waitUntil([&] { return picker.appGrid()->grid()->lastPaintedCells() > 0; }));
        // This wait only means something after the one above. The pending count is also zero
        // before the first paint has requested any icon, and the screenshot would then show cells
        // without them.
        ASSERT_TRUE(waitUntil([&] { return icons.pendingCount() == 0; }));
        screenshot(picker, u"icon-picker-apps.png"_s);
        clickCell(picker.appGrid()->grid(), 0);
        ASSERT_EQ(reported.size(), 3u);
        // Only the kind is compared, so the test does not depend on which application the catalog
        // puts first.
        EXPECT_EQ(reported.back().kind(), LurelIcon::Kind::appIcon);

        click(picker.tabButton(IconPickerView::Tab::custom));
        screenshot(picker, u"icon-picker-custom.png"_s);
    }
    const std::vector<LurelIcon> stored = RecentIconsStore::load(defaults);
    // Recent icons are stored newest first. The picks were star, emoji, application, so index 0 is
    // the application icon, 1 the emoji and 2 the star. Opening the custom tab adds nothing.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1], LurelIcon::emoji(u"😂"_s));
    EXPECT_EQ(stored[2], LurelIcon::sfSymbol(u"star"_s));

    IconPickerView again(LurelIcon::emoji(u"😂"_s), {installed, icons, m_index.get(), defaults});
    reported.clear();
    QObject::connect(&again, &IconPickerView::selected, [&reported](const LurelIcon& icon) { reported.push_back(icon); });
    ASSERT_TRUE(showAt(again, {300, 100}));
    ASSERT_EQ(again.recentButtons().size(), 3u);
    screenshot(again, u"icon-picker-recents.png"_s);
    click(again.recentButtons()[2]);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], LurelIcon::sfSymbol(u"star"_s));
    // Picking an icon that is already among the recent ones brings it to the front: the star moves
    // from index 2 to index 0.
    EXPECT_EQ(RecentIconsStore::load(defaults).front(), LurelIcon::sfSymbol(u"star"_s));
}

namespace {

// A mapped top-level window of another client with the given window type and state atoms.
xcb_window_t mapMarkedWindow(OtherClient& client, const char* type, const char* state) {
    xcb_connection_t* c = client.xcb();
    // Passing 0 makes the server create the atom if it does not exist yet. A failed request yields
    // XCB_ATOM_NONE, and free() accepts the null reply.
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    };
    const xcb_window_t window = xcb_generate_id(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, 120, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // WM_CLASS holds two strings, instance and class, each ended by a NUL: 6 + 1 + 6 + 1 = 14
    // bytes. The length is given explicitly because the constructor would otherwise stop at the
    // first NUL.
    const QByteArray classHint = QByteArray("marked\0Marked\0", 14);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(classHint.size()), classHint.constData());
    // Null leaves the property off altogether, which is a case of its own for the window list.
    // Type and state are set before the window is mapped, because the window manager reads them
    // when it starts to manage the window.
    if (type != nullptr) {
        const xcb_atom_t value = atom(type);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &value);
    }
    if (state != nullptr) {
        const xcb_atom_t value = atom(state);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &value);
    }
    xcb_map_window(c, window);
    // Requests are buffered on the client's side, so they are pushed through before the id is
    // handed out. Destroying the window is left to the caller.
    client.sync();
    return window;
}

// The server answers with the mask of the asking connection only, so this has to go through the
// same connection the window system under test uses. A failed request gives 0.
std::uint32_t rootEventMask(X11Connection& connection) {
    auto* reply = xcb_get_window_attributes_reply(
        connection.xcb(), xcb_get_window_attributes(connection.xcb(), connection.rootWindow()), nullptr);
    const std::uint32_t mask = reply != nullptr ? reply->your_event_mask : 0;
    free(reply);
    return mask;
}

} // namespace

TEST(ChooserWindowListLiveTest, TaskbarLeavesOutSkippedAndOtherTypesAndTheWatchKeepsOthersMasks) {
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    OtherClient client;
    const xcb_window_t skipped = mapMarkedWindow(client, nullptr, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_window_t utility = mapMarkedWindow(client, "_NET_WM_WINDOW_TYPE_UTILITY", nullptr);
    const xcb_window_t normal = mapMarkedWindow(client, "_NET_WM_WINDOW_TYPE_NORMAL", nullptr);
    auto listed = [](const std::vector<WindowInfo>& list, xcb_window_t id) {
        return std::any_of(list.begin(), list.end(), [id](const WindowInfo& w) { return w.id == id; });
    };
    // Both windows must be known to the window system first. Otherwise the absence of the skipped
    // one from the taskbar list could be mere delay and would say nothing about filtering.
    ASSERT_TRUE(waitUntil([&] { return listed(windows.clientWindows(), normal) && listed(windows.clientWindows(), skipped); }));
    const auto taskbar = windows.taskbarWindows();
    EXPECT_TRUE(listed(taskbar, normal));
    EXPECT_FALSE(listed(taskbar, skipped));
    EXPECT_FALSE(listed(taskbar, utility));

    // Someone else on the connection selected structure events on the root: watching adds to that.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Setting the event mask replaces everything this connection had selected on the root. A watch
    // that wrote just its own bit would silently drop the structure events, so it has to combine
    // its bit with the mask already there.
    connection->check(xcb_change_window_attributes_checked(connection->xcb(), connection->rootWindow(),
                                                           XCB_CW_EVENT_MASK, &structure),
                      "select structure events");
    int changes = 0;
    windows.setClientListObserver([&changes] { ++changes; });
    EXPECT_EQ(rootEventMask(*connection), structure | XCB_EVENT_MASK_PROPERTY_CHANGE);
    const xcb_window_t later = mapMarkedWindow(client, nullptr, nullptr);
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    xcb_destroy_window(client.xcb(), later);
    client.sync();
    // Later counts are compared with this one and not with a fixed number, as the window manager
    // may update its list more than once for a single change.
    const int before = changes;
    ASSERT_TRUE(waitUntil([&] { return changes > before; }));

    windows.setClientListObserver({});
    // Removing the observer must take back the property bit alone and leave the structure events
    // selected by someone else.
    EXPECT_EQ(rootEventMask(*connection), structure);
    const int stopped = changes;
    mapMarkedWindow(client, nullptr, nullptr);
    pump(200); // proves that no change is heard once the observer is gone
    EXPECT_EQ(changes, stopped);
}

// A popover opened by a real click takes the keys typed right after it in its search field, with no
// click in the field first.
TEST_F(ChooserLiveTest, APopoverOpenedByAClickTypesIntoItsSearchField) {
    QWidget window;
    window.resize(320, 120);
    auto* open = new QPushButton(u"open"_s, &window);
    open->setGeometry(20, 20, 120, 32);
    // These pointers turn null when the widgets are deleted, so the waits and the failure message
    // below stay valid even if the popover closes by itself.
    QPointer<PopoverFrame> popover;
    QPointer<SearchField> field;
    QObject::connect(open, &QPushButton::clicked, [&] {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        // Placed before the search field on purpose: if focus simply went to the first widget in
        // the tab order, this button would get the keys and the test would fail.
        auto* other = new QPushButton(u"first in the tab order"_s, content);
        layout->addWidget(other);
        field = new SearchField(u"search"_s, content);
        layout->addWidget(field);
        popover = new PopoverFrame(content, 260, 10, open);
        popover->open();
    });
    ASSERT_TRUE(showAt(window, {200, 150}));

    click(open);
    ASSERT_TRUE(waitUntil([&] { return popover && popover->isVisible(); }));
    // Typed without waiting for focus in the field, since taking the keys right after opening is
    // the very behaviour under test.
    type({17, 14}); // t e
    EXPECT_TRUE(waitUntil([&] { return field && field->text() == u"te"_s; }))
        << (field ? field->text().toStdString() : std::string("closed"));
    ASSERT_TRUE(popover);
    screenshot(*popover, u"popover-search-typed.png"_s);
    popover->close();
}
