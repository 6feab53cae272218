#include "Live/AtSpiSupport.hpp"
#include "Live/BrowserSiteSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Data/Models/Profile.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace browser_site_e2e {

using namespace test::macKeys;

// Opens the ring with the global hotkey over the window in front, answers what a screen reader hears
// it called, and closes it with Escape.
std::optional<QString> ringNameInFront(LiveInput& input, AccessibilityBus& bus, const QString& screenshot) {
    OtherClient& client = input.client();
    tapRingHotkey(client);
    if (!waitUntil([&] { return ringWindowShown(client.xcb(), client.root()); }, 10000)) {
        return std::nullopt;
    }
    QString output;
    const QString name = bus.heardRing(u"Tessarune"_s, output).value_or(AccessibilityBus::HeardRing{}).name;
    QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot);
    client.tap({key(macEscape)});
    waitUntil([&] { return !ringWindowShown(client.xcb(), client.root()); }, 10000);
    return name;
}

// Opens the ring until it is heard as `wanted` or the ceiling passes; answers the last name heard.
// Firefox builds its accessible tree after the page shows, so a user who opens the ring at once can
// still get the browser's own menu, closes it and opens it again: the test does what they do.
QString ringNameOnceSettled(LiveInput& input, AccessibilityBus& bus, const QString& wanted, const QString& shot) {
    QString last;
    waitUntil([&] {
        last = ringNameInFront(input, bus, test::artifactsDir() + u"/browser-site-e2e-"_s + shot + u".png"_s)
                   .value_or(u"(no ring)"_s);
        return last == wanted;
    }, 90000);
    return last;
}

// A Firefox profile with a menu for the test server's host beside the browser's own menu, added to
// what the first launch seeded (the global profile holds the hotkey).
void storeBrowserMenus(const QString& desktopID, const QString& ownName, const QString& siteName,
                       const std::optional<QString>& host) {
    MenuStore store(MenusController::makeLiveContainer());
    const std::vector<Profile> profiles = test::awaitTask(store.allProfiles());
    ASSERT_TRUE(std::any_of(profiles.begin(), profiles.end(), [](const Profile& p) { return !p.appBundleID; }))
        << "the first launch seeds the global profile";
    const QUuid ownID = QUuid::createUuid(), siteID = QUuid::createUuid();
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.appBundleID == desktopID; });
    Profile profile = found != profiles.end() ? *found : Profile(QUuid::createUuid(), u"Firefox"_s, desktopID);
    profile.menuIDs.insert(profile.menuIDs.begin(), {ownID, siteID});
    profile.defaultMenuID = ownID;
    profile.ringEntry = RingEntryMode::direct;
    const auto item = [](const QString& title) {
        return std::vector<MenuItem>{MenuItem(QUuid::createUuid(), title, u"star"_s, Action::urlOpen(u"about:blank"_s), 0)};
    };
    std::vector<Menu> menus{Menu(ownID, profile.id(), ownName, MenuType::pie, std::nullopt, item(u"Own"_s)),
                            Menu(siteID, profile.id(), siteName, MenuType::pie, std::nullopt, item(u"Site"_s), {}, host)};
    if (found != profiles.end()) {
        test::awaitTask(store.addMenus(std::move(menus)));
        test::awaitTask(store.updateProfile(profile));
    } else {
        test::awaitTask(store.addProfilesAndMenus({profile}, std::move(menus)));
    }
}

// The real program with Firefox in front: the ring's hotkey opens the menu of the front tab's site,
// and the browser's own menu over a local file.
TEST(BrowserSiteEndToEnd, TheHotkeyOpensTheMenuOfTheFrontTabsSite) {
    const QString firefox = QStandardPaths::findExecutable(u"firefox-esr"_s);
    if (firefox.isEmpty()) {
        GTEST_SKIP() << "firefox-esr is not installed (scripts/install-deps.sh installs it)";
    }
    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    {
        ProgramUnderTest first(bus.environment());
        ASSERT_TRUE(first.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first.log());
    }
    const QString ownName = u"Firefox Own"_s, siteName = u"Local Site"_s;
    storeBrowserMenus(u"firefox-esr"_s, ownName, siteName, u"127.0.0.1"_s);
    if (HasFatalFailure()) {
        return;
    }
    ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());

    SiteTestServer server;
    ASSERT_NE(server.port(), 0);
    QTemporaryDir home;
    const QString profileDir = home.filePath(u"profile"_s);
    writeQuietFirefoxProfile(profileDir);
    const QString localPage = home.filePath(u"local.html"_s);
    test::writeFile(localPage, "<html><head><title>Local</title></head><body>Local</body></html>");

    QProcess browser;
    QProcessEnvironment environment = bus.environment();
    environment.insert(u"HOME"_s, home.path());
    browser.setProcessEnvironment(environment);
    browser.start(firefox, {u"-no-remote"_s, u"-profile"_s, profileDir, u"http://127.0.0.1:%1/alpha.html"_s.arg(server.port())});
    BrowserProcessEnd end{browser};
    ASSERT_TRUE(waitUntil([&] { return activeWindowTitle().startsWith(u"alpha"_s); }, 120000)) << activeWindowTitle().toStdString();

    LiveInput input;
    EXPECT_EQ(ringNameOnceSettled(input, bus, siteName, u"site"_s).toStdString(), siteName.toStdString()) << qPrintable(program.log());

    ASSERT_TRUE(openInFront(u"file://"_s + localPage, [] { return activeWindowTitle().startsWith(u"Local"_s); }))
        << activeWindowTitle().toStdString();
    EXPECT_EQ(ringNameOnceSettled(input, bus, ownName, u"file"_s).toStdString(), ownName.toStdString()) << qPrintable(program.log());
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}

