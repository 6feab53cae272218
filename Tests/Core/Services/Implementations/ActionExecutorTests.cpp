/*
 * Runs actions through the executor with recording services, then compares the log of calls, the
 * elapsed time and the typed error. Keystrokes and text first pass guards: the exclusion list, the
 * permission to post, secure input and, when a target was captured, a check that it is in front.
 * An excluded application is skipped silently, while the other guards raise an error. Other kinds
 * go to their service without these guards, and a service failure there becomes an
 * ActionExecutorError. A macro sends its steps through the same paths and holds back the first
 * failure until the end.
 */
#include "RecordingServices.hpp"

#include "Data/Models/WindowManagementError.hpp"
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Data/Models/DeviceControlError.hpp"
#include "Utilities/LiveAppClock.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Support/TestEnvironment.hpp"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tessarune;
using tessarune::test::ExecutorRig;

namespace {

constexpr std::uint64_t command = EventFlags::maskCommand;
constexpr std::int32_t targetPid = 4100;
constexpr std::int32_t otherPid = 4200;

// The executor's error, or absent when the call returned normally.
std::optional<ActionExecutorError> failureOf(ExecutorRig& rig, const Action& action,
                                             std::optional<CapturedTarget> target = std::nullopt) {
    // Only ActionExecutorError is caught. A service's exception that was not translated leaves
    // this helper and fails the test.
    try {
        test::awaitTask(rig.executor->execute(action, target));
    } catch (const ActionExecutorError& error) {
        return error;
    }
    return std::nullopt;
}

ActionExecutorError err(ActionExecutorError::Kind kind) {
    return ActionExecutorError(kind);
}

// The target's window (id 1) and another application's window (id 2); the target is in front.
void showTargetInFront(ExecutorRig& rig) {
    rig.windows->windows = {{1, targetPid, QStringLiteral("editor"), QStringLiteral("Editor")},
                            {2, otherPid, QStringLiteral("term"), QStringLiteral("Term")}};
    rig.windows->activeId = 1;
}

// With nullopt the target is known by its process alone, which makes the exclusion check look at
// the application in front.
CapturedTarget target(std::optional<QString> bundleID = QStringLiteral("org.example.Editor")) {
    return CapturedTarget{targetPid, std::move(bundleID)};
}

} // namespace

// The log fixes the order: exclusion list, permission, post. In a post entry the key code comes
// first, then the modifier bits in hexadecimal, so 0/100000 is key 0 with Command.
TEST(ActionExecutorTest, KeystrokeGuardsRunInOrderBeforeThePost) {
    ExecutorRig rig;
    showTargetInFront(rig);

    EXPECT_EQ(failureOf(rig, Action::keystroke(KeyCombo(0, command)), target()), std::nullopt);

    // Key code 0 with a modifier is a real combination; a confirmed target costs no wait.
    EXPECT_EQ(rig.log->calls, (QStringList{QStringLiteral("excludedProvider"), QStringLiteral("canPostEvents"), QStringLiteral("post:0/100000/frontmost")}));
    EXPECT_EQ(rig.elapsedMs(), 0);
}

// Two later guards are set to object as well: the application in front is excluded and the
// permission is missing. The unconfigured error with an empty log shows that neither was
// consulted.
TEST(ActionExecutorTest, UnconfiguredKeystrokeFailsBeforeAnyOtherGuard) {
    ExecutorRig rig;
    rig.frontmost->key = QStringLiteral("org.example.Editor");
    rig.excluded = {QStringLiteral("org.example.Editor")};
    rig.accessibility->canPost = false;

    EXPECT_EQ(failureOf(rig, Action::emptyKeystroke()), err(ActionExecutorError::Kind::unconfigured));
    EXPECT_TRUE(rig.log->calls.isEmpty());
}

