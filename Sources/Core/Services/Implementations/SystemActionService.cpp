/*
 * Maps each system action to a command-line tool, a D-Bus call or the keep-awake controller, and
 * turns failures into exceptions that carry the action's name. perform() picks the route; most
 * actions are one tool run through a shared helper that throws unless the tool succeeds. Logging
 * out and locking walk ordered tables of D-Bus services until one replies, and locking then falls
 * back to loginctl and polls for confirmation. The work is done in coroutines that own copies of
 * the configuration and share the process runner, so they can finish without the service object.
 */
#include "Core/Services/Implementations/SystemActionService.hpp"

#include "Core/Services/Implementations/DesktopBus.hpp"
#include "Core/Services/Implementations/KeepAwakeController.hpp"
#include "Data/Models/SystemActionError.hpp"
#include "Core/Services/Implementations/ToolOutput.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/MainThread.hpp"

#include <QDeadlineTimer>

#include <qcoro/qcorotimer.h>

#include <vector>

namespace tessarune {

namespace {

// Runs the tool and throws when it does not succeed; returns its standard output.
QCoro::Task<QByteArray> runSystemTool(std::shared_ptr<ProcessRunner> processes, std::chrono::milliseconds limit,
                                      QString op, QString tool, QString toolName, QStringList arguments) {
    // An empty path is how the configuration marks a missing tool, so this fails before any
    // process is started.
    if (tool.isEmpty()) {
        throw SystemActionError::executionFailed(op, QStringLiteral("%1 is not installed.").arg(toolName));
    }
    auto running = processes->run(tool, arguments, limit);
    const ProcessResult result = co_await running;
    if (result.succeeded()) {
        co_return result.standardOutput;
    }
    if (!result.started) {
        throw SystemActionError::executionFailed(op, QStringLiteral("%1 could not be started.").arg(tool));
    }
    // The tool's own words, untrimmed; its status when it said nothing readable.
    const QString message = result.normalExit ? ToolOutput::strictUtf8(result.standardError).value_or(QString()) : QString();
    // failureText prefers the message and falls back to the status: standard error "Access denied"
    // is passed on as it is, while a silent exit with status 1 becomes "exit 1".
    throw SystemActionError::executionFailed(op, ToolOutput::failureText(result, message));
}

// The session managers that ask the applications about unsaved work before they end the session,
// each by its own name and its "log out as the user would" call.
struct SessionManager {
    BusMethod logout;
    QVariantList arguments;
};

const std::vector<SessionManager>& sessionManagers() {
    // Built once, on the first call, and asked in this order. The argument types matter as much as
    // the values, because Qt derives the D-Bus signature from them: uint(0) is sent as an unsigned
    // integer, the plain -1, 0, -1 as signed ones, and a mismatch would not fit the method called.
    static const std::vector<SessionManager> managers = {
        // GNOME's, and Cinnamon's under GNOME's name: mode 0 is the normal log-out.
        {{QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
          QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Logout")},
         {QVariant::fromValue(uint(0))}},
        // Plasma's: the user's own confirmation setting, log out only, the default mode.
        {{QStringLiteral("org.kde.ksmserver"), QStringLiteral("/KSMServer"), QStringLiteral("org.kde.KSMServerInterface"),
          QStringLiteral("logout")},
         {-1, 0, -1}},
        // Xfce's: with its dialog, saving allowed.
        {{QStringLiteral("org.xfce.SessionManager"), QStringLiteral("/org/xfce/SessionManager"),
          QStringLiteral("org.xfce.Session.Manager"), QStringLiteral("Logout")},
         {true, true}},
        {{QStringLiteral("org.mate.SessionManager"), QStringLiteral("/org/mate/SessionManager"),
          QStringLiteral("org.mate.SessionManager"), QStringLiteral("Logout")},
         {QVariant::fromValue(uint(0))}},
        {{QStringLiteral("org.lxqt.session"), QStringLiteral("/LXQtSession"), QStringLiteral("org.lxqt.session"),
          QStringLiteral("logout")},
         {}},
        {{QStringLiteral("org.cinnamon.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
          QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Logout")},
         {QVariant::fromValue(uint(0))}},
    };
    return managers;
}

// Screen lockers that answer a lock request only when they take it.
const std::vector<BusMethod>& screenLockers() {
    // Tried from top to bottom. The freedesktop name is listed twice because the object may be
    // found at either path.
    static const std::vector<BusMethod> lockers = {
        {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
         QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Lock")},
        {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
         QStringLiteral("Lock")},
        {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
         QStringLiteral("Lock")},
        {QStringLiteral("org.mate.ScreenSaver"), QStringLiteral("/org/mate/ScreenSaver"), QStringLiteral("org.mate.ScreenSaver"),
         QStringLiteral("Lock")},
        {QStringLiteral("org.cinnamon.ScreenSaver"), QStringLiteral("/org/cinnamon/ScreenSaver"),
         QStringLiteral("org.cinnamon.ScreenSaver"), QStringLiteral("Lock")},
    };
    return lockers;
}

// Takes the configuration by value so that the bus and the time limit stay valid while the
// coroutine is suspended.
QCoro::Task<> logOut(SystemActionService::Config c) {
    const QString name = toText(SystemOp::logout);
    // Only a session manager lets the applications ask about unsaved work; without one nothing is
    // ended. A manager that is there and refuses (or does not answer) is the answer: no other is asked.
    for (const SessionManager& manager : sessionManagers()) {
        auto asking = callBusMethod(c.bus, manager.logout, manager.arguments, c.toolLimit);
        const BusAnswer answer = co_await asking;
        if (answer.kind == BusAnswer::Kind::replied) {
            co_return;
        }
        // Answers of a kind other than replied or failed move on to the next manager. If the first
        // entry gives such an answer and the second replies, the rest are not asked.
        if (answer.kind == BusAnswer::Kind::failed) {
            throw SystemActionError::executionFailed(name, QStringLiteral("The session manager did not log out: %1").arg(answer.error));
        }
    }
    throw SystemActionError::executionFailed(
        name, QStringLiteral("No session manager that lets applications save their work is running; nothing was ended."));
}

// Unlike logging out, a locker that fails does not end the search: whatever is not a reply leads
// to the next one, and after the last to logind.
QCoro::Task<> lockScreen(std::shared_ptr<ProcessRunner> processes, SystemActionService::Config c) {
    const QString name = toText(SystemOp::lockScreen);
    for (const BusMethod& locker : screenLockers()) {
        auto asking = callBusMethod(c.bus, locker, {}, c.toolLimit);
        const BusAnswer answer = co_await asking;
        if (answer.kind == BusAnswer::Kind::replied) {
            co_return;
        }
    }
    // logind passes the request on to whoever listens and says nothing of it: a locker that took it
    // marks the session locked.
    const QString noLocker = QStringLiteral("No screen locker took the request; the screen is not locked.");
    if (c.loginctl.isEmpty()) {
        throw SystemActionError::executionFailed(name, noLocker);
    }
    // loginctl accepts "self" for the session of the calling process, which covers an unset
    // session id.
    const QString session = c.sessionId.isEmpty() ? QStringLiteral("self") : c.sessionId;
    auto requesting = runSystemTool(processes, c.toolLimit, name, c.loginctl, QStringLiteral("loginctl"),
                                    {QStringLiteral("lock-session"), session});
    // Throws if loginctl rejects the request, so the polling below starts only once the request
    // has gone through.
    co_await requesting;
    const QDeadlineTimer deadline(c.lockConfirmLimit);
    // The hint is read at least once, even with a limit of zero, and once more after a pause in
    // which the deadline passes. With the default 3000 ms and pauses of 100 ms that is about 30
    // reads at most. The deadline is not checked during a read, so a slow loginctl can stretch the
    // wait by up to its own limit.
    while (true) {
        auto reading = processes->run(c.loginctl,
                                      {QStringLiteral("show-session"), session, QStringLiteral("--property=LockedHint"),
                                       QStringLiteral("--value")},
                                      c.toolLimit);
        const ProcessResult hint = co_await reading;
        // A failed read counts as "not locked yet" rather than as an error. The output ends in a
        // line feed, hence the trim.
        if (hint.succeeded() && hint.standardOutput.trimmed() == "yes") {
            co_return;
        }
        if (deadline.hasExpired()) {
            throw SystemActionError::executionFailed(name, noLocker);
        }
        // Suspends the coroutine instead of blocking, so the main thread's event loop keeps
        // running between reads.
        auto pausing = QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await pausing;
    }
}

// gsettings has no toggle of its own, so this reads the current value and writes the opposite one.
// A failed read throws before anything is written.
QCoro::Task<> toggleColorScheme(std::shared_ptr<ProcessRunner> processes, SystemActionService::Config c) {
    const QString name = toText(SystemOp::darkModeToggle);
    const QString schema = QStringLiteral("org.gnome.desktop.interface");
    const QString key = QStringLiteral("color-scheme");
    auto reading = runSystemTool(processes, c.toolLimit, name, c.gsettings, QStringLiteral("gsettings"),
                                 {QStringLiteral("get"), schema, key});
    const QByteArray current = co_await reading;
    // gsettings prints strings in single quotes, so the quotes are part of the comparison, while
    // the value set below goes without them. Anything else, 'default' and 'prefer-light' alike,
    // counts as not dark; toggling twice from 'prefer-light' therefore ends at 'default'.
    const bool dark = current.trimmed() == "'prefer-dark'";
    auto writing = runSystemTool(processes, c.toolLimit, name, c.gsettings, QStringLiteral("gsettings"),
                                 {QStringLiteral("set"), schema, key, dark ? QStringLiteral("default") : QStringLiteral("prefer-dark")});
    co_await writing;
}

} // namespace

SystemActionService::SystemActionService(std::shared_ptr<ProcessRunner> processes,
                                         std::shared_ptr<KeepAwakeController> keepAwake, Config config)
    : m_processes(std::move(processes))
    , m_keepAwake(std::move(keepAwake))
    , m_config(std::move(config)) {}

// The time limits and the session bus keep the defaults of Config. An unset XDG_SESSION_ID gives
// an empty id, which lockScreen replaces with "self".
SystemActionService::Config SystemActionService::liveConfig() {
    Config config;
    config.systemctl = ProcessRunner::findProgram(QStringLiteral("systemctl"));
    config.loginctl = ProcessRunner::findProgram(QStringLiteral("loginctl"));
    config.xdgScreensaver = ProcessRunner::findProgram(QStringLiteral("xdg-screensaver"));
    config.gio = ProcessRunner::findProgram(QStringLiteral("gio"));
    config.pactl = ProcessRunner::findProgram(QStringLiteral("pactl"));
    config.gsettings = ProcessRunner::findProgram(QStringLiteral("gsettings"));
    config.sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    return config;
}

QCoro::Task<> SystemActionService::perform(SystemOp op) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    const QString name = toText(op);
    // Copied: the work below outlives a service that goes meanwhile.
    const Config c = m_config;
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    // Captures by reference, which holds because the locals live in this coroutine's frame until
    // the awaited task is done. runSystemTool takes its parameters by value, so its own frame does
    // not depend on the temporaries made here.
    const auto runTool = [&](QString tool, const char* toolName, QStringList arguments) {
        return runSystemTool(processes, c.toolLimit, name, std::move(tool), QString::fromLatin1(toolName), std::move(arguments));
    };
    // Each case awaits its task and returns, so an exception from the task leaves through
    // perform() to the caller.
    switch (op) {
    case SystemOp::sleep: {
        auto running = runTool(c.systemctl, "systemctl", {QStringLiteral("suspend")});
        co_await running;
        co_return;
    }
    case SystemOp::lockScreen: {
        auto running = lockScreen(processes, c);
        co_await running;
        co_return;
    }
    case SystemOp::screensaver: {
        auto running = runTool(c.xdgScreensaver, "xdg-screensaver", {QStringLiteral("activate")});
        co_await running;
        co_return;
    }
    case SystemOp::emptyTrash: {
        auto running = runTool(c.gio, "gio", {QStringLiteral("trash"), QStringLiteral("--empty")});
        co_await running;
        co_return;
    }
    case SystemOp::logout: {
        auto running = logOut(c);
        co_await running;
        co_return;
    }
    case SystemOp::muteToggle: {
        // pactl resolves @DEFAULT_SINK@ and flips the mute state itself, so no state is read first
        // as it is for the colour scheme.
        auto running = runTool(c.pactl, "pactl",
                               {QStringLiteral("set-sink-mute"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("toggle")});
        co_await running;
        co_return;
    }
    case SystemOp::darkModeToggle: {
        auto running = toggleColorScheme(processes, c);
        co_await running;
        co_return;
    }
    case SystemOp::keepAwakeToggle: {
        // The local copy keeps the controller alive while its toggle is suspended.
        const std::shared_ptr<KeepAwakeController> keepAwake = m_keepAwake;
        auto toggling = keepAwake->toggle();
        const QString failure = co_await toggling;
        // The controller reports failure as text, with an empty string for success; it is turned
        // into the same exception as the other actions throw.
        if (!failure.isEmpty()) {
            throw SystemActionError::executionFailed(name, failure);
        }
        co_return;
    }
    }
    // Reached only by a value that no case above handles.
    throw SystemActionError::unsupported(name);
}

} // namespace tessarune
