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
    auto running = execute(std::move(action), std::nullopt);
    co_await running;
}

QCoro::Task<> ActionExecutor::execute(Action action, std::optional<CapturedTarget> target) {
    const Action::Payload& payload = action.payload();
    if (const auto* keystroke = std::get_if<Action::Keystroke>(&payload)) {
        auto running = executeKeystroke(keystroke->combo, target);
        co_await running;
    } else if (const auto* text = std::get_if<Action::Text>(&payload)) {
        auto running = executeText(text->text, target);
        co_await running;
    } else if (const auto* url = std::get_if<Action::UrlOpen>(&payload)) {
        const QString address = url->url;
        auto running = failingAs(m_services.urlOpener->open(address), ActionExecutorError::openFailed(address));
        co_await running;
    } else if (const auto* launch = std::get_if<Action::AppLaunch>(&payload)) {
        const QString bundleID = launch->bundleID;
        auto running = failingAs(m_services.appLauncher->launch(bundleID), ActionExecutorError::launchFailed(bundleID));
        co_await running;
    } else if (const auto* window = std::get_if<Action::WindowManagement>(&payload)) {
        const WindowOp op = window->op;
        bool denied = false;
        bool failed = false;
        try {
            auto running = m_services.windowManager->apply(op);
            co_await running;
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
        auto running = failingAs(m_services.systemAction->perform(op), ActionExecutorError::systemOpFailed(toText(op)));
        co_await running;
    } else if (const auto* macro = std::get_if<Action::Macro>(&payload)) {
        auto running = executeMacro(macro->steps, target);
        co_await running;
    } else if (const auto* device = std::get_if<Action::DeviceControl>(&payload)) {
        const DeviceControlSpec spec = device->spec;
        auto running = failingAs(m_services.deviceControl->perform(spec), ActionExecutorError::deviceOpFailed(spec.name));
        co_await running;
    } else if (const auto* shortcut = std::get_if<Action::RunShortcut>(&payload)) {
        const QString name = shortcut->name;
        const bool passClipboard = shortcut->passClipboard;
        auto running =
            failingAs(m_services.shortcutRunner->run(name, passClipboard), ActionExecutorError::shortcutRunFailed(name));
        co_await running;
    } else if (const auto* wifi = std::get_if<Action::WifiConnect>(&payload)) {
        const QString ssid = wifi->ssid;
        auto running = failingAs(m_services.wifi->connect(ssid), ActionExecutorError::wifiOpFailed(ssid));
        co_await running;
    }
    // Opening a menu, a Shortcut folder or the ring is the ring's own business: nothing to do here.
}

QCoro::Task<> ActionExecutor::executeKeystroke(KeyCombo combo, std::optional<CapturedTarget> target) {
    if (combo.keyCode() == 0 && combo.modifiersRaw() == 0) {
        throw ActionExecutorError(ActionExecutorError::Kind::unconfigured);
    }
    auto preparing = prepareToSend(target);
    if (!co_await preparing) {
        co_return;
    }
    auto posting = failingAs(m_services.cgEvent->post(combo, PostTarget::frontmost()),
                             ActionExecutorError(ActionExecutorError::Kind::cgEventFailed));
    co_await posting;
}

QCoro::Task<> ActionExecutor::executeText(QString text, std::optional<CapturedTarget> target) {
    auto preparing = prepareToSend(target);
    if (!co_await preparing) {
        co_return;
    }
    // The text service's own error reaches the caller unchanged.
    auto typing = m_services.textInput->input(text);
    co_await typing;
}

QCoro::Task<bool> ActionExecutor::prepareToSend(std::optional<CapturedTarget> target) {
    auto excluding = isExcluded(target);
    if (co_await excluding) {
        co_return false;
    }
    auto permitting = ensureCanSendKeystroke();
    co_await permitting;
    if (target) {
        auto confirming = confirmTarget(*target);
        co_await confirming;
    }
    co_return true;
}

QCoro::Task<bool> ActionExecutor::isExcluded(std::optional<CapturedTarget> target) {
    auto providing = m_services.excludedProvider();
    const QStringList excluded = co_await providing;
    if (target && target->bundleID) {
        co_return excluded.contains(*target->bundleID, Qt::CaseSensitive);
    }
    auto asking = m_services.frontmost->excluded(excluded);
    co_return co_await asking;
}

QCoro::Task<> ActionExecutor::ensureCanSendKeystroke() {
    auto asking = m_services.accessibility->canPostEvents();
    if (!co_await asking) {
        throw ActionExecutorError(ActionExecutorError::Kind::accessibilityDenied);
    }
    if (m_services.secureInput->isSecureInputActive()) {
        throw ActionExecutorError(ActionExecutorError::Kind::secureInputActive);
    }
}

QCoro::Task<> ActionExecutor::confirmTarget(CapturedTarget target) {
    FrontmostCapture& capture = *m_services.frontmostCapture;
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

QCoro::Task<> ActionExecutor::executeMacro(std::vector<MacroStep> steps, std::optional<CapturedTarget> target) {
    std::exception_ptr firstFailure;
    for (const MacroStep& step : steps) {
        if (step.delayMS > 0) {
            try {
                auto pausing = m_services.clock->sleep(double(step.delayMS) / 1000.0);
                co_await pausing;
            } catch (...) {
                // A broken pause does not stop the macro.
            }
        }
        if (!MacroStep::isAllowed(step.action)) {
            continue;
        }
        try {
            auto running = execute(step.action, target);
            co_await running;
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
