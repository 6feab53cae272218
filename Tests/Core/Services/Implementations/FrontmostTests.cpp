/*
 * Checks how an application is named by a key, and how the window in front is turned into such a
 * key or into a target that can be brought forward again. The capture and the provider are driven
 * over one shared fake window system and application index, so setting the active window id
 * changes what both of them see. Waiting is measured on a test clock, which lets the polling tests
 * check exact milliseconds. The tracker tests build their own trackers over the same fakes and use
 * an announcing watch to tell a remembered answer from a fresh reading.
 */
#include "Core/Services/Implementations/AppIdentity.hpp"
#include "Core/Services/Implementations/FrontmostAppProvider.hpp"
#include "Core/Services/Implementations/FrontmostAppTracker.hpp"
#include "Core/Services/Implementations/FrontmostCapture.hpp"
#include "Platform/Fake/FakeActiveWindowWatch.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/TestAppClock.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;

// A desktop id wins over the path, and the path is used only behind an "exec:" prefix. An empty
// string counts as missing for either part, so an empty path without an id gives no key rather
// than a bare "exec:".
TEST(AppIdentityTest, KeysAreBuiltTakenApartAndNamed) {
    const std::optional<QString> none;
    EXPECT_EQ(AppIdentity::key(QStringLiteral("org.example.Editor"), QStringLiteral("/usr/bin/editor")),
              QStringLiteral("org.example.Editor"));
    EXPECT_EQ(AppIdentity::key(QString(), QStringLiteral("/opt/tool/bin/tool")), QStringLiteral("exec:/opt/tool/bin/tool"));
    EXPECT_EQ(AppIdentity::key(none, QString()), none);
    EXPECT_EQ(AppIdentity::key(none, none), none);

    // A path of nullopt means the key is not an executable key at all, which differs from the
    // empty path that a bare "exec:" holds.
    struct Case {
        QString key;
        std::optional<QString> path;
        QString name;
    };
    // The prefix is matched with its case, so "EXEC:" is an ordinary id. The name is the last path
    // segment. When that segment is empty, as in "exec:" or "exec:/opt/tool/", the whole key is
    // shown instead of a blank name.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("exec:/opt/tool/bin/tool"), QStringLiteral("/opt/tool/bin/tool"), QStringLiteral("tool")},
             {QStringLiteral("exec:"), QStringLiteral(""), QStringLiteral("exec:")},
             {QStringLiteral("exec:/opt/tool/"), QStringLiteral("/opt/tool/"), QStringLiteral("exec:/opt/tool/")},
             {QStringLiteral("org.example.Editor"), none, QStringLiteral("org.example.Editor")},
             {QStringLiteral("EXEC:/opt/tool/bin/tool"), none, QStringLiteral("EXEC:/opt/tool/bin/tool")},
         }) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(AppIdentity::executablePath(c.key), c.path);
        EXPECT_EQ(AppIdentity::displayName(c.key), c.name);
    }
}

namespace {

// Two windows on a fake desktop: window 1 of process 100 has a desktop id, window 2 of process 200
// is known only by its executable. The three fakes must stay declared above the capture and the
// provider, whose initialisers copy those pointers.
struct Desktop {
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeDesktopAppIndex> index = std::make_shared<FakeDesktopAppIndex>();
    std::shared_ptr<TestAppClock> clock =
        std::make_shared<TestAppClock>(QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    FrontmostCapture capture{windows, index, clock};
    // The null watch makes the tracker read the display on each question, so a test may change the
    // active id between two questions without announcing it.
    FrontmostAppProvider provider{std::make_shared<FrontmostAppTracker>(windows, index, nullptr)};

    // Runs after the capture and the provider exist; they see this data because they share the
    // fakes. No window is made active here, so a test must set the active id itself.
    Desktop() {
        windows->windows = {{1, 100, QStringLiteral("editor"), QStringLiteral("Editor")}, {2, 200, QStringLiteral("tool"), QStringLiteral("tool")}};
        // Applications are looked up by window id, not by process id.
        index->applications.insert(1, WindowApplication{QStringLiteral("org.example.Editor"), QStringLiteral("/usr/bin/editor")});
        index->applications.insert(2, WindowApplication{std::nullopt, QStringLiteral("/opt/tool/bin/tool")});
    }
    qint64 elapsedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(clock->monotonicNow()).count(); }
};

} // namespace

