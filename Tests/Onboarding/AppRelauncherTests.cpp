/*
 * Checks how a running program replaces itself with a new copy. The old copy adds a marker
 * argument that carries its process id, starts the new copy detached, and quits only if that start
 * succeeded. The new copy reads the marker and waits, up to a limit, for that process to end.
 * Runner, quit action and alert are handed in, so the tests can count each outcome.
 */
#include "Features/Onboarding/AppRelauncher.hpp"
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;

TEST(AppRelauncherTest, TheNewCopyGetsTheSameArgumentsAndOneFreshMarker) {
    EXPECT_EQ(AppRelauncher::relaunchArguments({QStringLiteral("--verbose")}, 42),
              (QStringList{QStringLiteral("--verbose"), QStringLiteral("--relaunched-from=42")}));
    // The old marker is removed before the new one goes to the end, so the list never holds two
    // ids: 7 is gone and only 42 remains.
    EXPECT_EQ(AppRelauncher::relaunchArguments({QStringLiteral("--relaunched-from=7"), QStringLiteral("a")}, 42),
              (QStringList{QStringLiteral("a"), QStringLiteral("--relaunched-from=42")}))
        << "a relaunched copy that relaunches again names only itself";

    // Only a positive number after the equals sign counts as a process id. An empty value, letters
    // or -5 give the same result as no marker at all.
    const std::pair<QString, std::optional<qint64>> markers[] = {
        {QStringLiteral("--relaunched-from=1234"), 1234},
        {QStringLiteral("--relaunched-from="), std::nullopt},
        {QStringLiteral("--relaunched-from=abc"), std::nullopt},
        {QStringLiteral("--relaunched-from=-5"), std::nullopt},
        {QStringLiteral("--other"), std::nullopt},
    };
    for (const auto& [argument, pid] : markers) {
        EXPECT_EQ(AppRelauncher::markerPid({QStringLiteral("/usr/bin/tessarune"), argument}), pid)
            << argument.toStdString();
    }
}

TEST(AppRelauncherTest, ItQuitsOnlyOnceTheNewCopyStartedAndOtherwiseStaysAndTellsTheUser) {
    auto processes = std::make_shared<FakeProcessRunner>();
    int quits = 0;
    QStringList alerts;
    // The callbacks capture locals by reference, so the counters are declared first and outlive
    // the relauncher.
    AppRelauncher relauncher(processes, QStringLiteral("/opt/tessarune/tessarune"), {QStringLiteral("-x")}, 99,
                             [&] { ++quits; }, [&](const QString& message) { alerts << message; });
    EXPECT_TRUE(relauncher.relaunch());
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(processes->detachedCalls.size(), 1u);
    EXPECT_EQ(processes->detachedCalls[0].program, QStringLiteral("/opt/tessarune/tessarune"));
    EXPECT_EQ(processes->detachedCalls[0].arguments,
              (QStringList{QStringLiteral("-x"), QStringLiteral("--relaunched-from=99")}));
    EXPECT_TRUE(alerts.isEmpty());

    // Failures are keyed by program path, so the same relauncher that just succeeded now fails
    // with this reason.
    processes->detachedFailures.insert(QStringLiteral("/opt/tessarune/tessarune"), QStringLiteral("No such file"));
    LogCapture log;
    EXPECT_FALSE(relauncher.relaunch());
    EXPECT_EQ(quits, 1) << "the running copy stays";
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("No such file")));
    EXPECT_EQ(log.countContaining(QStringLiteral("Relaunch failed")), 1);
}

TEST(AppRelauncherTest, TheLiveAlertShowsTheReasonAsPlainText) {
    auto processes = std::make_shared<FakeProcessRunner>();
    // The relauncher for this process starts the application's own file, so the failure must be
    // stored under that path.
    processes->detachedFailures.insert(QCoreApplication::applicationFilePath(), QStringLiteral("<b>No such file</b>"));
    const auto relauncher = AppRelauncher::forThisProcess(processes, [] {});
    EXPECT_FALSE(relauncher->relaunch());
    QMessageBox* box = nullptr;
    // The relauncher hands out no pointer to its alert, so the box is found among the top-level
    // widgets by its text.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(window); found && found->text().contains(QStringLiteral("<b>No such file</b>"))) {
            box = found;
        }
    }
    ASSERT_NE(box, nullptr);
    // The text is returned with its tags whatever the format. Only the format shows that they are
    // displayed literally, since Qt's automatic mode would render them as bold.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->close();
}

// The program's relauncher ends this copy by the way it is given (the program's own quit), once the
// new copy started.
TEST(AppRelauncherTest, TheLiveRelauncherEndsThisCopyByTheGivenWayOut) {
    auto processes = std::make_shared<FakeProcessRunner>();
    int quits = 0;
    const auto relauncher = AppRelauncher::forThisProcess(processes, [&] { ++quits; });
    EXPECT_TRUE(relauncher->relaunch());
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(processes->detachedCalls.size(), 1u);
    EXPECT_EQ(processes->detachedCalls[0].program, QCoreApplication::applicationFilePath());
}

TEST(AppRelauncherTest, TheNewCopyWaitsForTheOldOneOnlyWhenMarkedAndOnlyUpToTheLimit) {
    int asked = 0;
    // True means still running. The counter reaches 1 and 2 with true and 3 with false, so the
    // wait ends on the third look.
    const auto endsAfterThreeLooks = [&](qint64 pid) {
        EXPECT_EQ(pid, 4242);
        return ++asked < 3;
    };
    EXPECT_TRUE(AppRelauncher::waitForPreviousCopy({QStringLiteral("t")}, 1s, endsAfterThreeLooks));
    EXPECT_EQ(asked, 0) << "no marker: no wait";
    EXPECT_TRUE(AppRelauncher::waitForPreviousCopy({QStringLiteral("t"), QStringLiteral("--relaunched-from=4242")}, 5s,
                                                   endsAfterThreeLooks));
    EXPECT_EQ(asked, 3);
    LogCapture log;
    // This process never ends, so the wait gives up after 60 ms, returns false and logs it once.
    // The marker is found here even as the first argument.
    EXPECT_FALSE(AppRelauncher::waitForPreviousCopy({QStringLiteral("--relaunched-from=4242")}, 60ms,
                                                    [](qint64) { return true; }));
    EXPECT_EQ(log.countContaining(QStringLiteral("has not ended")), 1);

    EXPECT_TRUE(AppRelauncher::processRunning(QCoreApplication::applicationPid()));
    // On POSIX, probing pid 0 with signal 0 addresses the caller's own process group and succeeds,
    // so zero has to be answered as not running.
    EXPECT_FALSE(AppRelauncher::processRunning(0));
}
