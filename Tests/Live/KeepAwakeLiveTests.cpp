/*
 * Checks that toggling keep-awake on starts a process that holds an inhibitor and that toggling it
 * off ends it. Where systemd runs, the real tool is used and its own list of inhibitors is the
 * proof. Elsewhere the real tool, if installed, must fail, and a script in its place shows the
 * held child appearing in and leaving /proc. An empty string from toggle() means success.
 */
#include "LiveSupport.hpp"

#include "Core/Services/Implementations/KeepAwakeController.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Support/FakeTool.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

// This folder exists only where systemd is the running init system, so an installed tool alone
// does not count.
bool systemdRuns() {
    return QFileInfo::exists(QStringLiteral("/run/systemd/system"));
}

// The processes whose command line holds `needle`.
int processesWith(const QByteArray& needle) {
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Arguments are separated by NUL bytes here, so the needle must lie within one argument.
        // Entries without a command line, or processes that ended after the listing, fail to open
        // and are skipped.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            ++count;
        }
    }
    return count;
}

QByteArray inhibitorList() {
    QProcess list;
    list.start(ProcessRunner::findProgram(QStringLiteral("systemd-inhibit")), {QStringLiteral("--list")});
    list.waitForFinished(5000);
    return list.readAllStandardOutput();
}

} // namespace

TEST(KeepAwakeLiveTest, HoldsAnInhibitorWhileOnAndReleasesIt) {
    KeepAwakeController::Config config = KeepAwakeController::liveConfig();
    ASSERT_FALSE(config.tailTool.isEmpty());
    // The held child is told to watch this process, and that argument identifies it in /proc.
    const QByteArray ownWatch = "--pid=" + QByteArray::number(config.ownPid);
    if (systemdRuns()) {
        ASSERT_FALSE(config.inhibitTool.isEmpty());
        KeepAwakeController controller(std::make_shared<QtProcessRunner>(), config);
        ASSERT_EQ(test::awaitTask(controller.toggle()), QString());
        EXPECT_TRUE(controller.isActive());
        EXPECT_TRUE(inhibitorList().contains("Tessarune"));
        EXPECT_EQ(test::awaitTask(controller.toggle()), QString());
        EXPECT_FALSE(controller.isActive());
        EXPECT_TRUE(waitUntil([] { return !inhibitorList().contains("Tessarune"); }));
        return;
    }

    // Without logind the real tool cannot hold anything: that is a failure, and keep-awake stays off.
    if (!config.inhibitTool.isEmpty()) {
        KeepAwakeController controller(std::make_shared<QtProcessRunner>(), config);
        EXPECT_NE(test::awaitTask(controller.toggle()), QString());
        EXPECT_FALSE(controller.isActive());
        EXPECT_EQ(processesWith(ownWatch), 0);
    }

    // A stand-in inhibitor that runs the held command shows the child living and going.
    const QString standIn = test::TemporaryXdgFolders::root() + QStringLiteral("/bin/systemd-inhibit");
    // Drops the tool's four own arguments and becomes the held command. Without exec the shell
    // would stay, with the same arguments in its command line, and the count would be 2 instead of
    // 1.
    test::writeScript(standIn, "shift 4\nexec \"$@\"\n");
    config.inhibitTool = standIn;
    KeepAwakeController controller(std::make_shared<QtProcessRunner>(), config);
    ASSERT_EQ(test::awaitTask(controller.toggle()), QString());
    EXPECT_TRUE(controller.isActive());
    EXPECT_EQ(processesWith(ownWatch), 1);
    EXPECT_EQ(test::awaitTask(controller.toggle()), QString());
    EXPECT_FALSE(controller.isActive());
    EXPECT_TRUE(waitUntil([&] { return processesWith(ownWatch) == 0; }));

    // Stopping at shutdown ends a held child too.
    ASSERT_EQ(test::awaitTask(controller.toggle()), QString());
    EXPECT_EQ(processesWith(ownWatch), 1);
    controller.stop();
    EXPECT_TRUE(waitUntil([&] { return processesWith(ownWatch) == 0; }));
}
