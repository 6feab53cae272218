/*
 * Switches a sleep inhibitor on and off, made of a held child process and, where one can be had, a
 * screensaver cookie. A toggle waits for its turn, then either releases what is held or starts the
 * child, watches that it survives a short settling time and asks the screensaver. The state is
 * shared between the controller and running toggles, so a toggle suspended in a wait outlives the
 * controller. Stopping may come in the middle of such a wait, which is why the toggle looks at the
 * stop flag again before it reports success.
 */
#include "Core/Services/Implementations/KeepAwakeController.hpp"

#include "Core/Services/Implementations/DesktopBus.hpp"
#include "Core/Services/Implementations/ToolOutput.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/MainThread.hpp"
#include "Utilities/SerialSection.hpp"

#include <QCoreApplication>
#include <QDBusMessage>

#include <vector>

namespace tessarune {

namespace {

// The screensaver's own idle inhibitor, for desktops that blank the screen without asking logind.
// Two paths: the standard one and the older one that some desktops still serve alone.
const std::vector<QString>& screenSaverPaths() {
    static const std::vector<QString> paths = {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")};
    return paths;
}

BusMethod screenSaverMethod(const QString& path, const char* method) {
    return BusMethod{QStringLiteral("org.freedesktop.ScreenSaver"), path, QStringLiteral("org.freedesktop.ScreenSaver"),
                     QString::fromLatin1(method)};
}

// Takes the screensaver's inhibitor where a service owns its name; nothing when none does.
QCoro::Task<std::optional<std::pair<QString, uint>>> holdScreenSaver(QDBusConnection bus, std::chrono::milliseconds limit) {
    for (const QString& path : screenSaverPaths()) {
        auto asking = callBusMethod(bus, screenSaverMethod(path, "Inhibit"),
                                    {QStringLiteral("Tessarune"), QStringLiteral("Keep awake is on")}, limit);
        const BusAnswer answer = co_await asking;
        // Absent means that nobody owns the service name, so the other path would fare no better.
        // A failed answer comes from an existing owner or a timeout, and there the next path is
        // worth a try.
        if (answer.kind == BusAnswer::Kind::absent) {
            co_return std::nullopt;
        }
        // A usable reply is exactly one number, the cookie. It is kept with the path that gave it,
        // because the release must go to the same object.
        if (answer.kind == BusAnswer::Kind::replied && answer.values.size() == 1 && answer.values.front().canConvert<uint>()) {
            co_return std::pair{path, answer.values.front().toUInt()};
        }
        AppLog::app().warning(QStringLiteral("The screensaver refused to stay off at %1: %2").arg(path, answer.error));
    }
    co_return std::nullopt;
}

} // namespace

// Owned jointly by the controller and each running toggle, so that no toggle is left with dangling
// members when the controller is destroyed.
struct KeepAwakeController::State {
    std::shared_ptr<ProcessRunner> processes;
    Config config;
    SerialSection turns;
    std::shared_ptr<HeldProcess> held;
    // The screensaver inhibitor held with the child: where, and its cookie.
    std::optional<std::pair<QString, uint>> screenSaverHold;
    // Set by stop() and not cleared again; toggles read it after their waits.
    bool stopped = false;

