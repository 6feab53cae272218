#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LibraryPickerLayout.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/Choosers/AppPickerPopover.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace inspector_e2e {

using namespace test::macKeys;

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/inspector-e2e-"_s + name + u".png"_s);
}

// Prints every element of the application as "[role] name" once labels named by the further
// arguments are all there.
constexpr const char* treeScript = R"PY(
app_name, wanted = sys.argv[1], set(sys.argv[2:])
def there(found):
    return wanted <= {name for (_, name, role, _) in found if role == "label"}
found = poll(app_name, there)
for (_, name, role, depth) in found:
    print("[%s] %s" % (role, name))
sys.exit(0 if there(found) else 2)
)PY";

// How many pixels of `box` on the screen are the warm yellow of the waving-hand emoji; the symbols
// the ring draws are ink on a light plate and have none.
int yellowPixels(const QRect& box) {
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, box.x(), box.y(), box.width(), box.height()).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y).toHsv();
            if (pixel.hsvHue() >= 30 && pixel.hsvHue() <= 60 && pixel.hsvSaturationF() > 0.5 && pixel.valueF() > 0.6) {
                ++count;
            }
        }
    }
    return count;
}

// The real program on fresh folders, Settings opened by a second launch on the global profile's main
// menu; clicks and keys are real input, what the program stored is read back from its files.
class InspectorEndToEnd : public ::testing::Test {
protected:
    void startAndOpenSettings() {
        ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
        ASSERT_NO_FATAL_FAILURE(
            started.openSettingsOnceStored([](MenuStore& menus) { return storedMainMenu(menus).has_value(); }));
    }
    QRect locate(const QString& name) { return bus.locate(u"Tessarune"_s, {name}, output).value(name); }
    void clickEach(const QStringList& names) {
        for (const QString& name : names) {
            const QRect at = locate(name);
            ASSERT_FALSE(at.isNull()) << qPrintable(name) << " not found\n" << qPrintable(output);
            input.click(at.center());
        }
    }
    std::optional<MenuItem> storedItem(const QUuid& id) {
        const std::optional<Menu> menu = storedMainMenu(started.menus());
        for (const MenuItem& item : menu ? menu->items : std::vector<MenuItem>{}) {
            if (item.id() == id) {
                return item;
            }
        }
        return std::nullopt;
    }
    // Clicks the inspector's library button and, in the picker that opens, row `row` of `saved`.
    void pickFromTheLibrary(const std::vector<SavedAction>& saved, int row, const QString& screenshot) {
        ASSERT_NO_FATAL_FAILURE(clickEach({u"ライブラリから選ぶ"_s}));
        std::optional<QRect> popover;
        ASSERT_TRUE(waitUntil([&] { return (popover = popoverOfWidth(input.client(), ActionLibraryPicker::panelWidth)).has_value(); }));
        saveScreen(screenshot);
        const PickerLayout picker = laidOut(new ActionLibraryPicker(saved, {}), ActionLibraryPicker::panelWidth);
        ASSERT_EQ(picker.size, popover->size()) << "laid out as the program lays it out";
        input.click(popover->topLeft() + picker.row(row));
        ASSERT_TRUE(waitUntil([&] { return !popoverOfWidth(input.client(), ActionLibraryPicker::panelWidth); }));
    }

    StartedProgram started;
    AccessibilityBus& bus = started.bus;
    std::optional<ProgramUnderTest>& program = started.program;
    LiveInput input;
    QString output;
};

// The inspector's popovers whose buttons lie by the Settings window's right edge (the library and
// the icon picker) open inside the window, moved to the left of their centred place, and above their
// button, or as low as the window lets them, where below it they would hang out of the window (the
// library's list full).
TEST_F(InspectorEndToEnd, PopoversByTheWindowsRightEdgeOpenInsideIt) {
    // Enough saved actions for the library's list to be as tall as it grows.
    GlobalLibrary library;
    for (int i = 0; i < 8; ++i) {
        library.savedActions.emplace_back(QUuid::createUuid(), u"Saved %1"_s.arg(i), Action::text(u"text %1"_s.arg(i)));
    }
    test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(library));
    ASSERT_NO_FATAL_FAILURE(startAndOpenSettings());
    ASSERT_NO_FATAL_FAILURE(clickEach({u"コピー"_s}));
    // The Settings window (the program's one managed window) as the server has it on the screen.
    std::optional<xcb_window_t> settings;
    for (const WindowInfo& shown : EwmhWindowSystem(std::make_shared<X11Connection>()).clientWindows()) {
        if (shown.pid == std::int32_t(program->process().processId())) {
            settings = xcb_window_t(shown.id);
        }
    }
    ASSERT_TRUE(settings.has_value());
    xcb_connection_t* server = input.client().xcb();
    auto* geometry = xcb_get_geometry_reply(server, xcb_get_geometry(server, *settings), nullptr);
    ASSERT_NE(geometry, nullptr);
    const QRect window(input.client().screenPosition(*settings).value_or(QPoint()), QSize(geometry->width, geometry->height));
    free(geometry);
    const std::pair<QString, int> popovers[] = {{u"ライブラリから選ぶ"_s, ActionLibraryPicker::panelWidth},
                                                {u"アイコンを変更…"_s, 360}};
    for (const auto& [button, width] : popovers) {
        ASSERT_NO_FATAL_FAILURE(clickEach({button}));
        input.warpPointer(QPoint(1, 1)); // a tooltip raised by a resting pointer would pass for a popover
        std::optional<QRect> popover;
        ASSERT_TRUE(waitUntil([&, width = width] { return (popover = popoverOfWidth(input.client(), width)).has_value(); }))
            << qPrintable(button);
        waitUntilStill([&] {
            return QGuiApplication::primaryScreen()->grabWindow(0, popover->x(), popover->y(), popover->width(), popover->height()).toImage();
        });
        saveScreen(u"popover-"_s + QString::number(width));
        EXPECT_GE(popover->left(), window.left()) << qPrintable(button);
        EXPECT_LE(popover->right(), window.right()) << qPrintable(button) << " ends at " << popover->right()
                                                    << ", the window at " << window.right();
        EXPECT_GE(popover->top(), window.top()) << qPrintable(button);
        EXPECT_LE(popover->bottom(), window.bottom()) << qPrintable(button) << " hangs down to " << popover->bottom()
                                                      << ", the window ends at " << window.bottom();
        input.chord({KeyCodeMap::xKeycode(macEscape).value_or(0)});
        ASSERT_TRUE(waitUntil([&, width = width] { return !popoverOfWidth(input.client(), width); })) << qPrintable(button);
    }
}

