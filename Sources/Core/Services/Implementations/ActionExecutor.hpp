#pragma once

#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"
#include "Core/Services/Boundaries/ActionExecutorProtocol.hpp"
#include "Core/Services/Boundaries/AppLauncherProtocol.hpp"
#include "Core/Services/Boundaries/CGEventPostServiceProtocol.hpp"
#include "Data/Models/CapturedTarget.hpp"
#include "Core/Services/Boundaries/DeviceControlServiceProtocol.hpp"
#include "Core/Services/Boundaries/FrontmostAppProviderProtocol.hpp"
#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"
#include "Core/Services/Boundaries/SystemActionServiceProtocol.hpp"
#include "Core/Services/Boundaries/TextInputServiceProtocol.hpp"
#include "Core/Services/Boundaries/URLOpenerProtocol.hpp"
#include "Core/Services/Boundaries/WifiServiceProtocol.hpp"
#include "Core/Services/Boundaries/WindowManagementServiceProtocol.hpp"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessarune {

class AppClock;
class FrontmostCapture;
class SecureInputCheck;

// Runs one action against the application that was in front when the ring opened. Every effect is
// delegated to a service; the executor's own work is the dispatch, the guards in front of keys and
// text, the macro runner and turning each failure into an ActionExecutorError.
// Main thread only; it keeps no state between calls.
class ActionExecutor final : public ActionExecutorProtocol {
public:
    // Yields the excluded application keys of the moment.
    using ExcludedProvider = std::function<QCoro::Task<QStringList>()>;

    struct Services {
        std::shared_ptr<CGEventPostServiceProtocol> cgEvent;
        std::shared_ptr<TextInputServiceProtocol> textInput;
        std::shared_ptr<AccessibilityServiceProtocol> accessibility;
        std::shared_ptr<AppLauncherProtocol> appLauncher;
        std::shared_ptr<URLOpenerProtocol> urlOpener;
        std::shared_ptr<FrontmostAppProviderProtocol> frontmost;
        std::shared_ptr<WindowManagementServiceProtocol> windowManager;
        std::shared_ptr<SystemActionServiceProtocol> systemAction;
        std::shared_ptr<DeviceControlServiceProtocol> deviceControl;
        std::shared_ptr<ShortcutRunnerProtocol> shortcutRunner;
        std::shared_ptr<WifiServiceProtocol> wifi;
        ExcludedProvider excludedProvider;
        // What the desktop offers beside the services: confirming the target, secure input, time.
        std::shared_ptr<FrontmostCapture> frontmostCapture;
        std::shared_ptr<SecureInputCheck> secureInput;
        std::shared_ptr<AppClock> clock;
        // Whether this program still holds the keyboard for keys the ring took (see
        // KeyboardCapture::isHoldingTakenKeys): keys are sent once it no longer does.
        std::function<bool()> keyboardHeld;
    };

    // How long a captured application may take to be in front before it is brought forward again.
    static constexpr std::chrono::milliseconds confirmTimeout{120};
    // How long keys to send wait for the keyboard at most, and how often they look again. The hold
    // ends by itself sooner; this only keeps a hold that never ends from keeping the keys forever.
    static constexpr std::chrono::milliseconds keyboardWaitLimit{6000};
    static constexpr std::chrono::milliseconds keyboardPoll{10};

    explicit ActionExecutor(Services services);

    // Throws ActionExecutorError, or for a text action the text service's own error unchanged.
    QCoro::Task<> execute(Action action) override;
    QCoro::Task<> execute(Action action, std::optional<CapturedTarget> target);

private:
    // Everything below works on the services held by the frame of the outermost execute(), so a
    // macro that pauses for seconds keeps what it uses even when the executor goes first.
    static QCoro::Task<> run(const Services& services, Action action, std::optional<CapturedTarget> target);
    static QCoro::Task<> executeKeystroke(const Services& services, KeyCombo combo,
                                          std::optional<CapturedTarget> target);
    static QCoro::Task<> executeText(const Services& services, QString text, std::optional<CapturedTarget> target);
    static QCoro::Task<> executeMacro(const Services& services, std::vector<MacroStep> steps,
                                      std::optional<CapturedTarget> target);
    static QCoro::Task<> executeWindowOp(const Services& services, WindowOp op);
    // The guards a keystroke and a text share after the unconfigured test; false when the target is
    // excluded and nothing may be sent.
    static QCoro::Task<bool> prepareToSend(const Services& services, std::optional<CapturedTarget> target);
    static QCoro::Task<bool> isExcluded(const Services& services, std::optional<CapturedTarget> target);
    static QCoro::Task<> ensureCanSendKeystroke(const Services& services);
    static QCoro::Task<> waitForKeyboard(const Services& services);
    static QCoro::Task<> confirmTarget(const Services& services, CapturedTarget target);

    Services m_services;
};

} // namespace tessarune
