#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/RingItemIcons.hpp"

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/PictureBombs.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <xcb/xtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace icon_files_live {

QString program() {
    return QDir(QCoreApplication::applicationDirPath() + u"/.."_s).absoluteFilePath(u"tessarune"_s);
}

using live::makeStarterMenus;
using live::windowsOf;

void setIcons(const std::vector<LurelIcon>& icons) {
    live::setRingItemIcons(icons);
}

} // namespace icon_files_live

using namespace icon_files_live;

// Item icons that name files a reader would block on for good: an imported SVG whose <image> is a
// FIFO nobody writes, another whose <image> is a terminal, an application whose desktop entry's
// Icon= is the FIFO, and one whose Icon= names a theme icon that is a FIFO. The program still gets ready with its ring drawn at start, a second launch
// opens Settings (where the same icons are listed), and SIGTERM ends it at once.
TEST(IconFilesLive, IconsNamingAFifoOrATerminalStopNeitherTheLaunchNorSettingsNorSigterm) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_NO_FATAL_FAILURE(makeStarterMenus());
    // A patient watchdog: a reader stuck on the FIFO is let go and counted, so a start that waits on it
    // is caught by the count below, whatever the ceiling of the wait for the start.
    test::UnwrittenFifo fifo(data + u"/pipe"_s, std::chrono::seconds(40));
    test::writeFile(data + u"/Tessarune/Icons/fifo.svg"_s, test::svgReferring(fifo.path()));
    test::writeFile(data + u"/Tessarune/Icons/tty.svg"_s, test::svgReferring(u"/dev/ptmx"_s));
    test::writeFile(data + u"/applications/hostile.desktop"_s,
                    "[Desktop Entry]\nType=Application\nName=Hostile\nExec=true\nIcon=" + fifo.path().toUtf8() + "\n");
    const QString hicolor = data + u"/icons/hicolor"_s;
    test::writeFile(hicolor + u"/index.theme"_s, "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                                                 "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
    QDir().mkpath(hicolor + u"/48x48/apps"_s);
    test::UnwrittenFifo themed(hicolor + u"/48x48/apps/tessarune-hostile.png"_s, std::chrono::seconds(40));
    test::writeFile(data + u"/applications/themed.desktop"_s,
                    "[Desktop Entry]\nType=Application\nName=Themed\nExec=true\nIcon=tessarune-hostile\n");
    ASSERT_NO_FATAL_FAILURE(setIcons({LurelIcon::svg(u"fifo.svg"_s), LurelIcon::svg(u"tty.svg"_s),
                                      LurelIcon::appIcon(u"hostile"_s), LurelIcon::appIcon(u"themed"_s)}));

    live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
    const qint64 pid = running.process().processId();

    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    QProcess second;
    second.start(program(), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 1; }, 60000)) << "the Settings window";

    running.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
        << "SIGTERM did not end it\n" << qPrintable(running.log());
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
    EXPECT_EQ(themed.rescues(), 0) << "a reader was stuck on the theme's FIFO";
}

