#pragma once

#include "TessaruneApp/ActivationPolicy.hpp"
#include "TessaruneApp/AlertPresenter.hpp"
#include "TessaruneApp/AppRuntimeBridge.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tessarune {

class ActionFailures;
class ApplicationRoot;
class GlobalSettingsViewModel;
class KeyRecordingHub;
class Onboarding;
class ReopenChannel;
class RingRuntime;
class RuntimeWiring;
class SelfTests;
class SettingsNavigator;
class SettingsWindow;
class SettingsWindowModel;
class UpdateChannel;
class URLOpenerProtocol;
class WindowShortcuts;

// The running program around the application root: the ring runtime's wiring, the windows, the
// alerts, the activation policy, reopening and the self-tests. Main thread only; made after the
// root and gone before it.
class TessaruneShell : public QObject {
    Q_OBJECT
public:
    struct Parts {
        std::unique_ptr<RingRuntime> runtime;
        std::unique_ptr<Onboarding> onboarding;
        std::unique_ptr<AlertPresenter> alerts;
        std::unique_ptr<UpdateChannel> updates;
        // Starts a new copy of the program and ends this one.
        std::function<void()> relaunch;
        // Where self-test result lines go.
        std::function<void(const QString&)> writeLine;
    };

    TessaruneShell(ApplicationRoot& root, Parts parts, QObject* parent = nullptr);
    ~TessaruneShell() override;

    // Answers reopen requests of later launches (of the same data folder).
    bool listenForReopen(const QString& lockPath);

    // The launch steps; the exit status when a self-test ran, absent when the program runs on.
    QCoro::Task<std::optional<int>> start(QStringList arguments);

    AppWindowBridge& windowBridge() { return m_windowBridge; }
    AppRuntimeBridge& settingsBridge() { return m_settingsBridge; }
    ActivationPolicy& activationPolicy() { return *m_policy; }
    GlobalSettingsViewModel& globalSettings() { return *m_viewModel; }
    RingRuntime& runtime() { return *m_parts.runtime; }
    // Where the rest of the program asks the Settings window to show a profile.
    SettingsNavigator& navigator() { return *m_navigator; }
    // Made on use; closing deletes it (and its panes), the selection staying with its model.
    SettingsWindow& settingsWindow();
    // The Settings window while it exists.
    SettingsWindow* existingSettingsWindow() const;
    // Deletes the Settings window, if there is one: its editors hand their pending edits to the stores.
    void endSettingsWindow();

    // The program ends: no trigger opens a ring any more (an open one closes), no later launch is
    // answered, and start-up's steps not yet run stop where they are. For good.
    void stopInputs();
    bool inputsStopped() const { return m_inputsStopped; }
    bool listensForReopen() const { return m_reopen != nullptr; }

signals:
    // Ctrl+Q in one of the program's windows; `reason` as the log says it.
    void quitRequested(const QString& reason);

private:
    void reopen();

    ApplicationRoot& m_root;
    Parts m_parts;
    AppRuntimeBridge m_settingsBridge;
    AppWindowBridge m_windowBridge;
    std::unique_ptr<ActivationPolicy> m_policy;
    std::unique_ptr<ActionFailures> m_failures;
    std::unique_ptr<RuntimeWiring> m_wiring;
    std::unique_ptr<GlobalSettingsViewModel> m_viewModel;
    std::unique_ptr<SelfTests> m_selfTests;
    std::unique_ptr<ReopenChannel> m_reopen;
    std::unique_ptr<SettingsNavigator> m_navigator;
    std::shared_ptr<URLOpenerProtocol> m_urlOpener;
    std::unique_ptr<KeyRecordingHub> m_keyRecording; // outlives the Settings window's recorders
    std::unique_ptr<SettingsWindowModel> m_settingsModel; // outlives each window
    QPointer<SettingsWindow> m_settingsWindow;
    std::unique_ptr<WindowShortcuts> m_shortcuts;
    bool m_inputsStopped = false;
};

} // namespace tessarune
