#include "Core/Services/Implementations/URLOpener.hpp"

#include "Core/Services/Implementations/URLOpenerError.hpp"
#include "Core/Services/Implementations/ToolOutput.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/MainThread.hpp"

namespace tessarune {

namespace {

bool isSchemeCharacter(QChar c, bool first) {
    const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    if (first) {
        return letter;
    }
    return letter || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-')
           || c == QLatin1Char('.');
}

} // namespace

URLOpener::URLOpener(std::shared_ptr<ProcessRunner> processes, Config config)
    : m_processes(std::move(processes))
    , m_config(std::move(config)) {}

URLOpener::Config URLOpener::liveConfig() {
    Config config;
    config.xdgOpen = ProcessRunner::findProgram(QStringLiteral("xdg-open"));
    return config;
}

bool URLOpener::isOpenable(const QString& url) {
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return false;
    }
    for (qsizetype i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(url.at(i), i == 0)) {
            return false;
        }
    }
    return true;
}

QCoro::Task<> URLOpener::open(QString url) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // A scheme starts with a letter, so the text cannot pass for one of the tool's options.
    // Only the scheme is logged: the rest of a URL may carry what the user keeps to themselves.
    if (!isOpenable(url)) {
        AppLog::app().warning(QStringLiteral("Not a URL; nothing is opened"));
        throw URLOpenerError::openFailed(url);
    }
    const QString scheme = url.left(url.indexOf(QLatin1Char(':')));
    if (scheme.startsWith(QStringLiteral("x-apple"), Qt::CaseInsensitive)) {
        AppLog::app().notice(QStringLiteral("A macOS settings link cannot be opened on this desktop"));
        throw URLOpenerError::openFailed(url);
    }
    if (m_config.xdgOpen.isEmpty()) {
        AppLog::app().warning(QStringLiteral("xdg-open is not installed; the %1 link is not opened").arg(scheme));
        throw URLOpenerError::openFailed(url);
    }
    // xdg-open starts the handler and ends: it is a launcher, waited for alone.
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    auto running = processes->runLauncher(m_config.xdgOpen, {url}, m_config.limit);
    const ProcessResult result = co_await running;
    if (!result.succeeded()) {
        AppLog::app().warning(QStringLiteral("xdg-open could not open the %1 link (%2)").arg(scheme, ToolOutput::failureText(result)));
        throw URLOpenerError::openFailed(url);
    }
}

} // namespace tessarune
