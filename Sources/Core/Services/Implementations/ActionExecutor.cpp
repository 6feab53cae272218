/*
 * Turns one action into a service call and waits for it to end. The outermost execute() copies the
 * services into its coroutine frame, and run() hands a reference to that copy to the branch for
 * the payload's kind. Keystrokes and text first pass prepareToSend(); the kinds carried out by
 * other services skip those guards. A macro goes back through run() for each allowed step, with
 * the same target. When the call that performs the action fails, the cause is logged and replaced
 * by an ActionExecutorError, except for text.
 */
#include "Core/Services/Implementations/ActionExecutor.hpp"

#include "Data/Models/MacroStep.hpp"
#include "Data/Models/WindowManagementError.hpp"
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Core/Services/Implementations/FrontmostCapture.hpp"
#include "Platform/SecureInputCheck.hpp"
#include "Utilities/AppClock.hpp"
#include "Utilities/ExceptionText.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/MainThread.hpp"
#include "Utilities/Overloaded.hpp"

#include <exception>

namespace tessarune {

namespace {

const Logger& logger() {
    static const Logger log = AppLog::make(QStringLiteral("ActionExecutor"));
    return log;
}

// Awaits a service call; whatever it throws is logged, then becomes `failure`.
QCoro::Task<> failingAs(QCoro::Task<> call, ActionExecutorError failure) {
    // QCoro tasks start when they are called, so the service call is already under way here; an
    // exception kept in its task surfaces at the await below.
    std::exception_ptr cause;
    try {
        co_await std::move(call);
    } catch (...) {
        cause = std::current_exception();
    }
    // The cause survives only in the log; the caller sees nothing but `failure`.
    if (cause) {
        logger().warning(QStringLiteral("%1: %2").arg(QString::fromUtf8(failure.what()), exceptionText(cause)));
        throw failure;
    }
}

// The kinds that are the ring's own business (opening a menu, a Shortcut folder, the ring).
QCoro::Task<> nothingToDo() {
    // Makes this a coroutine that ends at once, which gives the branches without work the Task
    // type std::visit needs from every visitor.
    co_return;
}

} // namespace

ActionExecutor::ActionExecutor(Services services)
    : m_services(std::move(services)) {}

// Without a captured target, exclusion is tested against the application in front at that moment,
// and no target is confirmed before keys are sent.
QCoro::Task<> ActionExecutor::execute(Action action) {
    auto running = execute(std::move(action), std::nullopt);
    co_await running;
}

QCoro::Task<> ActionExecutor::execute(Action action, std::optional<CapturedTarget> target) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Copied into this frame: the run may outlast the executor (a macro's pauses, a device wait).
    const Services services = m_services;
    auto running = run(services, std::move(action), std::move(target));
    // Awaiting here keeps `services` alive until the run has ended; the references passed further
    // down depend on it.
    co_await running;
}

// The visitors are plain lambdas that return a task, not coroutines. They are destroyed once
// std::visit returns, so a visitor that itself awaited something would resume with dangling
// captures. What the execute functions need from the payload is therefore passed by value.
QCoro::Task<> ActionExecutor::run(const Services& services, Action action, std::optional<CapturedTarget> target) {
    // One visitor per payload kind: a new kind without one does not compile.
    auto running = std::visit(
        Overloaded{
            [&](const Action::Keystroke& keystroke) { return executeKeystroke(services, keystroke.combo, target); },
            [&](const Action::Text& text) { return executeText(services, text.text, target); },
            [&](const Action::UrlOpen& url) {
                return failingAs(services.urlOpener->open(url.url), ActionExecutorError::openFailed(url.url));
            },
            [&](const Action::AppLaunch& launch) {
                return failingAs(services.appLauncher->launch(launch.bundleID),
                                 ActionExecutorError::launchFailed(launch.bundleID));
            },
            [&](const Action::WindowManagement& window) { return executeWindowOp(services, window.op); },
            [&](const Action::SystemAction& system) {
                return failingAs(services.systemAction->perform(system.op),
                                 ActionExecutorError::systemOpFailed(toText(system.op)));
            },
            [&](const Action::Macro& macro) { return executeMacro(services, macro.steps, target); },
            [&](const Action::DeviceControl& device) {
                return failingAs(services.deviceControl->perform(device.spec),
                                 ActionExecutorError::deviceOpFailed(device.spec.name));
            },
            [&](const Action::RunShortcut& shortcut) {
                return failingAs(services.shortcutRunner->run(shortcut.name, shortcut.passClipboard),
                                 ActionExecutorError::shortcutRunFailed(shortcut.name));
            },
            [&](const Action::WifiConnect& wifi) {
                return failingAs(services.wifi->connect(wifi.ssid), ActionExecutorError::wifiOpFailed(wifi.ssid));
            },
            [](const Action::OpenMenu&) { return nothingToDo(); },
            [](const Action::OpenRing&) { return nothingToDo(); },
            [](const Action::OpenShortcutFolder&) { return nothingToDo(); },
        },
        action.payload());
    co_await running;
}

// Does the work of failingAs(), but chooses the error by its cause: a denied permission stays
// recognisable as accessibilityDenied, and everything else becomes windowOpFailed with the
// operation's text as payload.
QCoro::Task<> ActionExecutor::executeWindowOp(const Services& services, WindowOp op) {
    std::exception_ptr cause;
    bool denied = false;
    try {
        auto running = services.windowManager->apply(op);
        co_await running;
    } catch (const WindowManagementError& error) {
        denied = error.kind() == WindowManagementError::Kind::accessibilityDenied;
        cause = std::current_exception();
    } catch (...) {
        cause = std::current_exception();
    }
    if (!cause) {
        co_return;
    }
    const ActionExecutorError failure = denied ? ActionExecutorError(ActionExecutorError::Kind::accessibilityDenied)
                                               : ActionExecutorError::windowOpFailed(toText(op));
    logger().warning(QStringLiteral("%1: %2").arg(QString::fromUtf8(failure.what()), exceptionText(cause)));
    throw failure;
}

QCoro::Task<> ActionExecutor::executeKeystroke(const Services& services, KeyCombo combo, std::optional<CapturedTarget> target) {
    // Only key code 0 together with no modifiers counts as unconfigured; code 0 with a modifier
    // goes through. The test precedes the guards, so it throws even when the target is excluded.
    if (combo.keyCode() == 0 && combo.modifiersRaw() == 0) {
        throw ActionExecutorError(ActionExecutorError::Kind::unconfigured);
    }
    auto preparing = prepareToSend(services, target);
    // An excluded application ends the action quietly: the caller sees a normal return, not an
    // error.
    if (!co_await preparing) {
        co_return;
    }
    // The keys go to whatever is in front, not to a named application, so the target has to be
    // confirmed before this point.
    auto posting = failingAs(services.cgEvent->post(combo, PostTarget::frontmost()),
                             ActionExecutorError(ActionExecutorError::Kind::cgEventFailed));
    co_await posting;
}

// Unlike a keystroke, text has no unconfigured test: an empty text passes the same guards and
// reaches the service.
QCoro::Task<> ActionExecutor::executeText(const Services& services, QString text, std::optional<CapturedTarget> target) {
    auto preparing = prepareToSend(services, target);
    if (!co_await preparing) {
        co_return;
    }
    // The text service's own error reaches the caller unchanged.
    auto typing = services.textInput->input(text);
    co_await typing;
}

// The order matters. Exclusion comes first, so an excluded application gives false instead of a
// permission error. Confirming the target comes last, because the wait for the keyboard can take
// seconds, in which another window may come to the front.
QCoro::Task<bool> ActionExecutor::prepareToSend(const Services& services, std::optional<CapturedTarget> target) {
    auto excluding = isExcluded(services, target);
    if (co_await excluding) {
        co_return false;
    }
    auto permitting = ensureCanSendKeystroke(services);
    co_await permitting;
    // Sent while the ring still holds the keyboard, the keys would come back to this program.
    auto waiting = waitForKeyboard(services);
    co_await waiting;
    if (target) {
        auto confirming = confirmTarget(services, *target);
        co_await confirming;
    }
    co_return true;
}

// The captured application decides when its key is known; otherwise the one in front now is asked
// about. The list is fetched on each call, so a change made during a macro's pause applies to its
// later steps.
QCoro::Task<bool> ActionExecutor::isExcluded(const Services& services, std::optional<CapturedTarget> target) {
    auto providing = services.excludedProvider();
    const QStringList excluded = co_await providing;
    if (target && target->bundleID) {
        co_return excluded.contains(*target->bundleID, Qt::CaseSensitive);
    }
    auto asking = services.frontmost->excluded(excluded);
    co_return co_await asking;
}

// Permission is tested before secure input, so accessibilityDenied is reported when both stand in
// the way.
QCoro::Task<> ActionExecutor::ensureCanSendKeystroke(const Services& services) {
    auto asking = services.accessibility->canPostEvents();
    if (!co_await asking) {
        throw ActionExecutorError(ActionExecutorError::Kind::accessibilityDenied);
    }
    if (services.secureInput->isSecureInputActive()) {
        throw ActionExecutorError(ActionExecutorError::Kind::secureInputActive);
    }
}

QCoro::Task<> ActionExecutor::waitForKeyboard(const Services& services) {
    // Both are optional: without a way to ask or a clock to wait on, keys are sent at once.
    if (!services.keyboardHeld || !services.clock) {
        co_return;
    }
    AppClock& clock = *services.clock;
    const auto since = clock.monotonicNow();
    // Running out of time is no error: the keys are then sent anyway. With a 6000 ms limit and 10
    // ms pauses that is about 600 looks at most.
    while (services.keyboardHeld() && clock.monotonicNow() - since < keyboardWaitLimit) {
        // sleep() takes seconds, so the 10 ms poll is passed as 0.01.
        auto pausing = clock.sleep(std::chrono::duration<double>(keyboardPoll).count());
        co_await pausing;
    }
}

// Gives the process two chances: it may come to the front by itself within confirmTimeout, and
// failing that it is brought forward once and checked again. Matching is by process id, so another
// instance of the same application does not count.
QCoro::Task<> ActionExecutor::confirmTarget(const Services& services, CapturedTarget target) {
    FrontmostCapture& capture = *services.frontmostCapture;
    auto confirming = capture.confirmFrontmost(target.pid, confirmTimeout);
    if (co_await confirming) {
        co_return;
    }
    // Gone or ended: no point in waiting for it.
    if (!capture.reactivate(target.pid)) {
        throw ActionExecutorError(ActionExecutorError::Kind::targetNotFrontmost);
    }
    auto reconfirming = capture.confirmFrontmost(target.pid, FrontmostCapture::reassertTimeout);
    if (!co_await reconfirming) {
        throw ActionExecutorError(ActionExecutorError::Kind::targetNotFrontmost);
    }
}

// Steps run in order, and a failing one does not stop those after it. If steps 1 and 3 of three
// fail, step 2 still runs and the caller gets the exception of step 1.
QCoro::Task<> ActionExecutor::executeMacro(const Services& services, std::vector<MacroStep> steps, std::optional<CapturedTarget> target) {
    std::exception_ptr firstFailure;
    for (const MacroStep& step : steps) {
        // The delay comes before its step and is turned into seconds: 250 becomes 0.25. Zero or a
        // negative value means no pause.
        if (step.delayMS > 0) {
            try {
                auto pausing = services.clock->sleep(double(step.delayMS) / 1000.0);
                co_await pausing;
            } catch (...) {
                // A broken pause does not stop the macro.
            }
        }
        // Skipped without an error. Its delay has already passed by now, so a step that is not
        // allowed still holds back the next one.
        if (!MacroStep::isAllowed(step.action)) {
            continue;
        }
        try {
            // A captured target is confirmed again for each keystroke or text, so a step that
            // brings another application forward does not redirect later keys to it.
            auto running = run(services, step.action, target);
            co_await running;
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    // Rethrown with its own type, which for a text step may be the text service's error.
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

} // namespace tessarune