TEST(ActionExecutorTest, ExcludedApplicationsGetNothingAndNoPermissionIsAsked) {
    struct Case {
        const char* name;
        std::optional<CapturedTarget> target;
        QString frontmostKey;
        bool skipped;
    };
    const std::vector<Case> cases = {
        // The captured identifier decides, whatever is in front now.
        {"target identifier listed", target(QStringLiteral("org.example.Editor")), QStringLiteral("org.example.Other"), true},
        {"target identifier not listed", target(QStringLiteral("org.example.Other")), QStringLiteral("org.example.Editor"), false},
        // Without an identifier the key of the application in front decides, "exec:" keys included.
        {"no identifier, exec key in front", target(std::nullopt), QStringLiteral("exec:/opt/tool/bin/tool"), true},
        {"no target, listed app in front", std::nullopt, QStringLiteral("org.example.Editor"), true},
        {"no target, other app in front", std::nullopt, QStringLiteral("org.example.Other"), false},
    };
    for (const Case& c : cases) {
        // Keys and text share the exclusion rule, so each row runs once for each kind, with a new
        // rig so that no log entry carries over.
        for (const Action& action : {Action::keystroke(KeyCombo::cmdS), Action::text(QStringLiteral("hi"))}) {
            SCOPED_TRACE(std::string(c.name) + " / " + rawText(action.kind()).data());
            ExecutorRig rig;
            showTargetInFront(rig);
            rig.excluded = {QStringLiteral("org.example.Editor"), QStringLiteral("exec:/opt/tool/bin/tool")};
            rig.frontmost->key = c.frontmostKey;

            // A skip is not reported as a failure; the call returns normally, and only the log
            // tells it from a real send.
            EXPECT_EQ(failureOf(rig, action, c.target), std::nullopt);
            EXPECT_EQ(rig.log->calls.contains(QStringLiteral("canPostEvents")), !c.skipped);
            // A keystroke is logged as post: and text as input:, so either one counts as sent.
            const bool sent = !rig.log->calls.filter(QRegularExpression(QStringLiteral("^(post|input):"))).isEmpty();
            EXPECT_EQ(sent, !c.skipped);
        }
    }
}

TEST(ActionExecutorTest, PermissionAndSecureInputRefuseKeysAndText) {
    for (const Action& action : {Action::keystroke(KeyCombo::cmdS), Action::text(QStringLiteral("hi"))}) {
        ExecutorRig denied;
        denied.accessibility->canPost = false;
        // Both obstacles are present, and the missing permission is the one reported, so it is
        // checked before secure input.
        denied.secureInput->active = true;
        EXPECT_EQ(failureOf(denied, action), err(ActionExecutorError::Kind::accessibilityDenied));

        ExecutorRig secure;
        secure.secureInput->active = true;
        EXPECT_EQ(failureOf(secure, action), err(ActionExecutorError::Kind::secureInputActive));
        EXPECT_EQ(secure.log->calls.filter(QRegularExpression(QStringLiteral("^(post|input)"))), QStringList{});
    }
}