// A new item takes a saved action from the library: the action's icon becomes the item's, in the
// store and on the ring, though the pick changes the kind of an item whose icon followed its kind.
// A saved action without an icon picked next keeps that icon.
TEST_F(InspectorEndToEnd, APickedSavedActionsIconIsTheItemsIconInTheStoreAndOnTheRing) {
    const LurelIcon wave = LurelIcon::emoji(u"👋"_s);
    const std::vector<SavedAction> saved{
        SavedAction(QUuid::createUuid(), u"Hello text"_s, Action::text(u"hello"_s), std::nullopt, wave),
        SavedAction(QUuid::createUuid(), u"Plain text"_s, Action::text(u"plain"_s))};
    GlobalLibrary library;
    library.savedActions = saved;
    test::awaitTask(GlobalLibraryStore(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName))).save(library));
    ASSERT_NO_FATAL_FAILURE(startAndOpenSettings());
    const std::optional<Menu> before = storedMainMenu(started.menus());
    ASSERT_TRUE(before);

    // A new item, stored as added. Settings is made tall enough to show the add button below the
    // menu's six items.
    const std::optional<xcb_window_t> settings = started.waitForOurActiveWindow(input.client());
    ASSERT_TRUE(settings);
    const QString window = QString::number(*settings);
    QProcess::execute(u"xdotool"_s, {u"windowmove"_s, window, u"0"_s, u"0"_s, u"windowsize"_s, window, u"1600"_s, u"1040"_s});
    // The move and the size come to the window one after the other, and its layout follows: the button
    // is clicked where two readings in a row find it, not where the first reading after the size did.
    QRect add;
    ASSERT_TRUE(waitUntil([&] {
        const QRect previous = std::exchange(add, locate(u"アクションを追加"_s));
        return !add.isNull() && add.bottom() < 1040 && add == previous;
    })) << qPrintable(output);
    input.click(add.center());
    std::optional<MenuItem> added;
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Menu> now = storedMainMenu(started.menus());
        for (const MenuItem& item : now ? now->items : std::vector<MenuItem>{}) {
            if (std::none_of(before->items.begin(), before->items.end(), [&](const MenuItem& old) { return old.id() == item.id(); })) {
                added = item;
            }
        }
        return added.has_value();
    })) << qPrintable(program->log());
    ASSERT_NE(added->icon, wave);
    saveScreen(u"new-item"_s);

    ASSERT_NO_FATAL_FAILURE(pickFromTheLibrary(saved, 0, u"library-picker"_s));
    std::optional<MenuItem> stored;
    const auto storedAction = [&](const Action& action) {
        stored = storedItem(added->id());
        return stored && stored->action == action;
    };
    ASSERT_TRUE(waitUntil([&] { return storedAction(Action::text(u"hello"_s)); })) << qPrintable(program->log());
    EXPECT_EQ(stored->icon, wave);
    saveScreen(u"picked-with-icon"_s);

    ASSERT_NO_FATAL_FAILURE(pickFromTheLibrary(saved, 1, u"library-picker-again"_s));
    ASSERT_TRUE(waitUntil([&] { return storedAction(Action::text(u"plain"_s)); })) << qPrintable(program->log());
    EXPECT_EQ(stored->icon, wave) << "a saved action without an icon keeps the item's";
    saveScreen(u"picked-without-icon"_s);

    // On the ring, at the item's slot.
    tapRingHotkey(input.client());
    std::optional<QRect> ring;
    ASSERT_TRUE(waitUntil([&] {
        ring = popupWindow(input.client().xcb(), input.client().root(), [](QRect r) { return r.size() == QSize(624, 624); });
        return ring.has_value();
    })) << qPrintable(program->log());
    waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    saveScreen(u"ring"_s);
    const LurelMetrics metrics;
    const QPoint slot = ring->center() + LurelRingGeometry::itemOffset(added->order, metrics).toPoint();
    const int half = int(metrics.itemDiameter / 2);
    const int yellow = yellowPixels(QRect(slot - QPoint(half, half), QSize(2 * half, 2 * half)));
    input.chord({key(macEscape)});
    EXPECT_GT(yellow, 40) << "the waving hand is drawn in the item's tile";
}

