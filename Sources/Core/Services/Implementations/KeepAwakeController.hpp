#pragma once

#include <QDBusConnection>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace tessarune {

class ProcessRunner;

// Keeps the machine from idling into sleep while it is on, by holding a systemd-inhibit child
// (idle and sleep) whose command lives only as long as this program, and, where a service owns
// org.freedesktop.ScreenSaver, that screensaver's inhibitor too (for desktops that blank the screen
// without asking logind). Both are given back when keep-awake is toggled off, by stop() (the
// application root calls it on shutdown), when the controller goes, and by the kernel and the bus if
// this program dies. Toggles take turns. Main thread only.
class KeepAwakeController {
public:
    struct Config {
        // Absolute paths; empty when missing.
        QString inhibitTool; // systemd-inhibit
        QString tailTool;    // tail, which waits for this program to end
        qint64 ownPid = 0;
        // A child that ends within this time did not take hold (refused, no logind); also how long
        // the screensaver is given to answer.
        std::chrono::milliseconds settle{500};
        // Where the screensaver is asked.
        QDBusConnection bus = QDBusConnection::sessionBus();
    };

    KeepAwakeController(std::shared_ptr<ProcessRunner> processes, Config config);
    ~KeepAwakeController();
    KeepAwakeController(const KeepAwakeController&) = delete;
    KeepAwakeController& operator=(const KeepAwakeController&) = delete;

    // The tools found in PATH and this process's id.
    static Config liveConfig();

    // True while the held child runs.
    bool isActive() const;
    // Turns keep-awake off when it is on, else on. Returns why it could not be turned on (it is
    // off then), or an empty text.
    QCoro::Task<QString> toggle();
    // Turns it off for good: ends the child and refuses later toggles.
    void stop();

private:
    struct State;
    static QCoro::Task<QString> toggleIn(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace tessarune