TEST(ActionExecutorTest, TargetConfirmation) {
    // A target that has ended fails after the first wait, without the re-activation wait.
    {
        ExecutorRig rig;
        showTargetInFront(rig);
        // This was the target's only window. With it gone there is nothing to bring back to the
        // front, so no activation is requested and the second wait is left out.
        rig.windows->windows.erase(rig.windows->windows.begin());
        rig.windows->activeId = 2;
        EXPECT_EQ(failureOf(rig, Action::keystroke(KeyCombo::cmdS), target()),
                  err(ActionExecutorError::Kind::targetNotFrontmost));
        EXPECT_GE(rig.elapsedMs(), 120);
        // The margin lets the wait overshoot a little: 120 to 135 ms passes, 136 does not.
        EXPECT_LT(rig.elapsedMs(), 120 + 2 * 8);
        EXPECT_TRUE(rig.windows->activationRequests.empty());
        EXPECT_FALSE(rig.log->calls.join(QLatin1Char(',')).contains(QStringLiteral("post")));
    }
    // A running target that never comes back to the front: both waits, then the failure.
    {
        ExecutorRig rig;
        showTargetInFront(rig);
        rig.windows->activeId = 2;
        // The fake records the request but leaves the other window active, so the target stays
        // behind until the time is up.
        rig.windows->activationTakesEffect = false;
        EXPECT_EQ(failureOf(rig, Action::text(QStringLiteral("x")), target()),
                  err(ActionExecutorError::Kind::targetNotFrontmost));
        EXPECT_EQ(rig.windows->activationRequests, std::vector<std::uint64_t>{1});
        // The 420 ms are the first 120 plus 300 after the activation request; with the margin, up
        // to 443 ms passes.
        EXPECT_GE(rig.elapsedMs(), 420);
        EXPECT_LT(rig.elapsedMs(), 420 + 3 * 8);
    }
    // A target that comes to the front 100 ms after re-activation gets the keys; its newest window is
    // the one asked for.
    {
        ExecutorRig rig;
        showTargetInFront(rig);
        // Added last for the same process, so this is the newest window, and the request below
        // must name 3 and not 1.
        rig.windows->windows.push_back({3, targetPid, QStringLiteral("editor"), QStringLiteral("Editor")});
        rig.windows->activeId = 2;
        rig.windows->activationTakesEffect = false;
        qint64 activatedAt = -1;
        // Called when the active window is looked up, which lets the fake change the front in the
        // middle of a wait. The first lookup after the request notes the time; once 100 ms have
        // passed since then, the requested window becomes active.
        rig.windows->beforeActiveWindow = [&] {
            if (!rig.windows->activationRequests.empty()) {
                if (activatedAt < 0) {
                    activatedAt = rig.elapsedMs();
                }
                if (rig.elapsedMs() - activatedAt >= 100) {
                    rig.windows->activeId = rig.windows->activationRequests.back();
                }
            }
        };
        EXPECT_EQ(failureOf(rig, Action::keystroke(KeyCombo::cmdS), target(std::nullopt)), std::nullopt);
        EXPECT_EQ(rig.windows->activationRequests, std::vector<std::uint64_t>{3});
        EXPECT_TRUE(rig.log->calls.last().startsWith(QStringLiteral("post:")));
        // The limit of 236 ms is well below the full 420, so the wait has to end soon after the
        // target appears instead of running out.
        EXPECT_LT(rig.elapsedMs(), 120 + 100 + 2 * 8);
    }
    // Without a target nothing is confirmed: the keys go to whatever is in front.
    {
        ExecutorRig rig;
        rig.windows->activeId = std::nullopt;
        EXPECT_EQ(failureOf(rig, Action::keystroke(KeyCombo::cmdS)), std::nullopt);
        EXPECT_EQ(rig.elapsedMs(), 0);
        EXPECT_EQ(rig.log->calls.last(), QStringLiteral("post:1/100000/frontmost"));
    }
}

