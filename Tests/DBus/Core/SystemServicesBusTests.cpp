/*
 * Runs the log out, lock and keep-awake code against BusServiceDouble instances on the session
 * bus, with fake command line tools in place of the real ones. A test starts its doubles first,
 * performs the operation, then compares the calls the doubles and the tools recorded. Doubles
 * leave the bus at the end of their scope, which is what lets a later case claim the same name or
 * path again.
 */
#include "DBus/BusServiceDouble.hpp"
#include "Core/Services/Implementations/KeepAwakeController.hpp"
#include "Core/Services/Implementations/SystemActionService.hpp"
#include "Data/Models/SystemActionError.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/FakeTool.hpp"
#include "Support/TaskFailure.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test::BusServiceDouble;
using test::FakeTool;
using test::texts;

namespace {

using Call = BusServiceDouble::Call;

// The service with only loginctl as a tool (which records its calls and says the session is not
// locked), asking on this test's private session bus.
struct BusRig {
    // The script prints "no" for show-session alone but exits 0 whatever it is asked, so
    // lock-session appears to succeed while the session stays unlocked.
    FakeTool loginctl = FakeTool::make(u"loginctl"_s, "[ \"$1\" = show-session ] && echo no\nexit 0\n");
    SystemActionService service{std::make_shared<QtProcessRunner>(), nullptr,
                                SystemActionService::Config{{}, loginctl.path, {}, {}, {}, {}, u"7"_s, 5s, 300ms,
                                                            QDBusConnection::sessionBus()}};

    // An empty optional means the operation succeeded; otherwise it holds the error the task
    // failed with.
    std::optional<SystemActionError> perform(SystemOp op) { return test::failureOf<SystemActionError>(service.perform(op)); }
};

} // namespace