// SIGTERM while the browser worker waits on a session bus whose accessibility service never answers:
// the worker is stopped and joined before the program's objects go, and the program ends cleanly.
TEST(BrowserSiteEndToEnd, QuitsWhileTheBrowserWorkerWaitsOnTheBus) {
    PrivateSessionBus session;
    ASSERT_FALSE(session.address().isEmpty());
    HungAccessibilityPeer peer(session.address(), false);
    ASSERT_TRUE(peer.ready());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, session.address());
    environment.remove(u"AT_SPI_BUS_ADDRESS"_s);
    // Else the toolkit's own bridge asks the hung service whether accessibility is on, and waits.
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    {
        ProgramUnderTest first(environment);
        ASSERT_TRUE(first.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first.log());
    }
    // A site menu: the program sets up the reading as it starts, on its worker.
    storeBrowserMenus(u"firefox-esr"_s, u"Firefox Own"_s, u"Local Site"_s, u"127.0.0.1"_s);
    if (HasFatalFailure()) {
        return;
    }
    const int asksBefore = peer.enabledAsks();
    ProgramUnderTest program(environment);
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(waitUntil([&] { return peer.enabledAsks() > asksBefore; })) << qPrintable(program.log());

    QElapsedTimer timer;
    timer.start();
    program.process().terminate();
    ASSERT_TRUE(program.process().waitForFinished(60000)) << qPrintable(program.log());
    RecordProperty("quit_ms", std::to_string(timer.elapsed()));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << qPrintable(program.log());
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    program.process().waitForReadyRead(0);
    const QString log = program.log() + QString::fromUtf8(program.process().readAllStandardError());
    EXPECT_TRUE(log.contains(u"Tessarune ended"_s)) << qPrintable(log);
    EXPECT_FALSE(log.contains(u"Sanitizer"_s)) << qPrintable(log);
}

namespace settings_site {

using namespace test::macKeys;

QString shot(const QString& name) { return test::artifactsDir() + u"/browser-site-settings-"_s + name + u".png"_s; }

// The stored site of the menu named `name`, or nothing.
std::optional<QString> storedSite(const QString& name) {
    MenuStore store(MenusController::makeLiveContainer());
    for (const Menu& menu : test::awaitTask(store.allMenus())) {
        if (menu.name == name) {
            return menu.urlDomain;
        }
    }
    return std::nullopt;
}

// Prints the text of the first element of the application with this role and name.
// Arguments: application name, role, name.
constexpr const char* textScript = R"PY(
app_name, role, name = sys.argv[1], sys.argv[2], sys.argv[3]
for (node, n, r, _) in elements(app_name):
    if r == role and n == name:
        text = node.queryText()
        print("TEXT[%s]" % text.getText(0, text.characterCount))
        break
)PY";

QString fieldText(AccessibilityBus& bus) {
    QString output;
    bus.run(textScript, {u"Tessarune"_s, u"text"_s, u"このメニューを出すサイト（任意）"_s}, output);
    const qsizetype at = output.indexOf(u"TEXT["_s);
    return at < 0 ? u"(no field) "_s + output : output.mid(at + 5).section(u']', 0, 0);
}

// Opens Settings by a second launch on the menu `menu` of the Firefox profile that
// storeBrowserMenus() added.
void openMenuOfFirefoxProfile(ProgramUnderTest& program, AccessibilityBus& bus, LiveInput& input, const QString& menu) {
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());
    for (const QString& row : {u"list item=Firefox 2"_s, u"list item="_s + menu}) {
        QString output;
        const QRect at = bus.locate(u"Tessarune"_s, {row}, output).value(row);
        ASSERT_FALSE(at.isNull()) << qPrintable(row) << "\n" << qPrintable(output);
        input.click(at.center());
    }
}

// Waits until one of the named elements of the program shows and answers its name; empty when none
// does within the client's read ceiling.
QString shownOf(AccessibilityBus& bus, const QStringList& names) {
    static constexpr const char* script = R"PY(
app_name, names = sys.argv[1], sys.argv[2:]
def shown(found):
    for (node, name, role, _) in found:
        try:
            if name in names and node.getState().contains(pyatspi.STATE_SHOWING):
                return name
        except Exception:
            pass
    return None
print("SHOWN[%s]" % shown(poll(app_name, lambda found: shown(found) is not None)))
)PY";
    QString output;
    bus.run(script, QStringList{u"Tessarune"_s} + names, output);
    const qsizetype at = output.indexOf(u"SHOWN["_s);
    const QString name = at < 0 ? QString() : output.mid(at + 6).section(u']', 0, 0);
    return name == u"None"_s ? QString() : name;
}

