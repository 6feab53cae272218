/*
 * Keeps no state and forwards to BrowserDomainReader; domain() passes no limit, so it can block
 * its caller for the default 250 ms.
 */
#include "Features/LurelRing/Browser/BrowserSiteReader.hpp"

#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"

namespace tessarune {

bool LiveBrowserSiteReader::isKnownBrowser(const std::optional<QString>& appKey) const {
    return BrowserDomainReader::isKnownBrowser(appKey);
}

std::optional<QString> LiveBrowserSiteReader::domain(const QString& appKey) const {
    return BrowserDomainReader::domain(appKey);
}

} // namespace tessarune
