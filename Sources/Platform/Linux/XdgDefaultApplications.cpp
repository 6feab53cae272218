#include "Platform/Linux/XdgDefaultApplications.hpp"

#include "Platform/DefaultBrowser.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <utility>

namespace tessarune {

namespace {

// The desktop-entry id a tool answers with; absent (and logged, naming what stands in) otherwise.
// `notInstalledSaid` keeps a missing tool to one line: the index asks after every change of the
// applications folders. The runner is touched only before the first suspension.
QCoro::Task<std::optional<QString>> ask(ProcessRunner& runner, QString program, const char* tool, QStringList arguments,
                                        std::chrono::milliseconds limit, QString what, bool& notInstalledSaid) {
    const QString asked = QString::fromLatin1(tool) + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (program.isEmpty()) {
        if (!std::exchange(notInstalledSaid, true)) {
            AppLog::app().info(QStringLiteral("%1 cannot be asked for: %2 is not installed; the usual one stands in")
                                   .arg(what, QString::fromLatin1(tool)));
        }
        co_return std::nullopt;
    }
    const ProcessResult result = co_await runner.run(program, arguments, limit);
    QString failure;
    if (result.cancelled) {
        co_return std::nullopt; // the program is ending: nothing stands in for anything any more
    }
    if (!result.started) {
        failure = QStringLiteral("it did not start");
    } else if (result.timedOut) {
        failure = QStringLiteral("no answer within %1 ms").arg(limit.count());
    } else if (!result.normalExit || result.exitCode != 0) {
        failure = QStringLiteral("it failed with status %1").arg(result.exitCode);
    } else {
        // xdg-mime may name several entries, separated by semicolons: the first is the default.
        const QByteArray first = result.standardOutput.split(';').constFirst();
        if (std::optional<QString> id = DefaultBrowser::desktopIDFromAnswer(first)) {
            co_return id;
        }
        failure = QStringLiteral("it named no application");
    }
    AppLog::app().warning(QStringLiteral("%1 cannot be told (%2: %3); the usual one stands in").arg(what, asked, failure));
    co_return std::nullopt;
}

bool noXdgSettingsSaid = false;
bool noXdgMimeSaid = false;

} // namespace

XdgDefaultApplications::Tools XdgDefaultApplications::Tools::found() {
    return {ProcessRunner::findProgram(QStringLiteral("xdg-settings")), ProcessRunner::findProgram(QStringLiteral("xdg-mime"))};
}

QCoro::Task<DesktopDefaults> XdgDefaultApplications::read(ProcessRunner& runner, Tools tools,
                                                          std::chrono::milliseconds limit) {
    // Both start before the first suspension, so the runner is not needed after it.
    QCoro::Task<std::optional<QString>> browser =
        ask(runner, tools.xdgSettings, "xdg-settings", {QStringLiteral("get"), QStringLiteral("default-web-browser")},
            limit, QStringLiteral("The default web browser"), noXdgSettingsSaid);
    QCoro::Task<std::optional<QString>> fileManager =
        ask(runner, tools.xdgMime, "xdg-mime", {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")},
            limit, QStringLiteral("The default file manager"), noXdgMimeSaid);
    DesktopDefaults defaults;
    defaults.webBrowser = co_await std::move(browser);
    defaults.fileManager = co_await std::move(fileManager);
    co_return defaults;
}

} // namespace tessarune