TEST(FrontmostTest, NothingInFront) {
    Desktop desktop;
    EXPECT_EQ(desktop.capture.capture(), std::nullopt);
    EXPECT_EQ(test::awaitTask(desktop.provider.currentBundleID()), std::nullopt);
    // A missing key must not be treated as an empty one, or an empty string in the exclusion list
    // would match a desktop with nothing in front.
    EXPECT_FALSE(test::awaitTask(desktop.provider.excluded({QString()})));
}

TEST(FrontmostTest, ToolWithoutDesktopEntryIsKeyedByItsExecutable) {
    Desktop desktop;
    desktop.windows->activeId = 2;
    // The target carries only a real desktop id, so it stays empty here, while the provider
    // answers the same window with its "exec:" key.
    EXPECT_EQ(desktop.capture.capture(), (CapturedTarget{200, std::nullopt}));
    EXPECT_EQ(test::awaitTask(desktop.provider.currentBundleID()), QStringLiteral("exec:/opt/tool/bin/tool"));
    EXPECT_TRUE(test::awaitTask(desktop.provider.excluded({QStringLiteral("exec:/opt/tool/bin/tool")})));

    desktop.windows->activeId = 1;
    EXPECT_EQ(desktop.capture.capture(), (CapturedTarget{100, QStringLiteral("org.example.Editor")}));
    // Exclusion compares keys with their case: "editor" does not exclude "Editor".
    EXPECT_FALSE(test::awaitTask(desktop.provider.excluded({QStringLiteral("org.example.editor")})));
}

TEST(FrontmostTest, ConfirmationPollsUntilTheDeadline) {
    Desktop desktop;
    desktop.windows->activeId = 1;
    EXPECT_TRUE(test::awaitTask(desktop.capture.confirmFrontmost(100, 120ms)));
    // A process already in front is confirmed on the first look, before any sleep.
    EXPECT_EQ(desktop.elapsedMs(), 0);

    EXPECT_FALSE(test::awaitTask(desktop.capture.confirmFrontmost(200, 120ms)));
    EXPECT_GE(desktop.elapsedMs(), 120);
    // The wait may run past the deadline, but by less than 8 ms, the span allowed for one poll.
    EXPECT_LT(desktop.elapsedMs(), 128);

    // A zero timeout makes only the final test.
    const qint64 before = desktop.elapsedMs();
    // The clock already stands past 120 ms here, so the check is that it has not moved, not that
    // it reads zero.
    EXPECT_FALSE(test::awaitTask(desktop.capture.confirmFrontmost(200, 0ms)));
    EXPECT_EQ(desktop.elapsedMs(), before);

    // Found within one poll of coming to the front.
    Desktop later;
    later.windows->activeId = 1;
    // The hook runs before the active window is read, so the switch to window 2 happens from
    // inside the polling loop once the clock has reached 50 ms. Nothing else could change the
    // window while the test is blocked in the await.
    later.windows->beforeActiveWindow = [&] {
        if (later.elapsedMs() >= 50) {
            later.windows->activeId = 2;
        }
    };
    EXPECT_TRUE(test::awaitTask(later.capture.confirmFrontmost(200, 120ms)));
    EXPECT_LT(later.elapsedMs(), 50 + 8);
}

TEST(FrontmostTest, ReassertingAProcessThatHasGoneFailsAtOnce) {
    Desktop desktop;
    desktop.windows->activeId = 1;
    // No window belongs to process 999, so the call gives up without sending an activation request
    // or spending its waiting time.
    EXPECT_FALSE(test::awaitTask(desktop.capture.reassert(CapturedTarget{999, std::nullopt})));
    EXPECT_EQ(desktop.elapsedMs(), 0);
    EXPECT_TRUE(desktop.windows->activationRequests.empty());

    EXPECT_TRUE(test::awaitTask(desktop.capture.reassert(CapturedTarget{200, std::nullopt})));
    // The request names window id 2, which was found from process id 200.
    EXPECT_EQ(desktop.windows->activationRequests, std::vector<std::uint64_t>{2});
}