TEST(ActionExecutorTest, ServiceFailuresBecomeOneTypedError) {
    using K = ActionExecutorError::Kind;
    // An exception pointer lets one table hold exceptions of unrelated types; the rig throws the
    // one filed under a service's name when that service is called.
    const auto failure = std::make_exception_ptr(std::runtime_error("refused"));
    struct Case {
        Action action;
        QString service;
        std::exception_ptr thrown;
        ActionExecutorError expected;
    };
    DeviceControlSpec spec{QStringLiteral("Desk Speaker"), QStringLiteral("AA:BB:CC:DD:EE:FF"), DeviceOp::connect};
    // Window failures are split: a missing permission keeps its meaning as accessibilityDenied,
    // while no focused window or an unrelated exception becomes windowOpFailed with the
    // operation's name. For the other services the error carries what the action named, such as
    // the URL, the device or the network, while a failed post has only its kind.
    const std::vector<Case> cases = {
        {Action::keystroke(KeyCombo::cmdS), QStringLiteral("post"), failure, err(K::cgEventFailed)},
        {Action::urlOpen(QStringLiteral("https://example.org/a%20b")), QStringLiteral("open"), failure, ActionExecutorError::openFailed(QStringLiteral("https://example.org/a%20b"))},
        {Action::appLaunch(QStringLiteral("org.example.Editor")), QStringLiteral("launch"), failure, ActionExecutorError::launchFailed(QStringLiteral("org.example.Editor"))},
        {Action::windowManagement(WindowOp::leftHalf), QStringLiteral("window"),
         std::make_exception_ptr(WindowManagementError(WindowManagementError::Kind::accessibilityDenied)),
         err(K::accessibilityDenied)},
        {Action::windowManagement(WindowOp::leftHalf), QStringLiteral("window"),
         std::make_exception_ptr(WindowManagementError(WindowManagementError::Kind::noFocusedWindow)),
         ActionExecutorError::windowOpFailed(QStringLiteral("leftHalf"))},
        {Action::windowManagement(WindowOp::maximize), QStringLiteral("window"), failure, ActionExecutorError::windowOpFailed(QStringLiteral("maximize"))},
        {Action::systemAction(SystemOp::keepAwakeToggle), QStringLiteral("system"), failure, ActionExecutorError::systemOpFailed(QStringLiteral("keepAwakeToggle"))},
        {Action::deviceControl(spec), QStringLiteral("device"), failure, ActionExecutorError::deviceOpFailed(QStringLiteral("Desk Speaker"))},
        {Action::runShortcut(QStringLiteral("Morning"), true), QStringLiteral("shortcut"), failure, ActionExecutorError::shortcutRunFailed(QStringLiteral("Morning"))},
        {Action::wifiConnect(QStringLiteral("Home 5G")), QStringLiteral("wifi"), failure, ActionExecutorError::wifiOpFailed(QStringLiteral("Home 5G"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.what());
        ExecutorRig rig;
        rig.log->failures.insert(c.service, c.thrown);
        EXPECT_EQ(failureOf(rig, c.action), c.expected);
    }

    // The text service's own error passes through unchanged.
    ExecutorRig rig;
    rig.log->failures.insert(QStringLiteral("input"), std::make_exception_ptr(KeyComboError(KeyComboError::Kind::cgEventCreationFailed)));
    // Calls execute directly, since the expected type is not the one failureOf catches.
    EXPECT_THROW(test::awaitTask(rig.executor->execute(Action::text(QStringLiteral("x")))), KeyComboError);
}

// One rig takes all ten actions in turn, so the log also shows their order. It ends with seven
// entries, because opening a menu, a shortcut folder or the ring returns normally without calling
// a service. The +clipboard suffix reflects the true passed to runShortcut.
TEST(ActionExecutorTest, EachKindReachesItsServiceWithItsPayload) {
    ExecutorRig rig;
    DeviceControlSpec spec{QStringLiteral("Headset"), std::nullopt, DeviceOp::routeOutput};
    for (const Action& action : {Action::urlOpen(QStringLiteral("https://example.org")), Action::appLaunch(QStringLiteral("org.example.Editor")),
                                 Action::windowManagement(WindowOp::rightThird), Action::systemAction(SystemOp::lockScreen),
                                 Action::deviceControl(spec), Action::runShortcut(QStringLiteral("Morning"), true),
                                 Action::wifiConnect(QStringLiteral("Home")), Action::openMenu(QUuid::createUuid()),
                                 Action::openShortcutFolder(QStringLiteral("Work")), Action::openRing()}) {
        EXPECT_EQ(failureOf(rig, action), std::nullopt);
    }
    // Nothing but the keyboard paths asks for exclusion, permission or the front application.
    EXPECT_EQ(rig.log->calls, (QStringList{QStringLiteral("open:https://example.org"), QStringLiteral("launch:org.example.Editor"), QStringLiteral("window:rightThird"),
                                           QStringLiteral("system:lockScreen"), QStringLiteral("device:Headset"), QStringLiteral("shortcut:Morning+clipboard"),
                                           QStringLiteral("wifi:Home")}));
}

// The first and last steps are set to fail. The text between them is still typed and the last step
// still attempted, but only the first error reaches the caller; the later one does not replace it.
TEST(ActionExecutorTest, MacrosRunEveryStepAndReportTheFirstFailure) {
    ExecutorRig rig;
    rig.log->failures.insert(QStringLiteral("open"), std::make_exception_ptr(std::runtime_error("no")));
    rig.log->failures.insert(QStringLiteral("wifi"), std::make_exception_ptr(std::runtime_error("no")));
    const Action macro = Action::macro({MacroStep{Action::urlOpen(QStringLiteral("https://a.example")), 0},
                                        MacroStep{Action::text(QStringLiteral("typed")), -50},
                                        MacroStep{Action::wifiConnect(QStringLiteral("Cafe")), 0}});

    EXPECT_EQ(failureOf(rig, macro), ActionExecutorError::openFailed(QStringLiteral("https://a.example")));
    EXPECT_EQ(rig.log->calls.filter(QRegularExpression(QStringLiteral("^(open|input|wifi):"))),
              (QStringList{QStringLiteral("open:https://a.example"), QStringLiteral("input:typed"), QStringLiteral("wifi:Cafe")}));
    EXPECT_EQ(rig.elapsedMs(), 0); // a negative delay does not wait
}

TEST(ActionExecutorTest, MacroStepsTheRingCarriesOutAreSkippedAfterTheirDelay) {
    ExecutorRig rig;
    showTargetInFront(rig);
    // The word inner must not turn up in the log: a macro inside a macro is skipped as a whole,
    // not unfolded.
    const Action nested = Action::macro({MacroStep{Action::text(QStringLiteral("inner")), 0}});
    const Action macro = Action::macro({MacroStep{Action::openMenu(QUuid::createUuid()), 500},
                                        MacroStep{nested, 0}, MacroStep{Action::openRing(), 0},
                                        MacroStep{Action::openShortcutFolder(QStringLiteral("Work")), 0},
                                        MacroStep{Action::keystroke(KeyCombo::cmdS), 250}});

    EXPECT_EQ(failureOf(rig, macro, target()), std::nullopt);
    // A skipped step still uses up its delay: 500 ms for the menu plus 250 ms before the
    // keystroke.
    EXPECT_EQ(rig.elapsedMs(), 750);
    // Only the keystroke ran, through its own guards with the macro's target.
    EXPECT_EQ(rig.log->calls, (QStringList{QStringLiteral("excludedProvider"), QStringLiteral("canPostEvents"), QStringLiteral("post:1/100000/frontmost")}));

    // A macro without steps succeeds and touches no service, not even the exclusion list.
    ExecutorRig empty;
    EXPECT_EQ(failureOf(empty, Action::macro({})), std::nullopt);
    EXPECT_TRUE(empty.log->calls.isEmpty());
}

// The typed errors carry only the device's name or the application's identifier, so the log is
// where the cause can still be found. Each cause must appear there exactly once.
TEST(ActionExecutorTest, AServiceFailureIsLoggedWithItsCauseBeforeItBecomesTheTypedError) {
    ExecutorRig rig;
    rig.log->failures.insert(
        QStringLiteral("device"), std::make_exception_ptr(DeviceControlError::serviceUnavailable(QStringLiteral("Headset"))));
    rig.log->failures.insert(QStringLiteral("launch"), std::make_exception_ptr(std::runtime_error("no desktop entry named that")));
    // Must exist before the actions run, so that it sees what they log.
    LogCapture capture;
    const DeviceControlSpec spec{QStringLiteral("Headset"), QStringLiteral("AA:BB:CC:DD:EE:01"), DeviceOp::connect};
    EXPECT_EQ(failureOf(rig, Action::deviceControl(spec)), ActionExecutorError::deviceOpFailed(QStringLiteral("Headset")));
    EXPECT_EQ(failureOf(rig, Action::appLaunch(QStringLiteral("org.example.Editor"))),
              ActionExecutorError::launchFailed(QStringLiteral("org.example.Editor")));
    EXPECT_EQ(capture.countContaining(QStringLiteral("serviceUnavailable")), 1);
    EXPECT_EQ(capture.countContaining(QStringLiteral("no desktop entry named that")), 1);
}

TEST(ActionExecutorTest, AMacroKeepsItsServicesWhenTheExecutorGoesDuringAPause) {
    ExecutorRig rig;
    rig.services.clock = std::make_shared<LiveAppClock>(); // the pause really suspends
    // The executor received its services when it was built, so a changed clock only takes effect
    // in a new one.
    rig.executor = std::make_unique<ActionExecutor>(rig.services);
    auto running = rig.executor->execute(Action::macro({MacroStep{Action::wifiConnect(QStringLiteral("Cafe")), 30}}));
    // A QCoro task starts running when it is called, so the macro is already inside its 30 ms
    // pause. Dropping the executor and then the rig's services leaves the suspended task to keep
    // alive whatever it still needs.
    rig.executor.reset();
    rig.services = {};
    EXPECT_NO_THROW(test::awaitTask(std::move(running)));
    // The step after the pause reached its service although the executor was long gone.
    EXPECT_EQ(rig.log->calls, QStringList{QStringLiteral("wifi:Cafe")});
}

// Keys sent while the ring still holds the keyboard for the key that picked the item would come back
// to the program: keys and text wait until it is given back, other actions do not, and a hold that
// never ends keeps them no longer than the limit.
TEST(ActionExecutorTest, KeysAndTextWaitUntilTheKeyboardIsGivenBack) {
    const QStringList held{QStringLiteral("held?"), QStringLiteral("held?"), QStringLiteral("held?")};
    for (const Action& action : {Action::keystroke(KeyCombo::cmdS), Action::text(QStringLiteral("hi"))}) {
        SCOPED_TRACE(rawText(action.kind()).data());
        ExecutorRig rig;
        showTargetInFront(rig);
        int asked = 0;
        rig.services.keyboardHeld = [&] {
            rig.log->call(QStringLiteral("held?"));
            // The counter gives 1, 2 and 3, so the first two questions are answered with held and
            // the third with free.
            return ++asked < 3;
        };
        // Built anew because the callback was added to the services after the rig had made its
        // executor.
        rig.executor = std::make_unique<ActionExecutor>(rig.services);
        EXPECT_EQ(failureOf(rig, action, target()), std::nullopt);
        // Exclusion and permission entries are filtered out, which leaves three questions and one
        // send.
        const QStringList calls = rig.log->calls.filter(QRegularExpression(QStringLiteral("^(held\\?|post:|input:)")));
        ASSERT_EQ(calls.size(), 4) << qPrintable(rig.log->calls.join(u' '));
        EXPECT_EQ(calls.mid(0, 3), held) << "the keys went after the keyboard came back";
        // Each of the two held answers costs one poll interval; the third question is followed by
        // no wait.
        EXPECT_EQ(rig.elapsedMs(), 2 * ActionExecutor::keyboardPoll.count());
    }

    ExecutorRig never;
    never.services.keyboardHeld = [] { return true; };
    never.executor = std::make_unique<ActionExecutor>(never.services);
    EXPECT_EQ(failureOf(never, Action::keystroke(KeyCombo::cmdS)), std::nullopt);
    // Reaching the limit is not an error: the keys go out once, after exactly the limit.
    EXPECT_EQ(never.log->calls.filter(QStringLiteral("post:")).size(), 1);
    EXPECT_EQ(never.elapsedMs(), ActionExecutor::keyboardWaitLimit.count());

    // The callback fails the test as soon as it is asked, so a launch must not even put the
    // question.
    ExecutorRig launch;
    launch.services.keyboardHeld = [&] {
        ADD_FAILURE() << "a launch sends no keys";
        return true;
    };
    launch.executor = std::make_unique<ActionExecutor>(launch.services);
    EXPECT_EQ(failureOf(launch, Action::appLaunch(QStringLiteral("org.example.Editor"))), std::nullopt);
    EXPECT_EQ(launch.elapsedMs(), 0);
}
