#include "Live/AtSpiSupport.hpp"
#include "Live/BrowserSiteSupport.hpp"
#include "Support/TestFiles.hpp"

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"
#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Features/LurelRing/Browser/BrowserSiteReader.hpp"
#include "Features/LurelRing/Triggers/FrontmostMenuRules.hpp"
#include "Platform/Linux/AtspiBusTabReader.hpp"
#include "TessaruneApp/AccessibilityBrowserScriptRunner.hpp"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace {

// Which browser the test drives: Firefox ESR, or Chromium when TESSARUNE_SITE_BROWSER=chromium
// (scripts/browser-site-chromium.sh).
struct DrivenBrowser {
    QString desktopID;
    QString executable;
    QString privateWindowKeys;
    bool joinsWhileRunning; // Chromium reads only what started with accessibility on
};

DrivenBrowser drivenBrowser() {
    if (qEnvironmentVariable("TESSARUNE_SITE_BROWSER") == u"chromium"_s) {
        return {u"chromium"_s, QStandardPaths::findExecutable(u"chromium"_s), u"ctrl+shift+n"_s, false};
    }
    return {u"firefox-esr"_s, QStandardPaths::findExecutable(u"firefox-esr"_s), u"ctrl+shift+p"_s, true};
}

QString activeWindowID() {
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, {u"getactivewindow"_s});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

} // namespace

