/*
 * Lists known network names by asking a provider anew on each call and keeping no results, with a
 * factory that builds the provider over a Wi-Fi service.
 */
#include "Core/Catalogs/WifiCatalog.hpp"

#include "Core/Services/Boundaries/WifiServiceProtocol.hpp"
#include "Utilities/MainThread.hpp"
#include "Utilities/RootInstance.hpp"

namespace tessarune {

namespace {

QCoro::Task<QStringList> catalogNetworkNames(std::shared_ptr<WifiServiceProtocol> wifi) {
    auto listing = wifi->knownNetworks();
    co_return co_await listing;
}

} // namespace

WifiCatalog::WifiCatalog(Provider provider)
    : m_provider(std::move(provider)) {}

std::shared_ptr<WifiCatalog> WifiCatalog::over(std::shared_ptr<WifiServiceProtocol> wifi) {
    // Not a coroutine itself: each task it makes holds the service in its own frame.
    return std::make_shared<WifiCatalog>([wifi] { return catalogNetworkNames(wifi); });
}

WifiCatalog& WifiCatalog::shared() {
    return RootInstance<WifiCatalog>::get("WifiCatalog");
}

QCoro::Task<QStringList> WifiCatalog::networks() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // A copy in this frame keeps the provider, and the service it may hold, alive if the catalog
    // goes before the listing ends.
    Provider provider = m_provider;
    auto listing = provider();
    co_return co_await listing;
}

} // namespace tessarune
