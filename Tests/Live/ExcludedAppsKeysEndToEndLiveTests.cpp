#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace excluded_keys_e2e {

using live::key;

using namespace test::macKeys;

// The excluded applications as the global settings file holds them now.
std::vector<QString> storedExclusions() {
    auto store = std::make_shared<GlobalSettingsStore>(UserDefaults(), AppPaths::dataDir() + u"/excluded_apps.json"_s,
                                                       AppPaths::dataDir() + u"/global_hotkey.json"_s);
    auto reading = store->current();
    return test::awaitTask(std::move(reading)).excludedBundleIDs;
}

// Waits until the elements with the keyboard focus are others than `previous` and prints them as
// "FOCUS role=name | ..." (the same as before when nothing moved in 60 s). An item of a list may
// keep its focused state beside the widget that has the focus now. Arguments: application name,
// previous.
constexpr const char* focusScript = R"PY(
app_name, previous = sys.argv[1], sys.argv[2]

def focused(found):
    result = []
    for (node, name, role, _) in found:
        try:
            if role not in ("frame", "window", "application") and node.getState().contains(pyatspi.STATE_FOCUSED):
                result.append("%s=%s" % (role, name))
        except Exception:
            pass
    return " | ".join(result)

found = poll(app_name, lambda f: focused(f) != previous)
print("FOCUS %s" % focused(found))
)PY";

// Waits until every named element is there, whatever its role; exits 2 when one is missing after
// 60 s. Arguments: application name, the names.
constexpr const char* namesShownScript = R"PY(
app_name, wanted = sys.argv[1], set(sys.argv[2:])
found = poll(app_name, lambda f: wanted <= {name for (_, name, _, _) in f})
missing = wanted - {name for (_, name, _, _) in found}
if missing:
    print("MISSING %s" % ", ".join(sorted(missing)))
    sys.exit(2)
)PY";

// Tab (or Shift+Tab, `back`) until `wanted` ("role=name") has the focus; each key waits for the focus
// to move.
bool tabTo(live::AccessibilityBus& bus, live::LiveInput& input, const QString& wanted, bool back, QString& trail) {
    QString output;
    const auto focusedNow = [&](const QString& previous) {
        bus.run(focusScript, {u"Tessarune"_s, previous}, output);
        return output.section(u"FOCUS "_s, 1).trimmed();
    };
    const auto reached = [&](const QString& now) { return now.split(u" | "_s).contains(wanted); };
    QString now = focusedNow(u"-"_s);
    trail = now;
    for (int step = 0; step < 24 && !reached(now); ++step) {
        if (back) {
            input.chord({key(macShift), key(macTab)});
        } else {
            input.chord({key(macTab)});
        }
        now = focusedNow(now);
        trail += u" > "_s + now;
    }
    return reached(now);
}

} // namespace excluded_keys_e2e

using namespace excluded_keys_e2e;

// Settings opened by a second launch and driven by the keys alone: Shift+Tab to the settings list, End and
// Up onto the excluded applications, Tab into the search, typed letters, Down twice onto the second
// match and Return exclude it in the global settings file; Return again lets it go; Tab onto the list
// and Space exclude it again.
TEST(ExcludedAppsKeysEndToEnd, AnApplicationIsExcludedAndLetGoWithTheKeysAlone) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true)); // no first-run window
    live::writeDesktopEntry(u"kbd-alpha"_s, "Kbd Alpha");
    live::writeDesktopEntry(u"kbd-beta"_s, "Kbd Beta");
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    live::ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(storedExclusions().empty());
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());

    live::LiveInput input;
    QString trail;
    ASSERT_TRUE(tabTo(bus, input, u"list=設定"_s, true, trail)) << qPrintable(trail);
    input.chord({key(macEnd)}); // About
    input.chord({key(macUp)});  // the excluded applications
    ASSERT_TRUE(tabTo(bus, input, u"text=アプリを検索"_s, false, trail)) << qPrintable(trail);
    for (const std::uint16_t letter : {40, 11, 2}) { // k b d
        input.chord({key(letter)});
    }
    // The installed applications are scanned when the pane first shows: the matches come with it.
    QString output;
    ASSERT_EQ(bus.run(namesShownScript, {u"Tessarune"_s, u"Kbd Alpha"_s, u"Kbd Beta"_s}, output), 0) << qPrintable(output);
    input.chord({key(macDown)});
    input.chord({key(macDown)});
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/excluded-apps-keys.png"_s);
    input.chord({key(macReturn)});
    EXPECT_TRUE(live::waitUntil([] { return storedExclusions() == std::vector<QString>{u"kbd-beta"_s}; }))
        << "Return excludes the second match\n" << qPrintable(program.log());

    // The row moved to the other excluded ones; the ring went with it.
    input.chord({key(macReturn)});
    EXPECT_TRUE(live::waitUntil([] { return storedExclusions().empty(); }))
        << "Return again lets it go\n" << qPrintable(program.log());

    // The rows are one named list and one Tab stop: Tab enters it, Space flips the current row's
    // switch, and the next Tab leaves the list, not onto a switch.
    ASSERT_TRUE(tabTo(bus, input, u"list=除外するアプリ"_s, false, trail)) << qPrintable(trail);
    input.chord({key(macSpace)});
    EXPECT_TRUE(live::waitUntil([] { return storedExclusions() == std::vector<QString>{u"kbd-beta"_s}; }))
        << "Space in the list excludes the current row\n" << qPrintable(program.log());
    input.chord({key(macTab)});
    bus.run(focusScript, {u"Tessarune"_s, u"list=除外するアプリ"_s}, output);
    EXPECT_FALSE(output.contains(u"check box="_s) || output.contains(u"list=除外するアプリ"_s)) << qPrintable(output);
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}