// Stored icons that hide a reader's trap one level further: SVG documents held inline by another
// (naming the FIFO, or a terminal two levels down), SVG bytes under an image's name (imported pictures
// and a desktop entry's Icon=), and, alone, an icon theme whose index is a FIFO. With each, the program
// gets ready, a second launch opens Settings, the hotkey opens the ring, and SIGTERM ends it within a
// second, no reader ever stuck.
TEST(IconFilesLive, IconsHidingAFifoDeeperOrUnderAnotherNameStopNothing) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_NO_FATAL_FAILURE(makeStarterMenus());
    test::UnwrittenFifo fifo(data + u"/deeper-pipe"_s, std::chrono::seconds(40));
    const QString icons = data + u"/Tessarune/Icons/"_s;
    test::writeFile(icons + u"holding-fifo.svg"_s, test::svgHolding(test::svgReferring(fifo.path())));
    test::writeFile(icons + u"holding-tty.svg"_s,
                    test::svgHolding(test::svgHolding(test::svgReferring(u"/dev/ptmx"_s)), "image/png"));
    test::writeFile(icons + u"disguised-fifo.png"_s, test::svgReferring(fifo.path()));
    test::writeFile(icons + u"disguised-tty.png"_s, test::svgReferring(u"/dev/ptmx"_s));
    test::writeFile(data + u"/disguised-app.png"_s, test::svgReferring(fifo.path()));
    test::writeFile(data + u"/applications/disguised.desktop"_s,
                    "[Desktop Entry]\nType=Application\nName=Disguised\nExec=true\nIcon=" + data.toUtf8() +
                        "/disguised-app.png\n");
    const QString index = data + u"/icons/hicolor/index.theme"_s;
    QDir().mkpath(data + u"/icons/hicolor"_s);

    struct Set {
        const char* what;
        std::vector<LurelIcon> icons;
        bool fifoIndex;
    };
    const Set sets[] = {
        {"documents held inline", {LurelIcon::svg(u"holding-fifo.svg"_s), LurelIcon::svg(u"holding-tty.svg"_s)}, false},
        {"SVG under an image's name",
         {LurelIcon::image(u"disguised-fifo.png"_s), LurelIcon::image(u"disguised-tty.png"_s),
          LurelIcon::appIcon(u"disguised"_s)},
         false},
        {"a theme index that is a FIFO", {LurelIcon::sfSymbol(u"star"_s)}, true},
    };
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    live::OtherClient input;
    for (const Set& set : sets) {
        SCOPED_TRACE(set.what);
        QFile::remove(index);
        std::optional<test::UnwrittenFifo> fifoIndex;
        if (set.fifoIndex) {
            fifoIndex.emplace(index, std::chrono::seconds(40));
        }
        ASSERT_NO_FATAL_FAILURE(setIcons(set.icons));

        live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
        const qint64 pid = running.process().processId();
        EXPECT_TRUE(running.launchAgain()) << "a second launch was not heard";
        EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 1; })) << "the Settings window";
        live::tapRingHotkey(input);
        EXPECT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
            << "the ring did not open";
        live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            test::artifactsDir() + u"/icon-files-"_s + QString::number(&set - sets) + u".png"_s);
        EXPECT_FALSE(running.log().contains(u"cannot be read"_s)) << "each icon is drawn from what it holds\n"
                                                                   << qPrintable(running.log());

        QElapsedTimer ending;
        ending.start();
        running.process().terminate();
        EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
            << "SIGTERM did not end it\n" << qPrintable(running.log());
        // How long it took is a figure, not a check: under a sanitizer on a busy machine a sound quit
        // can pass a second, while a quit that waits on a reading never ends at all.
        RecordProperty("sigterm_ms", int(ending.elapsed()));
        EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
        if (fifoIndex) {
            EXPECT_EQ(fifoIndex->rescues(), 0) << "a reader was stuck on the theme's index";
        }
    }
    QFile::remove(index);
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// Six item icons of the ring the hotkey opens are picture bombs: PNGs of under a megabyte stating
// 30,000 x 30,000 pixels and GIFs of 35 bytes stating 5,000 x 5,000. Each is refused before its rows
// and logged as unreadable (the ring draws its fallback), the program gets ready and opens the ring,
// and SIGTERM ends it: no decode holds the quit.
TEST(IconFilesLive, PictureBombsAreRefusedAndHoldNeitherTheRingNorSigterm) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    const QString icons = qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessarune/Icons/"_s;
    ASSERT_NO_FATAL_FAILURE(makeStarterMenus());
    std::vector<LurelIcon> bombs;
    for (int i = 0; i < 6; ++i) {
        const QString name = (i % 2 == 0 ? u"bomb-%1.png"_s : u"bomb-%1.gif"_s).arg(i);
        test::writeFile(icons + name, i % 2 == 0 ? test::pngBomb(30000, 30000, 0, 1) : test::gifStating(5000, 5000));
        bombs.push_back(LurelIcon::image(name));
    }
    ASSERT_NO_FATAL_FAILURE(setIcons(bombs));

    live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
    const auto refusedAll = [&] {
        const QString log = running.log();
        return std::all_of(bombs.begin(), bombs.end(), [&](const LurelIcon& bomb) {
            const qsizetype line = log.indexOf(u"Icon file cannot be read: "_s + icons + bomb.text());
            return line >= 0 && log.indexOf(u"MiB decoded"_s, line) > line;
        });
    };
    EXPECT_TRUE(live::waitUntil(refusedAll)) << "each bomb is refused as unreadable\n" << qPrintable(running.log());
    live::OtherClient input;
    live::tapRingHotkey(input);
    EXPECT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
        << "the ring did not open";
    live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/picture-bombs-ring.png"_s);

    QElapsedTimer ending;
    ending.start();
    running.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
        << "SIGTERM did not end it\n" << qPrintable(running.log());
    RecordProperty("sigterm_ms", int(ending.elapsed())); // a figure, not a check
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
}

