/*
 * Runs the system actions and the keep-awake switch against fake tools in real processes, with a
 * bus connection that is not connected, so that the fallbacks without a session bus are what gets
 * tested. The rig gives the service and the controller one process runner and hands the controller
 * to the service, which makes a keep-awake action pass through both. Plain actions are judged by
 * the tool's recorded arguments and by the error text built from its output or exit status.
 * Keep-awake is judged by the life of the inhibitor process, whose pid the fake writes to a file
 * beside itself.
 */
#include "Core/Services/Implementations/KeepAwakeController.hpp"
#include "Data/Models/SystemActionError.hpp"
#include "Core/Services/Implementations/SystemActionService.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/FakeTool.hpp"

#include <QElapsedTimer>

#include "Support/TaskFailure.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace tessarune;
using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeTool;
using test::texts;
using namespace Qt::StringLiterals;

namespace {

// This constructor looks up a connection by name instead of opening one. Nothing was connected
// under this name, so the result is not connected.
QDBusConnection noBus() {
    return QDBusConnection(u"no-bus"_s);
}

// Every tool of the service as one fake program with that body, keep-awake's included; no session bus.
struct SystemRig {
    std::shared_ptr<QtProcessRunner> processes = std::make_shared<QtProcessRunner>();
    FakeTool systemctl, loginctl, screensaver, gio, pactl, gsettings, inhibit;
    std::shared_ptr<KeepAwakeController> keepAwake;
    std::unique_ptr<SystemActionService> service;

    // The defaults suit a test that needs neither a failing inhibitor nor short limits. The tools
    // are made first because both configurations take their paths, and the controller comes before
    // the service that receives it.
    explicit SystemRig(const QByteArray& body, const QByteArray& inhibitBody = "exec sleep 30\n",
                       std::chrono::milliseconds limit = 10s, std::chrono::milliseconds lockConfirmLimit = 300ms) {
        systemctl = FakeTool::make(u"systemctl"_s, body);
        loginctl = FakeTool::make(u"loginctl"_s, body);
        screensaver = FakeTool::make(u"xdg-screensaver"_s, body);
        gio = FakeTool::make(u"gio"_s, body);
        pactl = FakeTool::make(u"pactl"_s, body);
        gsettings = FakeTool::make(u"gsettings"_s, body);
        inhibit = FakeTool::make(u"systemd-inhibit"_s, inhibitBody);
        KeepAwakeController::Config awake;
        awake.inhibitTool = inhibit.path;
        awake.tailTool = u"/usr/bin/tail"_s;
        // A fixed number, so that the expected --pid argument can be written out in the keep-awake
        // test.
        awake.ownPid = 4242;
        awake.settle = 300ms;
        awake.bus = noBus();
        keepAwake = std::make_shared<KeepAwakeController>(processes, awake);
        SystemActionService::Config config{systemctl.path, loginctl.path, screensaver.path, gio.path,
                                           pactl.path, gsettings.path, u"7"_s, limit, lockConfirmLimit, noBus()};
        service = std::make_unique<SystemActionService>(processes, keepAwake, config);
    }

    std::optional<SystemActionError> perform(SystemOp op) {
        return test::failureOf<SystemActionError>(service->perform(op));
    }
};

// The pid the fake inhibitor wrote, once it has.
pid_t heldPid(const FakeTool& inhibit) {
    // The shell creates the file before echo writes to it, so waiting for the file to exist would
    // not be enough; the text must be non-empty. If none arrives, toInt() turns the empty text
    // into 0.
    QByteArray text;
    test::spinUntil([&] {
        text = test::readFile(inhibit.path + u".pid"_s).trimmed();
        return !text.isEmpty();
    });
    return pid_t(text.toInt());
}

// Signal 0 delivers nothing and just tells whether the pid exists. A child that has ended but has
// not been reaped still exists by this measure, so success also means that its exit status was
// collected.
bool processGone(pid_t pid) {
    return test::spinUntil([pid] { return ::kill(pid, 0) != 0; }, 5000);
}

} // namespace

