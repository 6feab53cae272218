#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "TessaruneApp/AccessibilityBrowserScriptRunner.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

// Settings' read takes the windows of the profile's own browser only: with Firefox ESR, Chromium
// and Chrome open, each browser's read gets its own processes, whichever desktop id names it; the
// windows of this program and of applications without an id are never among them.
TEST(AccessibilityBrowserScriptRunner, TheReadOfABrowserTakesItsOwnProcessesOnly) {
    FakeWindowSystem windows;
    FakeDesktopAppIndex apps;
    const auto window = [&](std::uint64_t id, std::optional<std::int32_t> pid, const QString& app) {
        windows.windows.push_back(WindowInfo{id, pid, app, app});
        apps.applications.insert(id, app.startsWith(u'/') ? WindowApplication{std::nullopt, app}
                                                          : WindowApplication{app, std::nullopt});
    };
    const auto ownPid = std::int32_t(QCoreApplication::applicationPid());
    window(1, 100, u"firefox-esr"_s);
    window(2, 200, u"chromium"_s);
    window(3, 100, u"firefox-esr"_s); // its second window
    window(4, 300, u"google-chrome"_s);
    window(5, 400, u"firefox"_s);     // the other Firefox: the same browser to the reader
    window(6, ownPid, u"firefox-esr"_s);
    window(7, std::nullopt, u"firefox-esr"_s);
    window(8, 500, u"/opt/firefox/firefox"_s);

    struct Case {
        QString profileKey;
        std::vector<std::uint32_t> processes;
    };
    const Case cases[] = {
        {u"firefox-esr"_s, {100, 400}},
        {u"chromium"_s, {200}},
        {u"com.google.Chrome"_s, {300}},
        {u"brave-browser"_s, {}},
    };
    for (const Case& c : cases) {
        const std::optional<QString> script = BrowserDomainReader::script(c.profileKey);
        ASSERT_TRUE(script) << qPrintable(c.profileKey);
        EXPECT_EQ(AccessibilityBrowserScriptRunner::processesOf(*script, windows, apps), c.processes)
            << qPrintable(c.profileKey);
    }
}
