/*
 * Passes a link through a series of checks before starting a program for it; each failed step logs
 * its reason and ends with false. The log lines name at most the link's scheme, not the whole
 * link.
 */
#include "Distribution/UrlOpening.hpp"

#include "Platform/ProcessRunner.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QUrl>

namespace tessarune {

QCoro::Task<bool> openWithDesktop(ProcessRunner& processes, QString url) {
    const QUrl parsed(url, QUrl::StrictMode);
    // Both tests are needed: "example.org/page" parses as a valid relative URL, but without a
    // scheme no handler could be chosen for it.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        AppLog::app().warning(QStringLiteral("Not a URL; nothing is opened"));
        co_return false;
    }
    if (parsed.scheme().startsWith(QStringLiteral("x-apple"), Qt::CaseInsensitive)) {
        AppLog::app().notice(QStringLiteral("A macOS settings link cannot be opened on this desktop"));
        co_return false;
    }
    const QString program = ProcessRunner::findProgram(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        AppLog::app().warning(QStringLiteral("xdg-open is not installed; the %1 link is not opened").arg(parsed.scheme()));
        co_return false;
    }
    // The link goes as one list element, in the caller's spelling rather than the parsed form.
    // `processes` is held by reference, so it must outlive the await.
    auto running = processes.run(program, {url}, std::chrono::seconds(15));
    const ProcessResult result = co_await running;
    if (!result.succeeded()) {
        AppLog::app().warning(QStringLiteral("xdg-open could not open the %1 link (status %2)")
                                  .arg(parsed.scheme())
                                  .arg(result.exitCode));
        co_return false;
    }
    co_return true;
}

} // namespace tessarune
