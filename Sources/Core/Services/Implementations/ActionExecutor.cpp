#include "Core/Services/Implementations/ActionExecutor.hpp"

#include "Core/Services/Boundaries/MacroStep.hpp"
#include "Core/Services/Boundaries/WindowManagementError.hpp"
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Core/Services/Implementations/FrontmostCapture.hpp"
#include "Platform/SecureInputCheck.hpp"
#include "Utilities/AppClock.hpp"

#include <exception>

namespace tessarune {

namespace {

// Awaits a service call; whatever it throws becomes `failure`.
QCoro::Task<> failingAs(QCoro::Task<> call, ActionExecutorError failure) {
    try {
        co_await std::move(call);
    } catch (...) {
        throw failure;
    }
}

} // namespace

ActionExecutor::ActionExecutor(Services services)
    : m_services(std::move(services)) {}

QCoro::Task<> ActionExecutor::execute(Action action) {
    co_await execute(std::move(action), std::nullopt);
}

QCoro::Task<> ActionExecutor::execute(Action action, std::optional<CapturedTarget> target) {
    const Action::Payload& payload = action.payload();
    if (const auto* keystroke = std::get_if<Action::Keystroke>(&payload)) {
        co_await executeKeystroke(keystroke->combo, target);
    } else if (const auto* text = std::get_if<Action::Text>(&payload)) {
        co_await executeText(text->text, target);
    } else if (const auto* url = std::get_if<Action::UrlOpen>(&payload)) {
        const QString address = url->url;
        co_await failingAs(m_services.urlOpener->open(address), ActionExecutorError::openFailed(address));
    } else if (const auto* launch = std::get_if<Action::AppLaunch>(&payload)) {
        const QString bundleID = launch->bundleID;
        co_await failingAs(m_services.appLauncher->launch(bundleID), ActionExecutorError::launchFailed(bundleID));
    } else if (const auto* window = std::get_if<Action::WindowManagement>(&payload)) {
        const WindowOp op = window->op;
        bool denied = false;
        bool failed = false;
        try {
            co_await m_services.windowManager->apply(op);
        } catch (const WindowManagementError& error) {
            denied = error.kind() == WindowManagementError::Kind::accessibilityDenied;
            failed = !denied;
        } catch (...) {
            failed = true;
        }
        if (denied) {
            throw ActionExecutorError(ActionExecutorError::Kind::accessibilityDenied);
        }
        if (failed) {
            throw ActionExecutorError::windowOpFailed(toText(op));
        }
    } else if (const auto* system = std::get_if<Action::SystemAction>(&payload)) {
        const SystemOp op = system->op;
        co_await failingAs(m_services.systemAction->perform(op), ActionExecutorError::systemOpFailed(toText(op)));
    } else if (const auto* macro = std::get_if<Action::Macro>(&payload)) {
        co_await executeMacro(macro->steps, target);
    } else if (const auto* device = std::get_if<Action::DeviceControl>(&payload)) {
        const DeviceControlSpec spec = device->spec;
        co_await failingAs(m_services.deviceControl->perform(spec), ActionExecutorError::deviceOpFailed(spec.name));
    } else if (const auto* shortcut = std::get_if<Action::RunShortcut>(&payload)) {
        const QString name = shortcut->name;
        const bool passClipboard = shortcut->passClipboard;
        co_await failingAs(m_services.shortcutRunner->run(name, passClipboard), ActionExecutorError::shortcutRunFailed(name));
    } else if (const auto* wifi = std::get_if<Action::WifiConnect>(&payload)) {
        const QString ssid = wifi->ssid;
        co_await failingAs(m_services.wifi->connect(ssid), ActionExecutorError::wifiOpFailed(ssid));
    }
    // Opening a menu, a Shortcut folder or the ring is the ring's own business: nothing to do here.
}

QCoro::Task<> ActionExecutor::executeKeystroke(KeyCombo combo, std::optional<CapturedTarget> target) {
    if (combo.keyCode() == 0 && combo.modifiersRaw() == 0) {
        throw ActionExecutorError(ActionExecutorError::Kind::unconfigured);
    }
    if (!co_await prepareToSend(target)) {
        co_return;
    }
    co_await failingAs(m_services.cgEvent->post(combo, PostTarget::frontmost()),
                       ActionExecutorError(ActionExecutorError::Kind::cgEventFailed));
}

QCoro::Task<> ActionExecutor::executeText(QString text, std::optional<CapturedTarget> target) {
    if (!co_await prepareToSend(target)) {
        co_return;
    }
    // The text service's own error reaches the caller unchanged.
    co_await m_services.textInput->input(text);
}

QCoro::Task<bool> ActionExecutor::prepareToSend(std::optional<CapturedTarget> target) {
    if (co_await isExcluded(target)) {
        co_return false;
    }
    co_await ensureCanSendKeystroke();
    if (target) {
        co_await confirmTarget(*target);
    }
    co_return true;
}

QCoro::Task<bool> ActionExecutor::isExcluded(std::optional<CapturedTarget> target) {
    const QStringList excluded = co_await m_services.excludedProvider();
    if (target && target->bundleID) {
        co_return excluded.contains(*target->bundleID, Qt::CaseSensitive);
    }
    co_return co_await m_services.frontmost->excluded(excluded);
}

QCoro::Task<> ActionExecutor::ensureCanSendKeystroke() {
    if (!co_await m_services.accessibility->canPostEvents()) {
        throw ActionExecutorError(ActionExecutorError::Kind::accessibilityDenied);
    }
    if (m_services.secureInput->isSecureInputActive()) {
        throw ActionExecutorError(ActionExecutorError::Kind::secureInputActive);
    }
}

QCoro::Task<> ActionExecutor::confirmTarget(CapturedTarget target) {
    FrontmostCapture& capture = *m_services.frontmostCapture;
    if (co_await capture.confirmFrontmost(target.pid, confirmTimeout)) {
        co_return;
    }
    // Gone or ended: no point in waiting for it.
    if (!capture.reactivate(target.pid)) {
        throw ActionExecutorError(ActionExecutorError::Kind::targetNotFrontmost);
    }
    if (!co_await capture.confirmFrontmost(target.pid, reassertTimeout)) {
        throw ActionExecutorError(ActionExecutorError::Kind::targetNotFrontmost);
    }
}

QCoro::Task<> ActionExecutor::executeMacro(std::vector<MacroStep> steps, std::optional<CapturedTarget> target) {
    std::exception_ptr firstFailure;
    for (const MacroStep& step : steps) {
        if (step.delayMS > 0) {
            try {
                co_await m_services.clock->sleep(double(step.delayMS) / 1000.0);
            } catch (...) {
                // A broken pause does not stop the macro.
            }
        }
        if (!MacroStep::isAllowed(step.action)) {
            continue;
        }
        try {
            co_await execute(step.action, target);
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

} // namespace tessarune
