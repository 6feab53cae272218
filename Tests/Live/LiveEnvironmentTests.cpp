#include "LiveSupport.hpp"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <sys/types.h>

using namespace tessarune;

namespace {

// The window manager that serves this display: the suite's script starts one per display.
std::optional<pid_t> windowManagerOfThisDisplay() {
    const QByteArray ours = "DISPLAY=" + qgetenv("DISPLAY");
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const int pid = entry.toInt(&isProcess);
        if (!isProcess) {
            continue;
        }
        QFile name(QStringLiteral("/proc/%1/comm").arg(entry));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "openbox" &&
            environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(ours)) {
            return pid_t(pid);
        }
    }
    return std::nullopt;
}

} // namespace

// The programs a live test starts inherit the suite's environment. Without a session bus named there,
// each one reaches for a bus through the X display (dbus-launch), which can stall its start for good.
TEST(LiveEnvironment, TheSuiteRunsOnASessionBusOfItsOwn) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(address.isEmpty()) << "no session bus: run the live suites through ctest";
    EXPECT_FALSE(address.startsWith(QStringLiteral("autolaunch:"))) << address.toStdString();
    EXPECT_TRUE(QDBusConnection::sessionBus().isConnected()) << address.toStdString();
}

// A click taken in may run a loop of its own (a menu opened by a press), in which the test clicks
// again and takes that in too. The window manager, busy for a moment, answers both waits at once:
// each wait ends, the outer one as soon as the inner one (a failed wait here takes a minute).
TEST(LiveEnvironment, InputTakenInWhileOtherInputIsBeingTakenInEndsBothWaits) {
    const std::optional<pid_t> manager = windowManagerOfThisDisplay();
    ASSERT_TRUE(manager.has_value()) << "no window manager on " << qgetenv("DISPLAY").constData();
    QWidget window;
    window.resize(160, 100);
    window.show();
    ASSERT_TRUE(live::waitExposed(window));
    // The manager is stopped only once it has dealt with the window: stopped in the middle of that, it
    // could hold the whole server.
    live::takeInInput();

    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{*manager};
    ::kill(*manager, SIGSTOP); // busy: the outer request waits
    bool innerEnded = false;
    QTimer::singleShot(0, &window, [&] {
        // Runs inside the outer wait; the manager goes on once the inner wait has asked as well.
        QTimer::singleShot(0, &window, [&] { ::kill(*manager, SIGCONT); });
        live::takeInInput();
        innerEnded = true;
    });
    live::takeInInput();
    EXPECT_TRUE(innerEnded);
}