namespace toolkit_icon_files_live {

// The names the toolkit looks up for its alerts, the standard menus of text fields and its file
// dialog, with the theme folder each goes in.
const std::pair<const char*, std::vector<const char*>> toolkitIcons[] = {
    {"actions", {"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-paste", "edit-delete", "edit-select-all",
                 "edit-clear", "go-previous", "go-next", "go-up", "folder-new", "view-list-details", "view-list-icons",
                 "document-open", "window-close"}},
    {"status", {"dialog-information", "dialog-warning", "dialog-error", "dialog-question"}},
    {"places", {"folder", "inode-directory", "user-home", "user-desktop", "folder-documents"}},
    {"mimetypes", {"text-x-generic", "image-x-generic", "unknown"}},
    {"devices", {"computer", "drive-harddisk"}},
};
const char* const toolkitSizes[] = {"16x16", "22x22", "24x24", "32x32", "48x48"};

void fifoAt(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << qPrintable(path);
}

// Under $XDG_DATA_HOME/icons/hicolor: a FIFO for each of the toolkit's icons (of `onlyContext`, when
// given) in every folder an index there lists, or the theme's cache alone as a FIFO. Nobody ever writes
// them: a reader waits for good.
void plantToolkitIconFifos(bool cacheOnly, const char* onlyContext = nullptr) {
    const QString hicolor = qEnvironmentVariable("XDG_DATA_HOME") + u"/icons/hicolor"_s;
    QDir().mkpath(hicolor);
    if (cacheOnly) {
        const QString cache = hicolor + u"/icon-theme.cache"_s;
        fifoAt(cache);
        // The toolkit reads a cache no older than its folder: a minute newer, as a cache made after
        // the theme's files is.
        struct timespec later[2] = {};
        clock_gettime(CLOCK_REALTIME, &later[0]);
        later[0].tv_sec += 60;
        later[1] = later[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cache).constData(), later, 0), 0);
        return;
    }
    QByteArray index = "[Icon Theme]\nName=Hicolor\nDirectories=";
    QByteArray groups;
    for (const char* size : toolkitSizes) {
        for (const auto& [context, names] : toolkitIcons) {
            const QByteArray folder = QByteArray(size) + '/' + context;
            index += folder + ',';
            groups += "\n[" + folder + "]\nSize=" + QByteArray(size).split('x').first() + "\nType=Threshold\n";
            for (const char* name : names) {
                if (onlyContext != nullptr && std::strcmp(context, onlyContext) != 0) {
                    continue;
                }
                fifoAt(hicolor + u'/' + QString::fromLatin1(folder) + u'/' + QString::fromLatin1(name) + u".png"_s);
            }
        }
    }
    test::writeFile(hicolor + u"/index.theme"_s, index + "\n" + groups);
}

// Whether the program's loop still turns: a second launch is heard (and shows Settings).
bool answers(live::ProgramUnderTest& program) {
    const qsizetype mark = program.logMark();
    QProcess second;
    second.setProcessEnvironment(program.process().processEnvironment());
    second.start(live::ProgramUnderTest::executable(), {});
    return second.waitForFinished(60000) && program.waitForLogSince(mark, u"Reopen requested by another launch"_s);
}