    // Ends the child and gives the screensaver inhibitor back; does not wait for either.
    void release() {
        // Each part is reset once it is given back, so a second call does nothing. Stopping
        // explicitly and then destroying the controller is therefore fine.
        if (held) {
            held->end();
            held.reset();
        }
        if (screenSaverHold) {
            const BusMethod method = screenSaverMethod(screenSaverHold->first, "UnInhibit");
            QDBusMessage request = QDBusMessage::createMethodCall(method.service, method.path, method.interface, method.method);
            request.setArguments({QVariant::fromValue(screenSaverHold->second)});
            // Sent without waiting for an answer, since this also runs from the destructor and
            // must not hold up shutdown.
            config.bus.call(request, QDBus::NoBlock);
            screenSaverHold.reset();
        }
    }
};

KeepAwakeController::KeepAwakeController(std::shared_ptr<ProcessRunner> processes, Config config)
    : m_state(std::make_shared<State>()) {
    m_state->processes = std::move(processes);
    m_state->config = std::move(config);
}

KeepAwakeController::~KeepAwakeController() {
    stop();
}

KeepAwakeController::Config KeepAwakeController::liveConfig() {
    Config config;
    config.inhibitTool = ProcessRunner::findProgram(QStringLiteral("systemd-inhibit"));
    config.tailTool = ProcessRunner::findProgram(QStringLiteral("tail"));
    config.ownPid = QCoreApplication::applicationPid();
    return config;
}

bool KeepAwakeController::isActive() const {
    // A child that was killed from outside leaves `held` set, so the pointer alone does not prove
    // that the inhibitor is on.
    return m_state->held && m_state->held->isRunning();
}

void KeepAwakeController::stop() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    m_state->stopped = true;
    m_state->release();
}

QCoro::Task<QString> KeepAwakeController::toggle() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Hands over a shared copy of the state and not `this`, which may be gone before the coroutine
    // ends.
    return toggleIn(m_state);
}

QCoro::Task<QString> KeepAwakeController::toggleIn(std::shared_ptr<State> state) {
    auto entering = state->turns.enter();
    // Lives until the coroutine ends. Two quick toggles thus run one after the other, and the
    // second sees the child that the first started and turns it off.
    SerialSection::Turn turn = co_await entering;
    if (state->held && state->held->isRunning()) {
        state->release();
        co_return QString();
    }
    // One that ended by itself (killed from outside) is simply replaced.
    state->release();
    const Config& config = state->config;
    // stop() may have run while this toggle waited for its turn; starting a child now would leave
    // it running after shutdown began.
    if (state->stopped) {
        co_return QStringLiteral("Keep-awake has been stopped.");
    }
    if (config.inhibitTool.isEmpty()) {
        co_return QStringLiteral("systemd-inhibit is not installed.");
    }
    if (config.tailTool.isEmpty()) {
        co_return QStringLiteral("tail is not installed.");
    }
    const QStringList arguments{
        QStringLiteral("--what=idle:sleep"),
        QStringLiteral("--who=Tessarune"),
        QStringLiteral("--why=Keep awake is on"),
        QStringLiteral("--mode=block"),
        // The held command ends by itself once this program has ended.
        config.tailTool,
        QStringLiteral("--pid=%1").arg(config.ownPid),
        QStringLiteral("-f"),
        QStringLiteral("/dev/null"),
    };
    auto starting = state->processes->startHeld(config.inhibitTool, arguments);
    const HeldStart start = co_await starting;
    if (!start.process) {
        co_return start.failure.isEmpty() ? QStringLiteral("systemd-inhibit could not be started.") : start.failure;
    }
    // A started process does not prove that the inhibitor was granted. With the default of 500 ms,
    // a child that exits after 50 ms counts as refused and its error output becomes the message;
    // one still running after 500 ms counts as held.
    auto settling = start.process->waitForEnd(config.settle);
    const bool endedAtOnce = co_await settling;
    if (endedAtOnce) {
        // Output that is not valid UTF-8 is treated as empty, and the exit code is reported
        // instead.
        const QString message = ToolOutput::strictUtf8(start.process->standardError()).value_or(QString()).trimmed();
        co_return message.isEmpty() ? QStringLiteral("systemd-inhibit ended at once (exit %1).").arg(start.process->exitCode())
                                    : message;
    }
    // Stored before the screensaver is asked, so that stop() during that wait finds the child and
    // ends it.
    state->held = start.process;
    auto holding = holdScreenSaver(config.bus, config.settle);
    // No screensaver hold is not a failure: the child alone counts as keep-awake being on.
    state->screenSaverHold = co_await holding;
    // If stop() ran during one of the waits above, it could not release what had not been stored
    // yet, such as a cookie that arrived afterwards. This second release gives that back.
    if (state->stopped) {
        state->release();
        co_return QStringLiteral("Keep-awake has been stopped.");
    }
    co_return QString();
}

} // namespace tessarune