// Firefox ESR on a page of the test server, the program beside it with a Firefox profile of two menus:
// the browser's own and `siteMenu`, which has no site yet. Accessibility is on before the browser
// starts, as after the first read on a desktop.
class SettingsSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        firefox = QStandardPaths::findExecutable(u"firefox-esr"_s);
        if (firefox.isEmpty()) {
            GTEST_SKIP() << "firefox-esr is not installed (scripts/install-deps.sh installs it)";
        }
        const QString profileDir = home.filePath(u"profile"_s);
        writeQuietFirefoxProfile(profileDir);
        ASSERT_NO_FATAL_FAILURE(startWith(u"firefox-esr"_s, firefox,
                                          {u"-no-remote"_s, u"-profile"_s, profileDir,
                                           u"http://127.0.0.1:%1/alpha.html"_s.arg(server.port())}));
    }

    // The program with a profile of `desktopID` holding the site menu, then the browser started as
    // `executable arguments`, in front on the page alpha.
    void startWith(const QString& desktopID, const QString& executable, const QStringList& arguments) {
        // Chromium's desktop entry, so that a window of Chromium's class is Chromium's to the program.
        writeDesktopEntry(u"chromium"_s, "Chromium");
        ASSERT_TRUE(bus.ready());
        ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true)); // no first-run window
        {
            ProgramUnderTest first(bus.environment());
            ASSERT_TRUE(first.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first.log());
        }
        ASSERT_NO_FATAL_FAILURE(storeBrowserMenus(desktopID, u"Browser Own"_s, siteMenu, siteHost));
        QProcess enable;
        enable.start(u"dbus-send"_s, {u"--bus="_s + bus.environment().value(u"DBUS_SESSION_BUS_ADDRESS"_s),
                                      u"--dest=org.a11y.Bus"_s, u"--print-reply"_s, u"/org/a11y/bus"_s,
                                      u"org.freedesktop.DBus.Properties.Set"_s, u"string:org.a11y.Status"_s,
                                      u"string:IsEnabled"_s, u"variant:boolean:true"_s});
        ASSERT_TRUE(enable.waitForFinished(60000) && enable.exitCode() == 0) << enable.readAllStandardError().toStdString();
        program = std::make_unique<ProgramUnderTest>(bus.environment());
        ASSERT_TRUE(program->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program->log());
        ASSERT_NE(server.port(), 0);
        QProcessEnvironment environment = bus.environment();
        environment.insert(u"HOME"_s, home.path());
        browser.setProcessEnvironment(environment);
        browser.start(executable, arguments);
        ASSERT_TRUE(waitUntil([&] { return activeWindowTitle().startsWith(u"alpha"_s); }, 120000))
            << activeWindowTitle().toStdString();
    }

    // Whether the program has noted `window` in front since `mark`: what tells it from the browser's
    // other windows of its title on its place once Settings is in front. A loaded machine's browser
    // marks its window late, and a Settings opened before that cannot tell them apart.
    bool noted(const QString& window, qsizetype mark) {
        return program->waitForLogSince(mark, u"Noted the accessible frame of window %1 in front"_s.arg(window));
    }
    // Brings the browser's `window` to the front and waits until the program has noted it.
    bool bringToFront(const QString& window) {
        const qsizetype mark = program->logMark();
        return activateWindow(window) && noted(window, mark);
    }

    // Opens Settings by a second launch (it comes in front of the browser) on the site menu.
    void openSiteMenu() {
        ASSERT_NO_FATAL_FAILURE(openMenuOfFirefoxProfile(*program, bus, input, siteMenu));
        ASSERT_FALSE(activeWindowTitle().startsWith(u"alpha"_s)) << "Settings is in front";
    }

    // Presses the read button and waits for that read to end (the program logs it, whatever it took);
    // answers which of `outcomes` the read row shows then, empty when none.
    QString pressRead(const QStringList& outcomes) {
        const QRect button = locate(u"いま開いてるサイトを読む"_s);
        const qsizetype mark = program->logMark();
        input.click(button.center());
        if (!program->waitForLogSince(mark, u"The asked read of the browser found"_s, 120000)) {
            return {};
        }
        return shownOf(bus, outcomes);
    }

    // Presses until the read offers `wanted`: a browser may still be building its accessible tree
    // (the user presses again). Answers what the last read showed.
    QString pressReadUntil(const QString& wanted) {
        QString shown;
        for (int attempt = 0; attempt < 4 && shown != wanted; ++attempt) {
            shown = pressRead({apply, failed});
        }
        return shown;
    }

    QRect locate(const QString& name) {
        QString output;
        const QRect at = bus.locate(u"Tessarune"_s, {name}, output).value(name);
        EXPECT_FALSE(at.isNull()) << qPrintable(name) << "\n" << qPrintable(output);
        return at;
    }

    const QString siteMenu = u"Local Site"_s;
    // The site menu's stored site: with one, reading is allowed from the program's start.
    std::optional<QString> siteHost;
    const QString apply = u"127.0.0.1 に設定"_s, failed = u"読めませんでした（ブラウザ未起動 / 許可されず）"_s;
    QString firefox;
    AccessibilityBus bus;
    std::unique_ptr<ProgramUnderTest> program;
    SiteTestServer server;
    QTemporaryDir home;
    QProcess browser;
    LiveInput input;

    void TearDown() override {
        if (browser.state() != QProcess::NotRunning) {
            BrowserProcessEnd end{browser};
        }
    }
};

} // namespace settings_site

using settings_site::SettingsSiteTest;

// With Settings in front of the browser, the read button reads the page the browser shows, and
// applying it stores the site.
TEST_F(SettingsSiteTest, TheReadButtonReadsTheBrowserBehindSettings) {
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    const QString shown = pressReadUntil(apply);
    QString output;
    const QRect found = bus.locate(u"Tessarune"_s, {apply}, output).value(apply);
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"read"_s));
    ASSERT_FALSE(found.isNull()) << "the button offers the page's site\n" << qPrintable(output) << qPrintable(program->log());
    EXPECT_FALSE(activeWindowTitle().startsWith(u"alpha"_s)) << "Settings stayed in front";
    input.click(found.center());
    EXPECT_TRUE(waitUntil([&] { return settings_site::storedSite(siteMenu) == u"127.0.0.1"_s; }))
        << qPrintable(program->log());
    EXPECT_EQ(settings_site::fieldText(bus).toStdString(), "127.0.0.1");
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"applied"_s));
    EXPECT_TRUE(program->running()) << qPrintable(program->log());
}

