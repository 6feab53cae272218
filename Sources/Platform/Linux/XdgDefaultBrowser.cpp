#include "Platform/Linux/XdgDefaultBrowser.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"

namespace tessarune {

XdgDefaultBrowser::XdgDefaultBrowser(QString program, std::shared_ptr<ProcessRunner> runner)
    : m_program(program.isEmpty() ? ProcessRunner::findProgram(QStringLiteral("xdg-settings")) : std::move(program))
    , m_runner(runner ? std::move(runner) : std::make_shared<QtProcessRunner>()) {}

QCoro::Task<std::optional<QString>> XdgDefaultBrowser::defaultBrowserID() {
    if (m_program.isEmpty()) {
        AppLog::app().info(QStringLiteral("xdg-settings is not installed; the default browser is unknown"));
        co_return std::nullopt;
    }
    // The runner logs a program that cannot start or gives no answer in time.
    auto asking = m_runner->run(m_program, {QStringLiteral("get"), QStringLiteral("default-web-browser")},
                                std::chrono::milliseconds(timeLimitMs));
    const ProcessResult result = co_await asking;
    if (!result.succeeded()) {
        co_return std::nullopt;
    }
    co_return desktopIDFromAnswer(result.standardOutput);
}

} // namespace tessarune