TEST(SystemActionServiceOnTheBus, LogOutAsksTheSessionManagerThatIsRunningByItsOwnCall) {
    struct Case {
        const char* service;
        const char* path;
        Call expected;
    };
    // The last row shares its path and interface with the first, so the service name is all that
    // tells the two managers apart.
    const std::vector<Case> cases = {
        {"org.gnome.SessionManager", "/org/gnome/SessionManager", {u"org.gnome.SessionManager"_s, u"Logout"_s, {0u}}},
        {"org.kde.ksmserver", "/KSMServer", {u"org.kde.KSMServerInterface"_s, u"logout"_s, {-1, 0, -1}}},
        {"org.xfce.SessionManager", "/org/xfce/SessionManager", {u"org.xfce.Session.Manager"_s, u"Logout"_s, {true, true}}},
        {"org.mate.SessionManager", "/org/mate/SessionManager", {u"org.mate.SessionManager"_s, u"Logout"_s, {0u}}},
        {"org.lxqt.session", "/LXQtSession", {u"org.lxqt.session"_s, u"logout"_s, {}}},
        {"org.cinnamon.SessionManager", "/org/gnome/SessionManager", {u"org.gnome.SessionManager"_s, u"Logout"_s, {0u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        BusServiceDouble manager(QString::fromLatin1(c.service), QString::fromLatin1(c.path));
        ASSERT_TRUE(manager.start());
        BusRig rig;
        EXPECT_EQ(rig.perform(SystemOp::logout), std::nullopt);
        // Comparing the whole list also rules out a second call or a probe sent to the manager
        // beforehand.
        EXPECT_EQ(manager.calls(), std::vector<Call>{c.expected});
        EXPECT_TRUE(rig.loginctl.calls().empty());
    }
}

TEST(SystemActionServiceOnTheBus, ASessionManagerThatRefusesKeepsTheSession) {
    BusServiceDouble gnome(u"org.gnome.SessionManager"_s, u"/org/gnome/SessionManager"_s);
    BusServiceDouble plasma(u"org.kde.ksmserver"_s, u"/KSMServer"_s);
    ASSERT_TRUE(gnome.start());
    ASSERT_TRUE(plasma.start());
    // Both managers are on the bus, but the one that refuses ends the search: its message is
    // passed on in the error, and neither the other manager nor loginctl is tried.
    gnome.fail(u"Logout"_s, u"org.gnome.SessionManager.NotInRunning"_s, u"Logout interface is only available during the Running phase"_s);
    BusRig rig;
    EXPECT_EQ(rig.perform(SystemOp::logout),
              SystemActionError::executionFailed(
                  u"logout"_s, u"The session manager did not log out: Logout interface is only available during the Running phase"_s));
    EXPECT_TRUE(plasma.calls().empty()) << "a manager that is there and refuses is the answer";
    EXPECT_TRUE(rig.loginctl.calls().empty());
}

TEST(SystemActionServiceOnTheBus, LockIsASuccessOnlyWhenALockerTakesIt) {
    // A locker that answers takes it; logind is not asked.
    for (const auto& [service, path] : {std::pair{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                                        std::pair{"org.freedesktop.ScreenSaver", "/ScreenSaver"},
                                        std::pair{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}}) {
        SCOPED_TRACE(path);
        // The double has no answer set for Lock, so it sends an empty reply, which counts as the
        // locker taking the request. The first two cases use the same name, so the double has to
        // be gone before the next turn.
        BusServiceDouble locker(QString::fromLatin1(service), QString::fromLatin1(path));
        ASSERT_TRUE(locker.start());
        BusRig rig;
        EXPECT_EQ(rig.perform(SystemOp::lockScreen), std::nullopt);
        ASSERT_FALSE(locker.calls().empty());
        // Just the last call is checked, which leaves room for other calls before Lock.
        EXPECT_EQ(locker.calls().back().member, u"Lock"_s);
        EXPECT_TRUE(rig.loginctl.calls().empty());
    }

    // A screensaver that only inhibits (Lock is unknown to it) and no locker behind logind: a failure.
    BusServiceDouble proxy(u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s);
    ASSERT_TRUE(proxy.start());
    // Unlike a refused log out, an unknown Lock method does not end the attempt: the request moves
    // on to loginctl. Its exit code 0 is not enough for success either, since the fake still
    // reports the session as not locked.
    proxy.fail(u"Lock"_s, u"org.freedesktop.DBus.Error.UnknownMethod"_s, u"No such method"_s);
    BusRig rig;
    EXPECT_EQ(rig.perform(SystemOp::lockScreen),
              SystemActionError::executionFailed(u"lockScreen"_s, u"No screen locker took the request; the screen is not locked."_s));
    EXPECT_EQ(rig.loginctl.calls().front(), texts({"lock-session", "7"}));
}

TEST(KeepAwakeOnTheBus, HoldsTheScreensaversInhibitorWithTheChildAndGivesItBack) {
    // With exec, sleep replaces the shell, so ending the started process ends the sleep too and
    // leaves no stray child.
    FakeTool inhibit = FakeTool::make(u"systemd-inhibit"_s, "exec sleep 30\n");
    KeepAwakeController::Config config;
    config.inhibitTool = inhibit.path;
    config.tailTool = u"/usr/bin/tail"_s;
    config.ownPid = 4242;
    config.settle = 300ms;
    const Call inhibitCall{u"org.freedesktop.ScreenSaver"_s, u"Inhibit"_s, {u"Tessarune"_s, u"Keep awake is on"_s}};
    const Call uninhibitCall{u"org.freedesktop.ScreenSaver"_s, u"UnInhibit"_s, {42u}};

    {
        BusServiceDouble screenSaver(u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s);
        ASSERT_TRUE(screenSaver.start());
        // The number returned for Inhibit has to come back as the argument of UnInhibit, so 42
        // here is what uninhibitCall expects.
        screenSaver.answer(u"Inhibit"_s, {42u});
        KeepAwakeController controller(std::make_shared<QtProcessRunner>(), config);
        EXPECT_EQ(test::awaitTask(controller.toggle()), QString());
        EXPECT_TRUE(controller.isActive());
        EXPECT_EQ(screenSaver.calls(), std::vector<Call>{inhibitCall});
        EXPECT_EQ(test::awaitTask(controller.toggle()), QString());
        // The release may reach the double after toggle() has finished, hence the wait. One on and
        // off round makes two calls, Inhibit and UnInhibit; the second round, ended by stop(),
        // brings the count to four.
        EXPECT_TRUE(test::spinUntil([&] { return screenSaver.calls().size() == 2; }));
        EXPECT_EQ(screenSaver.calls().back(), uninhibitCall);

        // Stopping at shutdown gives it back too.
        EXPECT_EQ(test::awaitTask(controller.toggle()), QString());
        controller.stop();
        EXPECT_TRUE(test::spinUntil([&] { return screenSaver.calls().size() == 4; }));
        EXPECT_EQ(screenSaver.calls().back(), uninhibitCall);
    }

    // Where nobody owns the name, keep-awake still holds logind's inhibitor.
    KeepAwakeController alone(std::make_shared<QtProcessRunner>(), config);
    EXPECT_EQ(test::awaitTask(alone.toggle()), QString());
    EXPECT_TRUE(alone.isActive());
}
