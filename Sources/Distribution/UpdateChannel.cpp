/*
 * Two answers to an update request: one only logs and keeps a flag, the other hands the release
 * page's address to the URL opener.
 */
#include "Distribution/UpdateChannel.hpp"

#include "Core/Services/Boundaries/URLOpenerProtocol.hpp"
#include "Core/Services/Implementations/URLOpenerError.hpp"
#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

QCoro::Task<> UnavailableUpdateChannel::checkForUpdates() {
    AppLog::dist().notice(QStringLiteral("Update checks are not available in this build"));
    co_return;
}

QCoro::Task<> UnavailableUpdateChannel::setAutoCheck(bool enabled) {
    // A QCoro task runs eagerly up to its first suspension, so the flag is already set when the
    // call returns, awaited or not.
    m_autoCheck = enabled;
    if (enabled) {
        AppLog::dist().info(QStringLiteral("Automatic update checks are on, but this build cannot check for updates"));
    }
    co_return;
}

ManualUpdateChannel::ManualUpdateChannel(QString releaseURL, std::shared_ptr<URLOpenerProtocol> urls)
    : m_releaseURL(std::move(releaseURL))
    , m_urls(std::move(urls)) {}

QCoro::Task<> ManualUpdateChannel::checkForUpdates() {
    // This copy lives in the coroutine frame and keeps the opener alive while the task is
    // suspended, even if the channel is destroyed meanwhile.
    const std::shared_ptr<URLOpenerProtocol> urls = m_urls;
    if (!urls) {
        co_return;
    }
    try {
        auto opening = urls->open(m_releaseURL);
        co_await opening;
    } catch (const URLOpenerError&) {
        // Logged by the opener; the user can open the page by hand.
    }
}

} // namespace tessarune