// Firefox ESR and Chromium open, Chromium's window on top (a second Firefox ESR whose windows carry
// Chromium's class, which Chromium's desktop entry claims): with Settings in front, the Firefox
// profile's read offers Firefox's page, never Chromium's; with no Firefox window left, it fails
// rather than offer Chromium's.
TEST_F(SettingsSiteTest, TheReadTakesTheProfilesOwnBrowser) {
    QTemporaryDir otherHome;
    const QString otherProfile = otherHome.filePath(u"profile"_s);
    writeQuietFirefoxProfile(otherProfile);
    QProcess other;
    QProcessEnvironment environment = bus.environment();
    environment.insert(u"HOME"_s, otherHome.path());
    other.setProcessEnvironment(environment);
    other.start(firefox, {u"--name"_s, u"chromium"_s, u"--class"_s, u"Chromium"_s, u"-no-remote"_s, u"-profile"_s,
                          otherProfile, u"http://localhost:%1/beta.html"_s.arg(server.port())});
    BrowserProcessEnd endOther{other};
    ASSERT_TRUE(waitUntil([&] { return activeWindowTitle().startsWith(u"beta"_s); }, 120000)) << activeWindowTitle().toStdString();
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());

    const QString firefoxSite = apply, chromiumSite = u"localhost に設定"_s;
    // A browser may still be building its accessible tree: the user presses again.
    const auto pressUntil = [&](const QString& wanted) {
        QString shown;
        for (int attempt = 0; attempt < 6 && shown != wanted && shown != chromiumSite; ++attempt) {
            shown = pressRead({firefoxSite, chromiumSite, failed});
        }
        return shown;
    };
    EXPECT_EQ(pressUntil(firefoxSite).toStdString(), firefoxSite.toStdString()) << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"two-browsers"_s));

    browser.terminate();
    ASSERT_TRUE(browser.waitForFinished(30000));
    EXPECT_EQ(pressUntil(failed).toStdString(), failed.toStdString()) << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"no-firefox-window"_s));
    EXPECT_EQ(settings_site::storedSite(siteMenu), std::nullopt) << "a read stores nothing";
    EXPECT_TRUE(program->running()) << qPrintable(program->log());
}

// A browser that answers slowly (stopped and let run in short turns, as on a crowded machine) is
// waited for: the read a user asked for offers its page, where the trigger's short budget would give up
// on every press (a read outlasts a turn, and a bus call that meets a whole stop waits longer than the
// trigger gives a call). The Settings read has a limit of seconds too, which a browser let run a tenth
// of the time on a saturated machine can still outlast: the user presses again, and so does the test.
TEST_F(SettingsSiteTest, TheReadWaitsForABrowserThatAnswersSlowly) {
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    // Once read while it runs freely, Firefox has built its accessible tree: how long that takes is
    // no part of this test.
    const QString shown = pressReadUntil(apply);
    ASSERT_EQ(shown.toStdString(), apply.toStdString()) << qPrintable(program->log());
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        StoppedInTurns slow(browser.processId(), std::chrono::milliseconds(180), std::chrono::milliseconds(20));
        EXPECT_EQ(pressReadUntil(apply).toStdString(), apply.toStdString()) << qPrintable(program->log());
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"slow-browser"_s));
    EXPECT_TRUE(program->running()) << qPrintable(program->log());
}

// Two windows of Firefox on one page, then a private window of it on that page too: the read takes
// the topmost window whatever the others' titles, and a private window on top gives nothing.
TEST_F(SettingsSiteTest, TheReadTakesTheTopmostOfTwoWindowsOnOnePage) {
    const QString page = u"http://127.0.0.1:%1/alpha.html"_s.arg(server.port());
    const QString first = activeWindowId();
    // A new window of the browser, brought to the page; answers its X window.
    const auto newWindow = [&](const QString& keys, const QString& title) -> QString {
        const QString before = activeWindowId();
        pressBrowserKeys(keys);
        if (!waitUntil([&] { return activeWindowId() != before && !activeWindowId().isEmpty(); }, 60000) ||
            !openInFront(page, [&] { return activeWindowTitle() == title; })) {
            return {};
        }
        return activeWindowId();
    };
    const QString title = activeWindowTitle();
    ASSERT_TRUE(title.startsWith(u"alpha"_s)) << title.toStdString();
    const QString second = newWindow(u"ctrl+n"_s, title);
    ASSERT_FALSE(second.isEmpty()) << activeWindowTitle().toStdString();
    ASSERT_NE(second, first);
    // Apart, so that the private window below can be told from the one above it by its place.
    for (const auto& [window, x] : {std::pair{first, 0}, std::pair{second, 700}}) {
        QProcess::execute(u"xdotool"_s, {u"windowsize"_s, window, u"1000"_s, u"700"_s});
        QProcess::execute(u"xdotool"_s, {u"windowmove"_s, window, QString::number(x), u"200"_s});
    }

    const auto readWithSettingsInFront = [&](const QString& shotName) {
        ASSERT_NO_FATAL_FAILURE(openSiteMenu());
        const QString shown = pressReadUntil(apply);
        QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(shotName));
        EXPECT_EQ(shown.toStdString(), apply.toStdString()) << qPrintable(program->log());
        pressBrowserKeys(u"alt+F4"_s); // Settings closes; the browser's windows keep their order
        ASSERT_TRUE(waitUntil([&] { return activeWindowTitle().startsWith(u"alpha"_s); })) << activeWindowTitle().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(readWithSettingsInFront(u"two-windows"_s));

    const QString privateWindow = newWindow(u"ctrl+shift+p"_s, u"alpha — Mozilla Firefox Private Browsing"_s);
    ASSERT_FALSE(privateWindow.isEmpty()) << activeWindowTitle().toStdString();
    QProcess::execute(u"xdotool"_s, {u"windowsize"_s, privateWindow, u"1000"_s, u"700"_s});
    QProcess::execute(u"xdotool"_s, {u"windowmove"_s, privateWindow, u"300"_s, u"300"_s});
    ASSERT_TRUE(activateWindow(second));
    ASSERT_NO_FATAL_FAILURE(readWithSettingsInFront(u"normal-above-private"_s));

    // The private window on top: nothing, not the page of a window below it.
    ASSERT_TRUE(activateWindow(privateWindow));
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(pressRead({apply, failed}).toStdString(), failed.toStdString()) << qPrintable(program->log());
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"private-on-top"_s));
    EXPECT_EQ(settings_site::storedSite(siteMenu), std::nullopt) << "a read stores nothing";
    EXPECT_TRUE(program->running()) << qPrintable(program->log());
}