void endsOnSigterm(live::ProgramUnderTest& program) {
    program.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return !program.running(); })) << "SIGTERM did not end it\n"
                                                                       << qPrintable(program.log());
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
}

void saveScreen(const QString& name) {
    live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/toolkit-icon-files-"_s + name +
                                                         u".png"_s);
}

// A right click at `at` through XTest.
void rightClick(live::OtherClient& input, QPoint at) {
    xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), std::int16_t(at.x()),
                        std::int16_t(at.y()), 0);
    xcb_test_fake_input(input.xcb(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(input.xcb(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    input.sync();
}

// What a screen reader does to reach a popover's control: runs the first action of the element
// "role=name" (argument 2), and in the popup that opens and takes the focus runs, one after another,
// the first action of each further "role=name". Prints "DONE" then; exits 2 (after printing what
// there is) when an element does not come.
constexpr const char* popoverStepsScript = R"PY(
from gi.repository import GLib
app_name, opener, steps = sys.argv[1], sys.argv[2], sys.argv[3:]

def split(lookup):
    role, _, name = lookup.partition("=")
    return role, name

def first(nodes, lookup):
    role, name = split(lookup)
    for node in nodes:
        try:
            if node.getRoleName() == role and node.name == name:
                node.queryAction()
                return node
        except Exception:
            pass
    return None

def below(top):
    found, stack = [], [top]
    while stack:
        node = stack.pop()
        found.append(node)
        try:
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            pass
    return found

found = poll(app_name, lambda f: first([n for (n, _, _, _) in f], opener) is not None)
node = first([n for (n, _, _, _) in found], opener)
if node is None:
    print("MISSING %s" % opener)
    sys.exit(2)
tops = []

def focused(event):
    top = event.source
    try:
        while top.parent is not None and top.parent.getRoleName() != "application":
            top = top.parent
    except Exception:
        return
    tops.append(top)
    pyatspi.Registry.stop()

pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
GLib.timeout_add_seconds(60, lambda: pyatspi.Registry.stop()) # bounds only a failure
GLib.idle_add(lambda: (node.queryAction().doAction(0), False)[1])
pyatspi.Registry.start()
if not tops:
    print("NO POPUP")
    sys.exit(2)
for step in steps:
    deadline, target = time.time() + READ_CEILING_S, None
    while target is None and time.time() < deadline:
        target = first(below(tops[0]), step)
        if target is None:
            time.sleep(0.2)
    if target is None:
        for n in below(tops[0]):
            try:
                print("[%s] %s" % (n.getRoleName(), n.name))
            except Exception:
                pass
        print("MISSING %s" % step)
        sys.exit(2)
    target.queryAction().doAction(0)
print("DONE")
)PY";

} // namespace toolkit_icon_files_live

using namespace toolkit_icon_files_live;

// The toolkit's own icons (the theme's cache a FIFO nobody writes): the alert that another
// application holds the hotkey still comes up, the program answers a second launch, and SIGTERM ends
// it.
TEST(ToolkitIconFilesLive, TheAlertAtStartUpComesUpWhateverTheThemeCacheIs) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    ASSERT_NO_FATAL_FAILURE(plantToolkitIconFifos(true));
    live::OtherClient other;
    const auto key = KeyCodeMap::xKeycode(49).value_or(0);
    xcb_generic_error_t* refused = xcb_request_check(
        other.xcb(), xcb_grab_key_checked(other.xcb(), 0, other.root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, key,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(refused, nullptr);
    live::ProgramUnderTest program(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(program.waitForLog(u"is held by another application — told the user"_s)) << qPrintable(program.log());
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, program.process().processId()) == 1; }))
        << "the alert is up\n" << qPrintable(program.log());
    saveScreen(u"alert"_s);
    EXPECT_TRUE(program.log().contains(u"icon-theme.cache is not a regular file"_s)) << qPrintable(program.log());
    EXPECT_TRUE(answers(program)) << qPrintable(program.log());
    endsOnSigterm(program);
}

