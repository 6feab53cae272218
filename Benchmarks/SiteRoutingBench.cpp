// A trigger's site routing in a browser: the per-site menu of the tab's site, over ten menus whose
// stored sites are 1 MB each (as an older version may have stored them), loaded as the store loads
// them. The trigger gives the whole read 250 ms; the routing must take a small part of it.
#include "Data/Models/Menu.hpp"
#include "Data/Stores/MenuModel.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tessarune;

namespace {

void BM_SiteRoutingOverLargeStoredSites(benchmark::State& state) {
    const QString browser = QStringLiteral("org.example.browser");
    const QUuid profileID = QUuid::createUuid();
    std::vector<Menu> menus;
    for (int n = 0; n < 10; ++n) {
        const QString site = QStringLiteral("HTTPS://WWW.") + QString(1 << 20, QChar(u'a' + n)) + QStringLiteral(".test/");
        menus.push_back(MenuModel::make(Menu(QUuid::createUuid(), profileID, QStringLiteral("menu %1").arg(n),
                                             MenuType::pie, std::nullopt, {}, {}, site))
                            .toMenu());
    }
    const std::vector<Profile> profiles{Profile(profileID, QStringLiteral("Browser"), browser, std::nullopt, {}, std::nullopt)};
    const std::optional<QString> tab = Menu::normalizedDomain(QStringLiteral("https://shop.test/cart"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Menu::domainMenu(browser, tab, profiles, menus));
    }
}
BENCHMARK(BM_SiteRoutingOverLargeStoredSites)->Unit(benchmark::kMillisecond);

} // namespace
