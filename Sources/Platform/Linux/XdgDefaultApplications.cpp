#include "Platform/Linux/XdgDefaultApplications.hpp"

#include "Platform/DefaultBrowser.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QProcess>

#include <atomic>

namespace tessarune {

namespace {

// The desktop-entry id a tool answers with; absent (and logged, naming what stands in) otherwise.
// `notInstalledSaid` keeps a missing tool to one line: the index asks after every change of the
// applications folders.
std::optional<QString> ask(const QString& program, const char* tool, const QStringList& arguments, int limitMs,
                           const QString& what, std::atomic<bool>& notInstalledSaid) {
    const QString asked = QString::fromLatin1(tool) + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (program.isEmpty()) {
        if (!notInstalledSaid.exchange(true)) {
            AppLog::app().info(QStringLiteral("%1 cannot be asked for: %2 is not installed; the usual one stands in")
                                   .arg(what, QString::fromLatin1(tool)));
        }
        return std::nullopt;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    QString failure;
    if (!process.waitForStarted(limitMs)) {
        failure = QStringLiteral("it did not start");
    } else if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(500);
        failure = QStringLiteral("no answer within %1 ms").arg(limitMs);
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure = QStringLiteral("it failed with status %1").arg(process.exitCode());
    }
    if (failure.isEmpty()) {
        // xdg-mime may name several entries, separated by semicolons: the first is the default.
        const QByteArray first = process.readAllStandardOutput().split(';').constFirst();
        if (std::optional<QString> id = DefaultBrowser::desktopIDFromAnswer(first)) {
            return id;
        }
        failure = QStringLiteral("it named no application");
    }
    AppLog::app().warning(QStringLiteral("%1 cannot be told (%2: %3); the usual one stands in").arg(what, asked, failure));
    return std::nullopt;
}

std::atomic<bool> noXdgSettingsSaid{false};
std::atomic<bool> noXdgMimeSaid{false};

} // namespace

XdgDefaultApplications::Tools XdgDefaultApplications::Tools::found() {
    return {ProcessRunner::findProgram(QStringLiteral("xdg-settings")), ProcessRunner::findProgram(QStringLiteral("xdg-mime"))};
}

DesktopDefaults XdgDefaultApplications::read(const Tools& tools, int limitMs) {
    DesktopDefaults defaults;
    defaults.webBrowser = ask(tools.xdgSettings, "xdg-settings", {QStringLiteral("get"), QStringLiteral("default-web-browser")},
                              limitMs, QStringLiteral("The default web browser"), noXdgSettingsSaid);
    defaults.fileManager = ask(tools.xdgMime, "xdg-mime",
                               {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")},
                               limitMs, QStringLiteral("The default file manager"), noXdgMimeSaid);
    return defaults;
}

} // namespace tessarune