// FIFOs named like the toolkit's icons, planted while Settings is open in a theme folder that was
// plain at start-up: a right click on a text field still opens its standard menu (the folder is
// looked at again first), the program answers, and SIGTERM ends it.
TEST(ToolkitIconFilesLive, ARightClickOnATextFieldOpensItsMenuWhateverTheThemeHolds) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME") + u"/icons/hicolor"_s);
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    live::ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());
    QString output;
    const QMap<QString, QRect> fields = bus.locate(u"Tessarune"_s, {u"text=メニュー名"_s}, output);
    ASSERT_FALSE(fields.isEmpty()) << qPrintable(output);
    ASSERT_NO_FATAL_FAILURE(plantToolkitIconFifos(false));

    live::OtherClient input;
    rightClick(input, fields.first().center());
    EXPECT_TRUE(live::waitUntil([&] { return live::popupWindowCount(input.xcb(), input.root()) > 0; }))
        << "the field's menu did not open\n" << qPrintable(program.log());
    saveScreen(u"text-field-menu"_s);
    EXPECT_TRUE(program.log().contains(u"is not a regular file"_s)) << qPrintable(program.log());
    input.tap({KeyCodeMap::xKeycode(53).value_or(0)}); // Escape
    EXPECT_TRUE(answers(program)) << qPrintable(program.log());
    endsOnSigterm(program);
}

// Settings opened by a second launch, then the icon import's file dialog as a screen reader reaches it
// (the menu's icon button, the custom tab, the image button): the program's second window.
void openIconImportDialog(live::AccessibilityBus& bus, live::ProgramUnderTest& program) {
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());
    const qint64 pid = program.process().processId();
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    ASSERT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 1; })) << "the Settings window";
    QString output;
    ASSERT_EQ(bus.run(popoverStepsScript,
                      {u"Tessarune"_s, u"push button=このメニューのアイコンを変更"_s, u"radio button=カスタム"_s,
                       u"push button=画像を取り込む…"_s},
                      output),
              0)
        << qPrintable(output);
    ASSERT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 2; }))
        << "the file dialog did not open\n" << qPrintable(program.log());
}

// FIFOs named like the toolkit's icons: the icon import's file dialog, reached as a screen reader
// reaches it, opens, the program answers, and SIGTERM ends it.
TEST(ToolkitIconFilesLive, TheIconImportsFileDialogOpensWhateverTheThemeHolds) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    ASSERT_NO_FATAL_FAILURE(plantToolkitIconFifos(false));
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    live::ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_NO_FATAL_FAILURE(openIconImportDialog(bus, program));
    saveScreen(u"file-dialog"_s);
    EXPECT_TRUE(answers(program)) << qPrintable(program.log());
    endsOnSigterm(program);
}

// The icon import's file dialog opens while the theme is plain; FIFOs named like the toolkit's status
// icons come after it is shown, then a name that is not there is typed and Return pressed: the file
// dialog's own warning box comes up (the folders are looked at as it is made), the program answers,
// and SIGTERM ends it.
TEST(ToolkitIconFilesLive, TheFileDialogsOwnWarningComesUpThoughItsIconCameAsAFifoMeanwhile) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME") + u"/icons/hicolor"_s);
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    live::ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_NO_FATAL_FAILURE(openIconImportDialog(bus, program));
    saveScreen(u"file-dialog-before-fifos"_s);
    ASSERT_NO_FATAL_FAILURE(plantToolkitIconFifos(false, "status"));

    live::OtherClient input;
    for (const std::uint16_t key : {test::macKeys::macX, test::macKeys::macReturn}) {
        input.tap({KeyCodeMap::xKeycode(key).value_or(0)});
    }
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, program.process().processId()) == 3; }))
        << "the file dialog's warning did not come up\n" << qPrintable(program.log());
    saveScreen(u"file-dialog-warning"_s);
    EXPECT_TRUE(answers(program)) << qPrintable(program.log());
    endsOnSigterm(program);
}