// Firefox's windows maximised, on one another: of two windows on one page, and of two pages of one
// title, the read takes the topmost; a private window below a normal one hides nothing, and a private
// window on top gives nothing.
TEST_F(SettingsSiteTest, TheReadTakesTheTopmostOfWindowsOnOnePlace) {
    SiteTestServer otherHost(QHostAddress(u"127.0.0.3"_s));
    ASSERT_NE(otherHost.port(), 0);
    const QString title = activeWindowTitle();
    ASSERT_TRUE(title.startsWith(u"alpha"_s)) << title.toStdString();
    const auto fillScreen = [](const QString& window) {
        QProcess::execute(u"xdotool"_s, {u"windowsize"_s, window, u"100%"_s, u"100%"_s});
        QProcess::execute(u"xdotool"_s, {u"windowmove"_s, window, u"0"_s, u"0"_s});
    };
    // A new window of the browser, on the whole screen, brought to `page`; answers its X window.
    const auto newWindow = [&](const QString& keys, const QString& page, const QString& windowTitle) -> QString {
        const QString before = activeWindowId();
        pressBrowserKeys(keys);
        if (!waitUntil([&] { return activeWindowId() != before && !activeWindowId().isEmpty(); }, 60000) ||
            !openInFront(page, [&] { return activeWindowTitle() == windowTitle; })) {
            return {};
        }
        fillScreen(activeWindowId());
        return activeWindowId();
    };
    const auto readWithSettingsInFront = [&](const QStringList& outcomes, const QString& shotName) -> QString {
        [&] { ASSERT_NO_FATAL_FAILURE(openSiteMenu()); }();
        QString shown;
        for (int attempt = 0; attempt < 4 && shown != outcomes.front(); ++attempt) {
            shown = pressRead(outcomes);
        }
        QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(shotName));
        // Settings closes; the browser's windows keep their order, and the one in front is noted
        // (reading is allowed from the first press on).
        const qsizetype mark = program->logMark();
        pressBrowserKeys(u"alt+F4"_s);
        waitUntil([&] { return activeWindowTitle().startsWith(u"alpha"_s); });
        EXPECT_TRUE(noted(activeWindowId(), mark)) << qPrintable(program->log());
        return shown;
    };
    const QString first = activeWindowId();
    fillScreen(first);
    const QString otherSite = u"127.0.0.3 に設定"_s;

    const QString second = newWindow(u"ctrl+n"_s, u"http://127.0.0.1:%1/alpha.html"_s.arg(server.port()), title);
    ASSERT_FALSE(second.isEmpty()) << activeWindowTitle().toStdString();
    EXPECT_EQ(readWithSettingsInFront({apply, failed}, u"one-place-one-page"_s).toStdString(), apply.toStdString())
        << qPrintable(program->log());

    // The top window on another host's page of the same title.
    ASSERT_TRUE(activateWindow(second));
    ASSERT_TRUE(openInFront(u"http://127.0.0.3:%1/alpha.html"_s.arg(otherHost.port()),
                            [&] { return otherHost.served(u"alpha"_s) > 0 && activeWindowTitle() == title; }));
    EXPECT_EQ(readWithSettingsInFront({otherSite, apply, failed}, u"one-place-two-pages"_s).toStdString(), otherSite.toStdString())
        << qPrintable(program->log());

    const QString privateWindow = newWindow(u"ctrl+shift+p"_s, u"http://127.0.0.1:%1/alpha.html"_s.arg(server.port()),
                                            u"alpha — Mozilla Firefox Private Browsing"_s);
    ASSERT_FALSE(privateWindow.isEmpty()) << activeWindowTitle().toStdString();
    ASSERT_TRUE(bringToFront(second)) << qPrintable(program->log());
    EXPECT_EQ(readWithSettingsInFront({otherSite, apply, failed}, u"one-place-private-below"_s).toStdString(),
              otherSite.toStdString())
        << qPrintable(program->log());

    ASSERT_TRUE(activateWindow(privateWindow));
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    EXPECT_EQ(pressRead({otherSite, apply, failed}).toStdString(), failed.toStdString()) << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"one-place-private-on-top"_s));
    EXPECT_EQ(settings_site::storedSite(siteMenu), std::nullopt) << "a read stores nothing";
    EXPECT_TRUE(program->running()) << qPrintable(program->log());
}