TEST(SystemActionService, EachActionRunsItsToolWithItsArguments) {
    struct Case {
        SystemOp op;
        // A pointer to member lets the table name a tool before a rig exists; it is applied to the
        // rig built for each case.
        FakeTool SystemRig::*tool;
        QStringList arguments;
    };
    const std::vector<Case> cases = {
        {SystemOp::sleep, &SystemRig::systemctl, texts({"suspend"})},
        {SystemOp::screensaver, &SystemRig::screensaver, texts({"activate"})},
        {SystemOp::emptyTrash, &SystemRig::gio, texts({"trash", "--empty"})},
        {SystemOp::muteToggle, &SystemRig::pactl, texts({"set-sink-mute", "@DEFAULT_SINK@", "toggle"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toText(c.op).toStdString());
        SystemRig rig("exit 0\n");
        EXPECT_EQ(rig.perform(c.op), std::nullopt);
        EXPECT_EQ((rig.*c.tool).calls(), std::vector<QStringList>{c.arguments});
        EXPECT_TRUE(rig.loginctl.calls().empty());
    }
}

TEST(SystemActionService, WithoutASessionManagerLogOutFailsAndEndsNothing) {
    SystemRig rig("exit 0\n");
    // The fake tools would all exit with 0, so this error comes from finding no session manager on
    // the bus. The empty loginctl record then shows that ending the session by force is not used
    // as a fallback.
    EXPECT_EQ(rig.perform(SystemOp::logout),
              SystemActionError::executionFailed(
                  u"logout"_s, u"No session manager that lets applications save their work is running; nothing was ended."_s));
    EXPECT_TRUE(rig.loginctl.calls().empty());
}

// Without a locker on the session bus the request goes to logind, which passes it on to whoever
// listens; only a locker that marks the session locked makes it a success. The locker's time is
// long where it does mark it (a loaded machine takes long over each read), short where it never does.
TEST(SystemActionService, LockingThroughLogindSucceedsOnlyOnceALockerMarksTheSessionLocked) {
    const QString noLocker = u"No screen locker took the request; the screen is not locked."_s;
    struct Case {
        const char* what;
        QByteArray hint; // what show-session prints
        std::chrono::milliseconds lockerTime;
        std::optional<SystemActionError> expected;
    };
    // The shell expands the hint on each read. In the second case the first read finds no .later
    // file and prints no, and the next one finds yes in it. The third case prints no until the 300
    // ms are over.
    const std::vector<Case> cases = {
        {"locked at once", "yes", 60s, std::nullopt},
        {"locked after a while", "$(cat \"$0.later\" 2>/dev/null || echo no)", 60s, std::nullopt},
        {"nobody listens", "no", 300ms, SystemActionError::executionFailed(u"lockScreen"_s, noLocker)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body prints the hint before it creates the .later file; the other way round, the
        // first read would already say yes. The lock-session call exits with 0 in all three cases,
        // so the hint alone decides the outcome.
        SystemRig rig("case \"$1\" in show-session) echo \"" + c.hint + "\"; [ -e \"$0.later\" ] || echo yes > \"$0.later\";; esac\nexit 0\n",
                      "exec sleep 30\n", 10s, c.lockerTime);
        EXPECT_EQ(rig.perform(SystemOp::lockScreen), c.expected);
        const std::vector<QStringList> calls = rig.loginctl.calls();
        // How many reads follow the request depends on timing, so just the first and the last call
        // are compared. There must be at least two for them to be different calls.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.front(), texts({"lock-session", "7"}));
        EXPECT_EQ(calls.back(), texts({"show-session", "7", "--property=LockedHint", "--value"}));
    }

    // Has no tools, no session id and no keep-awake controller, and must still report the same
    // error as a session in which nobody listens.
    SystemActionService bare(std::make_shared<QtProcessRunner>(), nullptr, SystemActionService::Config{{}, {}, {}, {}, {}, {}, {}, 10s, 300ms, noBus()});
    EXPECT_EQ(test::failureOf<SystemActionError>(bare.perform(SystemOp::lockScreen)),
              SystemActionError::executionFailed(u"lockScreen"_s, noLocker));
}

TEST(SystemActionService, DarkModeFlipsTheColourScheme) {
    // gsettings prints a string value in quotes but takes it without them. Only prefer-dark leads
    // to default; anything else here leads to prefer-dark. Starting from prefer-light, two toggles
    // therefore give prefer-dark and then default, not prefer-light again.
    for (const auto& [current, next] : {std::pair{"'prefer-dark'", "default"}, std::pair{"'default'", "prefer-dark"},
                                        std::pair{"'prefer-light'", "prefer-dark"}}) {
        SCOPED_TRACE(current);
        // The closing exit 0 matters for the set call: there the test in brackets is false and
        // would otherwise leave status 1, which reads as a failed tool.
        SystemRig rig(QByteArray("[ \"$1\" = get ] && echo \"") + current + "\"\nexit 0\n");
        EXPECT_EQ(rig.perform(SystemOp::darkModeToggle), std::nullopt);
        const std::vector<QStringList> expected = {
            texts({"get", "org.gnome.desktop.interface", "color-scheme"}),
            texts({"set", "org.gnome.desktop.interface", "color-scheme", next})};
        EXPECT_EQ(rig.gsettings.calls(), expected);
    }
}

TEST(SystemActionService, ReportsEachWayAToolFails) {
    struct Case {
        const char* what;
        QByteArray body;
        QString message;
    };
    // The error text is taken as printed, with its line break. If there is none, or it cannot be
    // decoded, the exit status takes its place: status 3 gives "exit 3".
    const std::vector<Case> cases = {
        {"error line kept untrimmed", "echo 'Failed to suspend' >&2; exit 1\n", u"Failed to suspend\n"_s},
        {"silent failure", "exit 3\n", u"exit 3"_s},
        {"stderr not UTF-8", "printf '\\377' >&2; exit 5\n", u"exit 5"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemRig rig(c.body);
        EXPECT_EQ(rig.perform(SystemOp::sleep), SystemActionError::executionFailed(u"sleep"_s, c.message));
    }

    // The second argument repeats the default so that the third, the time limit for tools, can be
    // set.
    SystemRig hanging("exec sleep 30\n", "exec sleep 30\n", 300ms);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(hanging.perform(SystemOp::emptyTrash), SystemActionError::executionFailed(u"emptyTrash"_s, u"timed out"_s));
    EXPECT_LT(timer.elapsed(), 5000);

    // A missing tool names itself.
    SystemActionService bare(std::make_shared<QtProcessRunner>(), hanging.keepAwake, SystemActionService::Config{});
    EXPECT_EQ(test::failureOf<SystemActionError>(bare.perform(SystemOp::muteToggle)),
              SystemActionError::executionFailed(u"muteToggle"_s, u"pactl is not installed."_s));
}

TEST(KeepAwake, HoldsAnInhibitorUntilToggledOffAndStartsAfreshWhenItDied) {
    // $$ is the shell's pid, and exec puts sleep in the same process, so the file names the
    // process that the controller has to end.
    SystemRig rig("exit 0\n", "echo $$ > \"$0.pid\"\nexec sleep 30\n");
    EXPECT_EQ(rig.perform(SystemOp::keepAwakeToggle), std::nullopt);
    EXPECT_TRUE(rig.keepAwake->isActive());
    // The real inhibitor holds its lock for as long as the command it was given runs. tail with
    // --pid ends once that process is gone, so the lock does not outlast the application even if
    // it ends without switching keep-awake off.
    EXPECT_EQ(rig.inhibit.calls(), std::vector<QStringList>{texts({"--what=idle:sleep", "--who=Tessarune",
                                                                   "--why=Keep awake is on", "--mode=block",
                                                                   "/usr/bin/tail", "--pid=4242", "-f", "/dev/null"})});
    const pid_t first = heldPid(rig.inhibit);
    // A pid of 0 would make the later check ask about the test's own process group, which exists
    // as long as the test does.
    ASSERT_GT(first, 0);

    EXPECT_EQ(rig.perform(SystemOp::keepAwakeToggle), std::nullopt);
    EXPECT_FALSE(rig.keepAwake->isActive());
    EXPECT_TRUE(processGone(first));

    // Killed from outside: the next toggle starts a new one instead of ending the dead one.
    QFile::remove(rig.inhibit.path + u".pid"_s);
    EXPECT_EQ(rig.perform(SystemOp::keepAwakeToggle), std::nullopt);
    const pid_t second = heldPid(rig.inhibit);
    ::kill(second, SIGKILL);
    // The controller has to notice the death before the next toggle. While isActive() is still
    // true, a toggle is a request to switch off.
    EXPECT_TRUE(test::spinUntil([&] { return !rig.keepAwake->isActive(); }));
    // The old file has to go before the next start, or heldPid would return the dead process's pid
    // at once.
    QFile::remove(rig.inhibit.path + u".pid"_s);
    EXPECT_EQ(rig.perform(SystemOp::keepAwakeToggle), std::nullopt);
    EXPECT_TRUE(rig.keepAwake->isActive());
    // Three starts: the first, the one after switching off and the one after the kill. The toggle
    // that switched off did not run the tool.
    EXPECT_EQ(rig.inhibit.calls().size(), 3u);

    // Shutting down ends it and keeps it off.
    const pid_t third = heldPid(rig.inhibit);
    rig.keepAwake->stop();
    EXPECT_FALSE(rig.keepAwake->isActive());
    EXPECT_TRUE(processGone(third));
    // After stop() a toggle is an error and starts nothing, so the number of starts remains 3.
    EXPECT_NE(rig.perform(SystemOp::keepAwakeToggle), std::nullopt);
    EXPECT_EQ(rig.inhibit.calls().size(), 3u);
}

TEST(KeepAwake, EndsTheChildWhenTheControllerGoes) {
    SystemRig rig("exit 0\n", "echo $$ > \"$0.pid\"\nexec sleep 30\n");
    EXPECT_EQ(rig.perform(SystemOp::keepAwakeToggle), std::nullopt);
    const pid_t held = heldPid(rig.inhibit);
    // The service was given the same shared controller, so both pointers are released to let the
    // controller be destroyed.
    rig.service.reset();
    rig.keepAwake.reset();
    EXPECT_TRUE(processGone(held));
}

TEST(KeepAwake, AnInhibitorThatCannotHoldIsAFailureAndLeavesItOff) {
    struct Case {
        const char* what;
        QByteArray body;
        QString message;
    };
    // An exit status of 0 is a failure here as well, because an inhibitor that has ended holds
    // nothing. Unlike the messages of the other tools, this one comes without its final line
    // break.
    const std::vector<Case> cases = {
        {"refused at once", "echo 'Failed to inhibit: No such file or directory' >&2; exit 1\n",
         u"Failed to inhibit: No such file or directory"_s},
        {"ends at once silently", "exit 0\n", u"systemd-inhibit ended at once (exit 0)."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemRig rig("exit 0\n", c.body);
        EXPECT_EQ(rig.perform(SystemOp::keepAwakeToggle), SystemActionError::executionFailed(u"keepAwakeToggle"_s, c.message));
        EXPECT_FALSE(rig.keepAwake->isActive());
    }

    for (const QString& tool : {QString(), test::TemporaryXdgFolders::root() + u"/missing/systemd-inhibit"_s}) {
        SCOPED_TRACE(tool.toStdString());
        KeepAwakeController::Config config;
        config.inhibitTool = tool;
        config.tailTool = u"/usr/bin/tail"_s;
        KeepAwakeController controller(std::make_shared<QtProcessRunner>(), config);
        // Called directly, toggle() hands back its failure as text, and a non-empty one means that
        // keep-awake did not start. Through the service the same text becomes the message of a
        // SystemActionError.
        EXPECT_FALSE(awaitTask(controller.toggle()).isEmpty());
        EXPECT_FALSE(controller.isActive());
    }
}