// The starter items name the other platform's browser, file manager and settings; what Settings shows
// of them is the desktop's own application, by its name and desktop id, and the chooser opens on it.
// Nothing anywhere shows the stored identifiers, which stay as the starter wrote them.
TEST_F(InspectorEndToEnd, TheStarterApplicationItemsShowTheDesktopsApplications) {
    ASSERT_TRUE(bus.ready());
    // The applications of each part, in the test's own folder: found before the system's.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    ASSERT_TRUE(QDir().mkpath(applications));
    const QList<std::pair<QString, QByteArray>> entries{
        {u"firefox-esr"_s, "Name=Probe Browser\nCategories=Network;WebBrowser;\n"},
        {u"org.gnome.Nautilus"_s, "Name=Probe Files\nCategories=System;FileManager;\n"},
        {u"org.gnome.Settings"_s, "Name=Probe Settings\nCategories=Settings;DesktopSettings;\n"}};
    for (const auto& [id, fields] : entries) {
        QFile file(applications + u"/"_s + id + u".desktop"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n" + fields);
    }
    // The desktop's defaults are these, whatever browsers the machine has.
    QFile defaults(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/mimeapps.list"_s);
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\nx-scheme-handler/http=firefox-esr.desktop\n"
                   "inode/directory=org.gnome.Nautilus.desktop\n");
    defaults.close();
    ASSERT_NO_FATAL_FAILURE(startAndOpenSettings());
    FocusListener listener(bus);
    ASSERT_TRUE(listener.ready()) << qPrintable(listener.output());

    // Each item, once selected, shows the application's name and desktop id and no stored identifier.
    const auto showsOnly = [&](const QString& name, const QString& id, const QString& screenshot) {
        // The inspector shows the item a while after the click on a loaded machine: the tree is read
        // again (each read waits its own 60 s) until it shows it or the ceiling passes.
        QString tree;
        ASSERT_TRUE(waitUntil([&] { return bus.run(treeScript, {u"Tessarune"_s, name, id}, tree) == 0; }, 180000))
            << qPrintable(tree);
        EXPECT_FALSE(tree.contains(u"com.apple"_s)) << qPrintable(tree);
        saveScreen(screenshot);
    };
    ASSERT_NO_FATAL_FAILURE(clickEach({u"ブラウザを開く"_s}));
    ASSERT_NO_FATAL_FAILURE(showsOnly(u"Probe Browser"_s, u"firefox-esr"_s, u"browser-item"_s));

    // The chooser: entering its grid from the search field lands on the highlighted cell.
    ASSERT_NO_FATAL_FAILURE(clickEach({u"選択…"_s}));
    ASSERT_TRUE(listener.waitForLast(u"[text] アプリを検索 (例: ターミナル)"_s)) << qPrintable(listener.output());
    std::optional<QString> firstCell;
    for (int step = 0; step < 4 && !firstCell; ++step) {
        const qsizetype before = listener.heard().size();
        input.chord({key(macTab)});
        waitUntil([&] {
            for (const QString& line : listener.heard().mid(before)) {
                if (line.startsWith(u"[push button] "_s) && line != u"[push button] 一覧を再取得"_s) {
                    firstCell = line;
                    return true;
                }
            }
            return false;
        }, 5000);
    }
    saveScreen(u"chooser"_s);
    EXPECT_EQ(firstCell, u"[push button] Probe Browser"_s) << qPrintable(listener.output());
    input.chord({key(macEscape)});
    ASSERT_TRUE(waitUntil([&] { return !popoverOfWidth(input.client(), AppPickerPopover::width); }));

    ASSERT_NO_FATAL_FAILURE(clickEach({u"list item=Apps"_s, u"ファイル"_s}));
    ASSERT_NO_FATAL_FAILURE(showsOnly(u"Probe Files"_s, u"org.gnome.Nautilus"_s, u"files-item"_s));
    ASSERT_NO_FATAL_FAILURE(clickEach({u"設定"_s}));
    ASSERT_NO_FATAL_FAILURE(showsOnly(u"Probe Settings"_s, u"org.gnome.Settings"_s, u"settings-item"_s));

    const std::optional<Menu> main = storedMainMenu(started.menus());
    ASSERT_TRUE(main);
    EXPECT_TRUE(std::any_of(main->items.begin(), main->items.end(),
                            [](const MenuItem& item) { return item.action == Action::appLaunch(u"com.apple.Safari"_s); }))
        << "the stored value stays";
}

} // namespace inspector_e2e
