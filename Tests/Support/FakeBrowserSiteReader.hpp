#pragma once

#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Browser/BrowserSiteReader.hpp"
#include "Features/LurelRing/Triggers/FrontmostMenuResolver.hpp"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tessarune::test {

// A browser-site reader over fixed answers that notes every site read.
class FakeBrowserSiteReader final : public BrowserSiteReading {
public:
    std::set<QString> browsers;
    std::map<QString, QString> domains; // absent: the site cannot be read
    mutable std::vector<QString> siteReads;

    bool isKnownBrowser(const std::optional<QString>& appKey) const override {
        return appKey && browsers.contains(*appKey);
    }
    std::optional<QString> domain(const QString& appKey) const override {
        siteReads.push_back(appKey);
        const auto found = domains.find(appKey);
        return found == domains.end() ? std::nullopt : std::optional<QString>(found->second);
    }
};

// What a registry that is not about the application's own menu chooses from: no profile, no browser.
// Must outlive the registry given its resolver.
struct NoFrontmostMenus {
    std::unique_ptr<MenusController> controller = MenusController::preview({}, {});
    FakeBrowserSiteReader sites;
    FrontmostMenuResolver resolver() const { return FrontmostMenuResolver(*controller, sites); }
};

} // namespace tessarune::test