namespace settings_site {

// Chromium on a page of the test server, in a fresh profile, with nothing of its own going to the
// network; the program beside it with a Chromium profile of two menus.
class ChromiumSiteTest : public SettingsSiteTest {
protected:
    void SetUp() override {
        const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
        if (chromium.isEmpty()) {
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
        }
        QStringList arguments{u"--user-data-dir="_s + home.filePath(u"chromium"_s),
                              u"--disable-background-networking"_s,
                              u"--disable-component-update"_s,
                              u"--disable-sync"_s,
                              u"--disable-quic"_s,
                              u"--no-first-run"_s,
                              u"--no-default-browser-check"_s,
                              u"--password-store=basic"_s,
                              u"http://127.0.0.1:%1/alpha.html"_s.arg(server.port())};
        if (::geteuid() == 0) {
            arguments.prepend(u"--no-sandbox"_s); // its sandbox refuses to run as root
        }
        if (forceRendererAccessibility) {
            arguments.prepend(u"--force-renderer-accessibility"_s);
        }
        ASSERT_NO_FATAL_FAILURE(startWith(u"chromium"_s, chromium, arguments));
    }

    // Every window's page built for readers, covered or not; as people start it, Chromium builds a
    // page only once its window shows after accessibility came on.
    bool forceRendererAccessibility = true;

    static void fillScreen(const QString& window) {
        QProcess::execute(u"xdotool"_s, {u"windowsize"_s, window, u"100%"_s, u"100%"_s});
        QProcess::execute(u"xdotool"_s, {u"windowmove"_s, window, u"0"_s, u"0"_s});
    }
};

} // namespace settings_site

using settings_site::ChromiumSiteTest;

// Chromium's windows on one another all say they show: the program notes which one its browser
// marks active as each comes to the front. Of two pages of one title the read takes the topmost, of
// two windows on one page that page; an incognito window (whose X title is a normal window's) below a normal one hides nothing, and on top
// gives nothing, not the site of a window below it.
TEST_F(ChromiumSiteTest, TheReadTakesTheTopmostOfWindowsOnOnePlace) {
    SiteTestServer third(QHostAddress(u"127.0.0.3"_s)), fifth(QHostAddress(u"127.0.0.5"_s));
    ASSERT_NE(third.port(), 0);
    ASSERT_NE(fifth.port(), 0);
    const QString title = activeWindowTitle();
    const auto newWindow = [&](const QString& keys, const QString& page, SiteTestServer& host) -> QString {
        const QString before = activeWindowId();
        const qsizetype mark = program->logMark();
        pressBrowserKeys(keys);
        if (!waitUntil([&] { return activeWindowId() != before && !activeWindowId().isEmpty(); }, 60000) ||
            !openInFront(page, [&] { return host.served(u"alpha"_s) > 0 && activeWindowTitle() == title; })) {
            return {};
        }
        fillScreen(activeWindowId());
        return noted(activeWindowId(), mark) ? activeWindowId() : QString();
    };
    const QString thirdSite = u"127.0.0.3 に設定"_s, fifthSite = u"127.0.0.5 に設定"_s;
    const QStringList outcomes{thirdSite, fifthSite, apply, failed};
    const auto readWithSettingsInFront = [&](const QString& wanted, const QString& shotName) -> QString {
        [&] { ASSERT_NO_FATAL_FAILURE(openSiteMenu()); }();
        // Chromium builds its tree once asked: the user presses again.
        QString shown;
        for (int attempt = 0; attempt < 4 && shown != wanted; ++attempt) {
            shown = pressRead(outcomes);
        }
        QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(shotName));
        pressBrowserKeys(u"alt+F4"_s); // Settings closes; the browser's windows keep their order
        waitUntil([&] { return activeWindowTitle() == title; });
        return shown;
    };
    const QString first = activeWindowId();
    fillScreen(first);
    // The first press is the go-ahead for reading: windows are noted from then on.
    EXPECT_EQ(readWithSettingsInFront(apply, u"chromium-one-window"_s).toStdString(), apply.toStdString())
        << qPrintable(program->log());

    const QString second = newWindow(u"ctrl+n"_s, u"http://127.0.0.3:%1/alpha.html"_s.arg(third.port()), third);
    ASSERT_FALSE(second.isEmpty()) << activeWindowTitle().toStdString() << qPrintable(program->log());
    EXPECT_EQ(readWithSettingsInFront(thirdSite, u"chromium-two-pages"_s).toStdString(), thirdSite.toStdString())
        << qPrintable(program->log());

    ASSERT_TRUE(bringToFront(first)) << qPrintable(program->log());
    EXPECT_EQ(readWithSettingsInFront(apply, u"chromium-two-pages-other-on-top"_s).toStdString(), apply.toStdString())
        << qPrintable(program->log());

    // Both windows on one page.
    const auto servedBefore = third.served(u"alpha"_s);
    ASSERT_TRUE(openInFront(u"http://127.0.0.3:%1/alpha.html"_s.arg(third.port()),
                            [&] { return third.served(u"alpha"_s) > servedBefore && activeWindowTitle() == title; }));
    EXPECT_EQ(readWithSettingsInFront(thirdSite, u"chromium-one-page"_s).toStdString(), thirdSite.toStdString())
        << qPrintable(program->log());

    const QString incognito = newWindow(u"ctrl+shift+n"_s, u"http://127.0.0.5:%1/alpha.html"_s.arg(fifth.port()), fifth);
    ASSERT_FALSE(incognito.isEmpty()) << activeWindowTitle().toStdString() << qPrintable(program->log());
    ASSERT_TRUE(bringToFront(second)) << qPrintable(program->log());
    EXPECT_EQ(readWithSettingsInFront(thirdSite, u"chromium-incognito-below"_s).toStdString(), thirdSite.toStdString())
        << qPrintable(program->log());

    ASSERT_TRUE(bringToFront(incognito)) << qPrintable(program->log());
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    EXPECT_EQ(pressRead(outcomes).toStdString(), failed.toStdString()) << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"chromium-incognito-on-top"_s));
    EXPECT_EQ(settings_site::storedSite(siteMenu), std::nullopt) << "a read stores nothing";
    EXPECT_TRUE(program->running()) << qPrintable(program->log());
}