// The application in front is read once per change of the active window and answered from memory
// in between; without a watch every question reads the display.
TEST(FrontmostAppTrackerTest, ReadsOncePerChangeAndAnswersFromMemory) {
    Desktop desktop;
    desktop.windows->activeId = 1;
    int reads = 0;
    // Counts the real readings, which is how an answer from memory is told from a fresh one.
    desktop.windows->beforeActiveWindow = [&] { ++reads; };
    auto watch = std::make_shared<FakeActiveWindowWatch>();
    FrontmostAppTracker tracker(desktop.windows, desktop.index, watch);
    int changes = 0;
    QObject::connect(&tracker, &FrontmostAppTracker::changed, [&] { ++changes; });

    const FrontmostApp editor{QStringLiteral("org.example.Editor"), CapturedTarget{100, QStringLiteral("org.example.Editor")}};
    EXPECT_EQ(tracker.current(), editor);
    desktop.windows->activeId = 2; // not yet announced
    EXPECT_EQ(tracker.current(), editor);
    EXPECT_EQ(reads, 1);

    watch->announce();
    const FrontmostApp tool{QStringLiteral("exec:/opt/tool/bin/tool"), CapturedTarget{200, std::nullopt}};
    EXPECT_EQ(tracker.current(), tool);
    EXPECT_EQ(changes, 1);
    // The same application announced again is no change.
    watch->announce();
    // The announcement does cause a reading, but its result equals the remembered application, so
    // no signal follows.
    EXPECT_EQ(changes, 1);
    desktop.windows->activeId = std::nullopt;
    watch->announce();
    // With no active window the tracker holds an empty value, and going from the tool to nothing
    // counts as a change.
    EXPECT_EQ(tracker.current(), FrontmostApp{});
    EXPECT_EQ(changes, 2);
    // One reading for the first answer and one for each of the three announcements; the repeated
    // questions in between added none.
    EXPECT_EQ(reads, 4);

    // Nothing that sees the changes: each question reads the display.
    auto blind = std::make_shared<FakeActiveWindowWatch>();
    // A watch that is present but not watching must be treated like no watch. If the tracker
    // trusted it, the answer would stay at the editor after the switch below.
    blind->watching = false;
    FrontmostAppTracker reading(desktop.windows, desktop.index, blind);
    desktop.windows->activeId = 1;
    EXPECT_EQ(reading.current(), editor);
    desktop.windows->activeId = 2;
    EXPECT_EQ(reading.current(), tool);
    FrontmostAppTracker unwatched(desktop.windows, desktop.index, nullptr);
    EXPECT_EQ(unwatched.current(), tool);
}

// A window already in front as the program starts is read before the desktop entries are in, when
// it belongs to no application yet: each reading of the entries looks at it again, and tells of a
// change only when the application it names is another.
TEST(FrontmostAppTrackerTest, EachReadingOfTheEntriesLooksAtTheWindowInFrontAgain) {
    Desktop desktop;
    // Window 3 is left out of the index's applications, so only a desktop entry with a matching
    // window class can name it.
    desktop.windows->windows.push_back({3, 300, QStringLiteral("browser"), QStringLiteral("Browser")});
    desktop.windows->activeId = 3;
    auto watch = std::make_shared<FakeActiveWindowWatch>();
    FrontmostAppTracker tracker(desktop.windows, desktop.index, watch);
    int changes = 0;
    QObject::connect(&tracker, &FrontmostAppTracker::changed, [&] { ++changes; });
    // This first question makes the tracker remember that the window has no application, which is
    // the state the later readings are compared with.
    ASSERT_EQ(tracker.current().appKey, std::nullopt);

    DesktopEntry browser;
    browser.id = QStringLiteral("org.example.Browser");
    // Equals the class of window 3, and this match is what gives the window the entry's id as its
    // key.
    browser.startupWMClass = QStringLiteral("Browser");
    desktop.index->scriptedEntries = {browser};
    desktop.index->announceReading();
    EXPECT_EQ(tracker.current().appKey, QStringLiteral("org.example.Browser"));
    // The active window was never announced as changed; the signal comes from the new entries
    // alone.
    EXPECT_EQ(changes, 1);
    desktop.index->announceReading();
    EXPECT_EQ(changes, 1) << "a reading that names the same application is no change";

    // A later reading that no longer has the entry: the window is nobody's again.
    desktop.index->scriptedEntries.clear();
    desktop.index->announceReading();
    EXPECT_EQ(tracker.current().appKey, std::nullopt);
    EXPECT_EQ(changes, 2);
}
