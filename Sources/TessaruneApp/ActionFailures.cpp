/*
 * Turns failures of chosen items and denied triggers into what the user sees. handleActionError()
 * picks the effect by the error's kind; the two permission paths go through throttled(), each with
 * a time of its own, while combinations held elsewhere are remembered in a set. Alerts are awaited
 * in coroutines and notifications run as detached tasks. The object may be destroyed while an
 * alert is open, so members are touched after such a wait only behind a QPointer check.
 */
#include "TessaruneApp/ActionFailures.hpp"

#include "Core/Notifications/NotificationServicing.hpp"
#include "Core/Services/Boundaries/AccessibilityServiceProtocol.hpp"
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Utilities/AppClock.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QPointer>

namespace tessarune {

namespace {

// Both facilities come with the session: posting keys needs the X server's XTEST, listening its
// XInput2 and key grabs. There is nothing to switch on; under Wayland neither reaches other
// applications, so the alerts send the user to an X11 session. Choosing one means logging in again,
// which restarts the program anyway: the alerts offer no restart, only an acknowledgement.
AlertText postEventAlert() {
    return {L("ショートカット送出の権限が必要です"),
            L("Lurel のキーを前面アプリへ送るには、ログイン画面で X11（Xorg）のセッションを選んでください。\n"
              "Wayland のセッションではキーを送れません。"),
            {QStringLiteral("OK")}};
}

AlertText inputMonitoringAlert() {
    return {L("他アプリのショートカットより先に奪うには「キー監視」が必要です"),
            L("他のアプリが同じキー (例: Ctrl+Alt+Shift+Super+P) を使っていても Tessarune で開けるようにするには、"
              "ログイン画面で X11（Xorg）のセッションを選んでください。\n"
              "Wayland のセッションでは他アプリより先にキーを受け取れません。\n"
              "（それまでも、他アプリと競合しないキーなら今までどおり動きます。）"),
            {QStringLiteral("OK")}};
}

// The conflict alert: here no permission lets the program take a combination first, so it says
// which combination another application holds and what the user can do instead.
AlertText heldElsewhereAlert(const QString& combination, bool isMouse) {
    // The word fills each %1 of the longer text and the combination its %2. Both go into one arg()
    // call, which replaces them in a single pass, so a percent sign inside the combination is not
    // taken for a placeholder.
    const QString what = isMouse ? L("ボタン") : L("キー");
    return {L("%1 は他のアプリが使っています").arg(combination),
            L("他のアプリが同じ%1 (%2) を先に使っているため、Tessarune では開けません。\n"
              "そのアプリで%1を外すか、Tessarune で別の%1を割り当ててください。\n"
              "（他アプリと競合しない%1なら今までどおり動きます。）")
                .arg(what, combination),
            {QStringLiteral("OK")}};
}

} // namespace

ActionFailures::ActionFailures(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment)) {}

void ActionFailures::handleActionError(const std::exception_ptr& error) {
    // Kept outside the try so that the effects run after the exception is handled. The catch-all
    // returns, so the switch below finds a value. The pointer must not be null:
    // std::rethrow_exception() requires an exception.
    std::optional<ActionExecutorError::Kind> kind;
    try {
        std::rethrow_exception(error);
    } catch (const ActionExecutorError& failure) {
        kind = failure.kind();
    } catch (...) {
        return;
    }
    switch (*kind) {
    case ActionExecutorError::Kind::accessibilityDenied:
        handlePostEventDenied();
        break;
    case ActionExecutorError::Kind::secureInputActive:
        notify(L("送れませんでした"),
               L("前面アプリがセキュア入力中です (パスワード欄など)。解除してからお試しください。"),
               QStringLiteral("lurel.secureInput"));
        break;
    case ActionExecutorError::Kind::unconfigured:
        notify(L("未設定の Lurel"),
               L("この Lurel にはまだキーが割り当てられていません。設定で割り当ててください。"),
               QStringLiteral("lurel.unconfigured"));
        break;
    case ActionExecutorError::Kind::targetNotFrontmost:
        AppLog::app().info(QStringLiteral("Keystroke aborted — captured target was not frontmost at send time"));
        break;
    default:
        break;
    }
}

bool ActionFailures::throttled(std::optional<std::chrono::nanoseconds>& last) {
    const std::chrono::nanoseconds now = m_environment.clock.monotonicNow();
    // An unset time lets the first prompt through. The time moves only when a prompt is let
    // through, so refused calls do not lengthen the wait: after a prompt at 0 s, a call at 15 s is
    // refused and one at 21 s passes, as does one at exactly 20 s.
    if (last && now - *last < promptInterval) {
        return true;
    }
    last = now;
    return false;
}

void ActionFailures::handlePostEventDenied() {
    if (throttled(m_lastPostEventPromptAt)) {
        return;
    }
    // The time was stored before this task starts, so further failures within the interval start
    // no second request or alert.
    startDetached(this, promptPostEvent(), QStringLiteral("The Accessibility prompt"));
}

QCoro::Task<> ActionFailures::promptPostEvent() {
    QPointer<ActionFailures> alive(this);
    auto requesting = m_environment.accessibility.requestPostEvents();
    // The result of the request is not looked at: the alert follows either way.
    co_await requesting;
    if (!alive) {
        co_return;
    }
    auto running = runAlert(postEventAlert(),
                            QStringLiteral("PostEvent denied — prompted user (relaunch required to take effect)"));
    co_await running;
}

QCoro::Task<> ActionFailures::handleInputMonitoringDenied() {
    if (throttled(m_lastInputMonitoringPromptAt)) {
        co_return;
    }
    auto running = runAlert(inputMonitoringAlert(),
                            QStringLiteral("Input Monitoring denied — prompted user (relaunch required to take effect)"));
    co_await running;
}

QCoro::Task<> ActionFailures::handleTriggerHeldElsewhere(QString combination, bool isMouse) {
    if (m_toldHeldElsewhere.contains(combination)) {
        co_return;
    }
    // Inserted before the wait, not after it: a second call made while the alert is still open
    // finds the combination and returns.
    m_toldHeldElsewhere.insert(combination);
    AppLog::app().info(QStringLiteral("Trigger %1 is held by another application — told the user").arg(combination));
    auto presenting = m_environment.alerts.present(heldElsewhereAlert(combination, isMouse));
    co_await presenting;
}

// Takes text and log line by value, so the coroutine's frame owns them while the alert is open.
// The line is logged only once the user has answered, and not if the object has gone by then.
QCoro::Task<> ActionFailures::runAlert(AlertText text, QString logLine) {
    QPointer<ActionFailures> alive(this);
    auto presenting = m_environment.alerts.present(std::move(text));
    co_await presenting;
    if (!alive) {
        co_return;
    }
    AppLog::app().info(logLine);
}

void ActionFailures::notify(QString title, QString body, QString identifier) {
    startDetached(this, m_environment.notifications.notify(std::move(title), std::move(body), std::move(identifier)),
                  QStringLiteral("A failure notification"));
}

} // namespace tessarune
