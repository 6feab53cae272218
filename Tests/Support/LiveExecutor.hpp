/*
 * Wires up one action executor for tests that act on a real X11 session. Building the struct first
 * makes the shared X11 parts, then fills a set of services from them and moves that set into the
 * executor. Key posting, window lookup and the application index are each one shared object, so
 * the services given them work on the same instance the test can reach through the fields.
 */
#pragma once

#include "Core/Services/Implementations/AccessibilityService.hpp"
#include "Core/Services/Implementations/ActionExecutor.hpp"
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Core/Services/Implementations/CGEventPostService.hpp"
#include "Core/Services/Implementations/FrontmostAppProvider.hpp"
#include "Core/Services/Implementations/FrontmostAppTracker.hpp"
#include "Core/Services/Implementations/FrontmostCapture.hpp"
#include "Core/Services/Implementations/PasteboardTextInputService.hpp"
#include "Core/Services/NoOps/NoOpAppLauncher.hpp"
#include "Core/Services/NoOps/NoOpDeviceControlService.hpp"
#include "Core/Services/NoOps/NoOpShortcutRunner.hpp"
#include "Core/Services/NoOps/NoOpSystemActionService.hpp"
#include "Core/Services/NoOps/NoOpURLOpener.hpp"
#include "Core/Services/NoOps/NoOpWifiService.hpp"
#include "Core/Services/NoOps/NoOpWindowManagementService.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/QtClipboardAccess.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11InputPermissions.hpp"
#include "Platform/Linux/X11SecureInputCheck.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <memory>

namespace tessarune::test {

// The executor over the live X11 services; the kinds these tests do not run do nothing.
struct LiveExecutor {
    // Fields are initialised in the order they are declared, so the connection must stay above the
    // poster, the windows and the capture built from it. Destruction runs the other way, and the
    // executor goes first.
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    std::shared_ptr<XTestKeyEventPoster> poster = std::make_shared<XTestKeyEventPoster>(connection);
    std::shared_ptr<EwmhWindowSystem> windows = std::make_shared<EwmhWindowSystem>(connection);
    std::shared_ptr<XdgDesktopAppIndex> index = std::make_shared<XdgDesktopAppIndex>();
    // Kept as a field and also handed to the executor, so a test holds the very capture the
    // executor was given.
    std::shared_ptr<FrontmostCapture> capture =
        std::make_shared<FrontmostCapture>(windows, index, std::make_shared<LiveAppClock>());
    std::unique_ptr<ActionExecutor> executor;

    LiveExecutor() {
        ActionExecutor::Services services;
        services.cgEvent = std::make_shared<CGEventPostService>(poster);
        // Takes the same poster as the key event service, so pasted text and posted keys go out
        // through one object.
        services.textInput = std::make_shared<PasteboardTextInputService>(std::make_shared<QtClipboardAccess>(), poster,
                                                                           windows, index);
        services.accessibility = std::make_shared<AccessibilityService>(std::make_shared<X11InputPermissions>(connection));
        services.appLauncher = std::make_shared<NoOpAppLauncher>();
        services.urlOpener = std::make_shared<NoOpURLOpener>();
        services.frontmost =
            std::make_shared<FrontmostAppProvider>(std::make_shared<FrontmostAppTracker>(windows, index, nullptr));
        services.windowManager = std::make_shared<NoOpWindowManagementService>();
        services.systemAction = std::make_shared<NoOpSystemActionService>();
        services.deviceControl = std::make_shared<NoOpDeviceControlService>();
        services.shortcutRunner = std::make_shared<NoOpShortcutRunner>();
        services.wifi = std::make_shared<NoOpWifiService>();
        // The list is empty, so no application is excluded. The lambda captures nothing, which
        // matters because a coroutine does not keep its closure alive.
        services.excludedProvider = []() -> QCoro::Task<QStringList> { co_return QStringList{}; };
        services.frontmostCapture = capture;
        services.secureInput = std::make_shared<X11SecureInputCheck>();
        services.clock = std::make_shared<LiveAppClock>();
        // The services are moved from here, so every one must be set before this line.
        executor = std::make_unique<ActionExecutor>(std::move(services));
    }
};

} // namespace tessarune::test