namespace settings_site {

// Chromium started with reading allowed all along (the site menu has a site of its own).
class ChromiumAllowedSiteTest : public ChromiumSiteTest {
protected:
    void SetUp() override {
        siteHost = u"127.0.0.9"_s;
        ChromiumSiteTest::SetUp();
    }
};

} // namespace settings_site

using settings_site::ChromiumAllowedSiteTest;

// Reading allowed all along, Chromium started: each of its windows is noted as it comes to the front
// from the browser's start, with no read before, so that the first read, with two windows of one
// title maximised on one another, offers the topmost window's site.
TEST_F(ChromiumAllowedSiteTest, TheFirstReadAfterTheBrowsersStartTakesTheTopmostWindow) {
    SiteTestServer third(QHostAddress(u"127.0.0.3"_s));
    ASSERT_NE(third.port(), 0);
    const QString title = activeWindowTitle();
    const QString first = activeWindowId();
    fillScreen(first);
    EXPECT_TRUE(noted(first, 0)) << "the window in front as the browser started\n" << qPrintable(program->log());

    const qsizetype mark = program->logMark();
    pressBrowserKeys(u"ctrl+n"_s);
    ASSERT_TRUE(waitUntil([&] { return activeWindowId() != first && !activeWindowId().isEmpty(); }, 60000));
    ASSERT_TRUE(openInFront(u"http://127.0.0.3:%1/alpha.html"_s.arg(third.port()),
                            [&] { return third.served(u"alpha"_s) > 0 && activeWindowTitle() == title; }));
    const QString second = activeWindowId();
    fillScreen(second);
    EXPECT_TRUE(noted(second, mark)) << qPrintable(program->log());

    const QString thirdSite = u"127.0.0.3 に設定"_s;
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    // A browser still busy with its new window may need the user to press again; one that cannot tell
    // its windows apart fails every time.
    QString shown;
    for (int attempt = 0; attempt < 4 && shown != thirdSite; ++attempt) {
        shown = pressRead({thirdSite, apply, failed});
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"chromium-first-read"_s));
    EXPECT_EQ(shown.toStdString(), thirdSite.toStdString()) << qPrintable(program->log());
    EXPECT_EQ(settings_site::storedSite(siteMenu), u"127.0.0.9"_s) << "a read stores nothing";
    EXPECT_TRUE(program->running()) << qPrintable(program->log());
}

namespace stacked_chromium_e2e {

// Chromium as people start it.
class PlainChromiumSiteTest : public settings_site::ChromiumSiteTest {
protected:
    void SetUp() override {
        forceRendererAccessibility = false;
        ChromiumSiteTest::SetUp();
    }
};

} // namespace stacked_chromium_e2e

using stacked_chromium_e2e::PlainChromiumSiteTest;

// Two Chromium windows maximised on one another, on one page, last in front before reading was
// allowed: the read cannot tell them apart, and the covered one has built no page since accessibility
// came on, but they show one site, which the read gives.
TEST_F(PlainChromiumSiteTest, WindowsOnOnePlaceShowingOneSiteGiveIt) {
    const QString title = activeWindowTitle();
    const QString first = activeWindowId();
    fillScreen(first);
    pressBrowserKeys(u"ctrl+n"_s);
    ASSERT_TRUE(waitUntil([&] { return activeWindowId() != first && !activeWindowId().isEmpty(); }, 60000));
    const int served = server.served(u"alpha"_s);
    ASSERT_TRUE(openInFront(u"http://127.0.0.1:%1/alpha.html"_s.arg(server.port()),
                            [&] { return server.served(u"alpha"_s) > served && activeWindowTitle() == title; }))
        << activeWindowTitle().toStdString();
    fillScreen(activeWindowId());

    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    QElapsedTimer reading;
    reading.start();
    const QString shown = pressReadUntil(apply);
    RecordProperty("read_until_offered_ms", int(reading.elapsed()));
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"chromium-stacked-one-site"_s));
    EXPECT_EQ(shown.toStdString(), apply.toStdString()) << qPrintable(program->log());
    EXPECT_EQ(settings_site::storedSite(siteMenu), std::nullopt) << "a read stores nothing";
}

