#pragma once

#include "TessaruneApp/SelfTests.hpp"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tessarune {

class AlertPresenter;
class BoardStoring;
class BoardsController;
class DefaultBrowser;
class DesktopAppIndex;
class GlobalLibraryController;
class GlobalSettingsStore;
class MenusController;
class NotificationServicing;
class Onboarding;
class RingRuntime;
class RuntimeWiring;

// The launch steps, in order: a self-test switch ends the launch with its status; otherwise the
// activation policy follows the windows, the library loads aside, the menus are migrated and seeded
// (whenever the menus opened; without boards nothing is migrated), the settings reach the ring
// runtime, every trigger is bound, the callbacks are installed, the onboarding opens until it was
// finished once, and on the loop's next turn (after what binding queued, such as the ring's warm-up)
// the desktop's tools are let go, the boards are read for the older board path, the default
// browser's starter is seeded and notification permission is asked for on the side. A menus store made anew over damaged files is shown to the user once, naming where
// they went. Main thread only.
class StartupSequence {
public:
    struct Environment {
        QStringList arguments;
        MenusController& menus;
        BoardsController& boards;
        GlobalLibraryController& library;
        GlobalSettingsStore& settings;
        std::shared_ptr<BoardStoring> boardStore; // null: the boards cannot be opened
        std::optional<QString> menusFailure;      // set: the menus cannot be opened
        DesktopAppIndex& apps;
        DefaultBrowser& defaultBrowser;
        RingRuntime& runtime;
        RuntimeWiring& wiring;
        Onboarding& onboarding;
        NotificationServicing& notifications;
        AlertPresenter& alerts;
        std::function<void()> startActivationPolicy;
        std::function<void()> activate;
        // Runs the self-test of a switch and answers its exit status.
        std::function<QCoro::Task<int>(SelfTestChoice)> runSelfTest;
        // Where damaged menu store files were set aside when the store was made anew (empty: none).
        QStringList menusSetAside = {};
        // Runs on the loop's turn after the triggers are bound (optional): what may ask the desktop's
        // tools starts then.
        std::function<void()> triggersBound = {};
        // Runs once the side work has ended, each part done or failed (optional): what start-up ran
        // can be handed back then.
        std::function<void()> sideWorkDone = {};
        // True once the program ends (optional): the steps not yet run, the side work among them,
        // never run.
        std::function<bool()> ending = {};
    };

    // The exit status when a start-up step fails.
    static constexpr int failedStatus = 1;

    StartupSequence() = delete;

    // Answers the exit status when a self-test ran, or `failedStatus` (logged) when a step threw;
    // absent when the program goes on running. Once the shell that `wiring` belongs to is gone, or
    // the program ends, the steps stop where they are.
    static QCoro::Task<std::optional<int>> run(Environment environment);

private:
    static QCoro::Task<std::optional<int>> runSteps(Environment& environment);
};

} // namespace tessarune