// A browser on a session of the test's own: accessibility is off until the reading is allowed, then
// the ring's menu follows the site of the front tab across tabs and windows; a page without a site
// and a private window give the browser's own menu.
TEST(BrowserSiteLive, TheFrontTabsSiteChoosesTheMenu) {
    const DrivenBrowser driven = drivenBrowser();
    if (driven.executable.isEmpty()) {
        GTEST_SKIP() << driven.desktopID.toStdString() << " is not installed (scripts/install-deps.sh installs firefox-esr)";
    }
    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    SiteTestServer server;
    ASSERT_NE(server.port(), 0);
    const QString origin = u"http://127.0.0.1:%1/"_s.arg(server.port());
    const QString other = u"http://localhost:%1/"_s.arg(server.port());

    QTemporaryDir home;
    const QString profileDir = home.filePath(u"profile"_s);
    writeQuietFirefoxProfile(profileDir);
    const QString localPage = home.filePath(u"local.html"_s);
    test::writeFile(localPage, "<html><head><title>Local</title></head><body>Local</body></html>");

    auto runner = std::make_shared<AccessibilityBrowserScriptRunner>(std::make_unique<AtspiBusTabReader>(
        std::chrono::milliseconds(200), std::chrono::milliseconds(100),
        bus.environment().value(u"DBUS_SESSION_BUS_ADDRESS"_s)));
    BrowserDomainReader::setScriptRunner(runner);
    struct RunnerReset {
        ~RunnerReset() { BrowserDomainReader::setScriptRunner(nullptr); }
    } reset;

    const auto allow = [] {
        BrowserDomainReader::allowReading();
        EXPECT_TRUE(waitUntil([] { return BrowserDomainReader::takeRestartNotice(); }))
            << "accessibility was off on this session: the user hears about running browsers";
    };
    if (!driven.joinsWhileRunning) {
        allow();
    }
    QProcess browser;
    QProcessEnvironment environment = bus.environment();
    environment.insert(u"HOME"_s, home.path());
    browser.setProcessEnvironment(environment);
    const QStringList pages{origin + u"alpha.html"_s, other + u"beta.html"_s};
    if (driven.joinsWhileRunning) {
        browser.start(driven.executable, QStringList{u"-profile"_s, profileDir, u"-no-remote"_s} + pages);
    } else {
        QStringList arguments{u"--user-data-dir="_s + profileDir, u"--no-first-run"_s, u"--no-default-browser-check"_s,
                              u"--password-store=basic"_s, u"--disable-gpu"_s};
        if (geteuid() == 0) {
            arguments << u"--no-sandbox"_s; // its sandbox refuses to run as root
        }
        browser.start(driven.executable, arguments + pages);
    }
    BrowserProcessEnd end{browser};
    ASSERT_TRUE(waitUntil([&] { return activeWindowTitle().startsWith(u"alpha"_s); }, 120000)) << activeWindowTitle().toStdString();

    if (driven.joinsWhileRunning) {
        // Nothing is read before the user allows it, even with the browser in front.
        EXPECT_EQ(runner->run({}), std::nullopt);
        allow();
    }

    const QUuid profileID = QUuid::createUuid(), ownMenu = QUuid::createUuid(), alphaMenu = QUuid::createUuid(),
                betaMenu = QUuid::createUuid();
    const std::vector<Profile> profiles{Profile(profileID, u"Browser"_s, driven.desktopID, std::nullopt,
                                                {ownMenu, alphaMenu, betaMenu}, ownMenu)};
    const std::vector<Menu> menus{
        Menu(ownMenu, profileID, u"Firefox"_s),
        Menu(alphaMenu, profileID, u"Alpha"_s, MenuType::pie, std::nullopt, {}, {}, u"127.0.0.1"_s),
        Menu(betaMenu, profileID, u"Beta"_s, MenuType::pie, std::nullopt, {}, {}, u"localhost"_s),
    };
    const LiveBrowserSiteReader browsers;
    const auto menuInFront = [&]() -> std::optional<QUuid> {
        const std::optional<FrontmostAppMenu> menu =
            FrontmostMenuRules::resolve(driven.desktopID, profiles, menus, browsers);
        return menu ? std::optional<QUuid>(menu->id) : std::nullopt;
    };

    // Firefox joins the accessibility bus once it is on, while running.
    ASSERT_TRUE(waitUntil([&] { return menuInFront() == alphaMenu; }, 60000));
    // What deciding the ring's menu costs with the browser in front, against an application that is
    // no browser (figures only: the machine's load decides them).
    const auto medianMs = [&](const QString& key) {
        std::vector<double> samples;
        for (int i = 0; i < 31; ++i) {
            QElapsedTimer timer;
            timer.start();
            FrontmostMenuRules::resolve(key, profiles, menus, browsers);
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    };
    const double browserMs = medianMs(driven.desktopID);
    const double otherMs = medianMs(u"org.gnome.TextEditor"_s);
    RecordProperty("site_menu_decision_p50_ms", QString::number(browserMs, 'f', 2).toStdString());
    RecordProperty("other_app_decision_p50_ms", QString::number(otherMs, 'f', 3).toStdString());
    std::printf("menu decision p50: %s in front %.2f ms, other application %.3f ms\n", qPrintable(driven.desktopID), browserMs, otherMs);

    pressBrowserKeys(u"ctrl+Tab"_s);
    EXPECT_TRUE(waitUntil([&] { return menuInFront() == betaMenu; }, 60000)) << "the other tab's site";
    pressBrowserKeys(u"ctrl+Tab"_s);
    EXPECT_TRUE(waitUntil([&] { return menuInFront() == alphaMenu; }, 60000)) << "back to the first tab";

    // A second window showing a local file: no site, so the browser's own menu.
    const QString firstWindow = activeWindowID();
    pressBrowserKeys(u"ctrl+n"_s);
    ASSERT_TRUE(waitUntil([&] { return activeWindowID() != firstWindow; }, 60000));
    EXPECT_TRUE(openInFront(u"file://"_s + localPage, [&] { return runner->run({}) == u"file://"_s + localPage; }));
    EXPECT_EQ(menuInFront(), ownMenu);

    // A private window on a site with a menu: its address is never read.
    const int servedBefore = server.served(u"alpha"_s);
    const QString plainWindow = activeWindowID();
    pressBrowserKeys(driven.privateWindowKeys);
    ASSERT_TRUE(waitUntil([&] { const QString id = activeWindowID(); return id != plainWindow && id != firstWindow; }, 60000));
    ASSERT_TRUE(openInFront(origin + u"alpha.html"_s, [&] {
        return server.served(u"alpha"_s) > servedBefore && activeWindowTitle().startsWith(u"alpha"_s);
    })) << activeWindowTitle().toStdString();
    EXPECT_EQ(runner->run({}), std::nullopt);
    EXPECT_EQ(menuInFront(), ownMenu);
}


// A trigger's read over a browser window while the accessibility bus never answers: the read gives
// up, and the next one reaches the bus while its caller waits, however patient that caller is,
// though the reader's own budget is an hour: the read given up on ended by its caller's limit. A stop
// then ends the read that waits on the bus.
TEST(BrowserSiteLive, AHungAccessibilityBusCostsEachTriggerItsLimitOnly) {
    PrivateSessionBus session;
    const QString address = session.address();
    ASSERT_FALSE(address.isEmpty());
    HungAccessibilityPeer peer(address);
    ASSERT_TRUE(peer.ready());

    // A browser's window in front, of a process that is not this one.
    OtherClient client;
    ProbeWindow window(client, "firefox-esr", "Firefox-esr", 1);
    if (!waitUntil([&] { return client.activeWindow() == window.id(); }, 5000)) {
        QProcess::execute(u"xdotool"_s, {u"windowactivate"_s, QString::number(window.id())});
    }
    ASSERT_TRUE(waitUntil([&] { return client.activeWindow() == window.id(); }));

    auto runner = std::make_shared<AccessibilityBrowserScriptRunner>(
        std::make_unique<AtspiBusTabReader>(std::chrono::hours(1), std::chrono::milliseconds(100), address));
    BrowserDomainReader::setScriptRunner(runner);
    struct RunnerReset {
        ~RunnerReset() {
            BrowserDomainReader::setScriptRunner(nullptr);
            BrowserDomainReader::stop();
        }
    } reset;
    BrowserDomainReader::allowReading();
    ASSERT_TRUE(waitUntil([&] { return peer.enabledAsks() > 0; }));

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(BrowserDomainReader::domain(u"firefox-esr"_s), std::nullopt);
    RecordProperty("given_up_read_ms", std::to_string(timer.elapsed()));
    std::future<std::optional<QString>> patient = std::async(std::launch::async, [] {
        return BrowserDomainReader::domain(u"firefox-esr"_s, std::chrono::minutes(1));
    });
    EXPECT_TRUE(waitUntil([&] { return peer.addressAsks() >= 2; }))
        << "the next read reached the bus " << peer.addressAsks() - 1 << " times";
    BrowserDomainReader::stop();
    EXPECT_EQ(patient.get(), std::nullopt);
    EXPECT_EQ(peer.addressAsks(), 2) << "the read given up on never ran again";
}