// A site typed in the field and left with Tab is stored: Settings opened again shows it, and the
// hotkey over the browser's page opens that menu.
TEST_F(SettingsSiteTest, ASiteTypedAndLeftWithTabIsStored) {
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    input.click(locate(u"text=このメニューを出すサイト（任意）"_s).center());
    for (const std::uint16_t k : {settings_site::macOne, settings_site::macTwo, settings_site::macSeven, settings_site::macPeriod,
                                  settings_site::macZero, settings_site::macPeriod, settings_site::macZero,
                                  settings_site::macPeriod, settings_site::macOne}) {
        input.chord({live::key(k)});
    }
    ASSERT_TRUE(waitUntil([&] { return settings_site::fieldText(bus) == u"127.0.0.1"_s; })) << qPrintable(settings_site::fieldText(bus));
    EXPECT_EQ(settings_site::storedSite(siteMenu), std::nullopt) << "typing alone stores nothing";
    input.chord({live::key(settings_site::macTab)});
    EXPECT_TRUE(waitUntil([&] { return settings_site::storedSite(siteMenu) == u"127.0.0.1"_s; }))
        << qPrintable(program->log());
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"typed-left"_s));

    // Closed and opened again, the field shows what is stored.
    pressBrowserKeys(u"alt+F4"_s);
    ASSERT_TRUE(waitUntil([&] { return !activeWindowTitle().isEmpty() && activeWindowTitle().startsWith(u"alpha"_s); }))
        << activeWindowTitle().toStdString();
    ASSERT_NO_FATAL_FAILURE(openSiteMenu());
    EXPECT_TRUE(waitUntil([&] { return settings_site::fieldText(bus) == u"127.0.0.1"_s; }))
        << qPrintable(settings_site::fieldText(bus));
    QGuiApplication::primaryScreen()->grabWindow(0).save(settings_site::shot(u"reopened"_s));
    pressBrowserKeys(u"alt+F4"_s);
    ASSERT_TRUE(waitUntil([&] { return activeWindowTitle().startsWith(u"alpha"_s); })) << activeWindowTitle().toStdString();
    EXPECT_EQ(browser_site_e2e::ringNameOnceSettled(input, bus, siteMenu, u"typed"_s).toStdString(), siteMenu.toStdString())
        << qPrintable(program->log());
}

// The accessibility bus goes silent (a stopped bus daemon: the connection is taken, nothing is
// said) while Settings is open: a press of the read button gives up by the read's limit, and
// SIGTERM, or Ctrl+Q in Settings, still ends the program. The toolkit's own bridge, which joined the
// bus at start, and the test's screen-reader client keep a bus that answers.
TEST(BrowserSiteEndToEnd, AnAccessibilityBusThatNeverAnswersHoldsNoQuit) {
    if (QStandardPaths::findExecutable(u"firefox-esr"_s).isEmpty()) {
        GTEST_SKIP() << "firefox-esr is not installed (scripts/install-deps.sh installs it): its desktop entry names the "
                        "profile's browser";
    }
    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    PrivateSessionBus session;
    ASSERT_FALSE(session.address().isEmpty());
    QProcessEnvironment environment = bus.environment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, session.address());
    OtherClient client;

    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true)); // no first-run window
    {
        ProgramUnderTest first(environment);
        ASSERT_TRUE(first.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first.log());
    }
    const QString siteMenu = u"Local Site"_s;
    storeBrowserMenus(u"firefox-esr"_s, u"Firefox Own"_s, siteMenu, std::nullopt);
    if (HasFatalFailure()) {
        return;
    }
    // A window of the profile's browser, so that the read has one to ask the bus about.
    ProbeWindow window(client, "firefox-esr", "Firefox-esr", std::uint32_t(::getpid()));
    LiveInput input;

    for (const bool bySignal : {true, false}) {
        const std::string quit = bySignal ? "sigterm" : "ctrl_q";
        SCOPED_TRACE(quit);
        SilentAccessibilityBus silent(session.address(), bus.clientEnvironment().value(u"AT_SPI_BUS_ADDRESS"_s));
        ASSERT_TRUE(silent.ready());
        ProgramUnderTest program(environment);
        ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
        ASSERT_NO_FATAL_FAILURE(settings_site::openMenuOfFirefoxProfile(program, bus, input, siteMenu));
        const QString readButton = u"いま開いてるサイトを読む"_s;
        QString output;
        const QRect read = bus.locate(u"Tessarune"_s, {readButton}, output).value(readButton);
        ASSERT_FALSE(read.isNull()) << qPrintable(output);

        silent.goSilent();
        const int connectionsBefore = silent.connections();
        input.click(read.center());
        // The read has reached the silent bus: the quit comes while it waits there.
        ASSERT_TRUE(waitUntil([&] { return silent.connections() > connectionsBefore; }, 30000)) << qPrintable(program.log());
        QElapsedTimer timer;
        timer.start();
        if (bySignal) {
            program.process().terminate();
        } else {
            input.chord({key(macCommand), key(macQ)});
        }
        // Without a bound the quit waits for ever; the ceiling is only a loaded machine's slack.
        const bool ended =
            program.process().state() == QProcess::NotRunning || program.process().waitForFinished(20000);
        RecordProperty("quit_ms_" + quit, std::to_string(timer.elapsed()));
        std::printf("quit by %s while the read waits on the bus: %lld ms\n", quit.c_str(), timer.elapsed());
        EXPECT_TRUE(ended) << qPrintable(program.log());
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << qPrintable(program.log());
        EXPECT_TRUE(program.log().contains(u"Tessarune ended"_s)) << qPrintable(program.log());
    }
}

} // namespace browser_site_e2e
