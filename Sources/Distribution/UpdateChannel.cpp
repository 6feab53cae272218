#include "Distribution/UpdateChannel.hpp"

#include "Distribution/UrlOpening.hpp"
#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

QCoro::Task<> UnavailableUpdateChannel::checkForUpdates() {
    AppLog::dist().notice(QStringLiteral("Update checks are not available in this build"));
    co_return;
}

QCoro::Task<> UnavailableUpdateChannel::setAutoCheck(bool enabled) {
    m_autoCheck = enabled;
    if (enabled) {
        AppLog::dist().info(QStringLiteral("Automatic update checks are on, but this build cannot check for updates"));
    }
    co_return;
}

ManualUpdateChannel::ManualUpdateChannel(QString releaseURL, std::shared_ptr<ProcessRunner> processes)
    : m_releaseURL(std::move(releaseURL))
    , m_processes(std::move(processes)) {}

QCoro::Task<> ManualUpdateChannel::checkForUpdates() {
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    if (!processes) {
        co_return;
    }
    auto opening = openWithDesktop(*processes, m_releaseURL);
    co_await opening;
}

} // namespace tessarune
