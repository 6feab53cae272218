#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tessarune {

class AppWindowBridge;

// The program lives in the background: while none of its titled windows is visible it is an
// accessory (no taskbar presence of its own), while one is it is a regular application and is
// brought to the front. There is no Dock here; the policy value and its log lines are kept, and
// activation raises the window through a window-manager request. Also answers reopening (a second
// launch) and keeps the process alive when its last window closes. Main thread only.
class ActivationPolicy : public QObject {
    Q_OBJECT
public:
    enum class Policy { regular = 0, accessory = 1 };

    // `activateWindow` asks the window manager to activate a window by its id.
    ActivationPolicy(AppWindowBridge& windows, std::function<bool(quint64 windowId)> activateWindow,
                     QObject* parent = nullptr);

    // Follows the windows from now on: each window shown, hidden or closed schedules a check.
    void start();

    Policy policy() const { return m_policy; }
    // Sets the policy the windows call for; activates only when it becomes regular.
    void sync();
    // Raises the first visible titled window, if any.
    void activate();
    bool hasVisibleTitledWindow() const;
    static bool isTitled(const QWidget& window);

    // A second launch: with no visible window the Settings window is requested; always true.
    bool shouldHandleReopen(bool hasVisibleWindows);
    // Closing the last window never ends the process.
    static bool shouldTerminateAfterLastWindowClosed() { return false; }

signals:
    void policyChanged(tessarune::ActivationPolicy::Policy policy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppWindowBridge& m_windows;
    std::function<bool(quint64)> m_activateWindow;
    Policy m_policy = Policy::accessory;
    bool m_started = false;
};

} // namespace tessarune
