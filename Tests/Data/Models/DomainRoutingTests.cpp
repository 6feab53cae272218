#include "Data/Models/DomainRouting.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

QUuid uuid(int n) {
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

const QString browser = QStringLiteral("org.example.browser");

Menu siteMenu(int n, const QUuid& profile, const QString& domain) {
    return Menu(uuid(n), profile, QStringLiteral("menu %1").arg(n), MenuType::pie, std::nullopt, {}, {},
                domain);
}

Profile appProfile(int n, const QString& bundleID, std::vector<QUuid> menuIDs = {},
                   std::optional<QUuid> defaultMenuID = std::nullopt) {
    return Profile(uuid(n), QStringLiteral("profile %1").arg(n), bundleID, std::nullopt, std::move(menuIDs),
                   defaultMenuID);
}

std::optional<int> menuNumber(const std::optional<Menu>& menu) {
    if (!menu) {
        return std::nullopt;
    }
    return int(menu->id().data1);
}

} // namespace

TEST(DomainRouting, NormalisedDomainTable) {
    struct Row {
        QString input;
        std::optional<QString> result;
    };
    const std::vector<Row> table = {
        {QStringLiteral("https://www.shop.test/path?q=1"), QStringLiteral("shop.test")},
        {QStringLiteral("HTTPS://WWW.SHOP.TEST"), QStringLiteral("shop.test")},
        {QStringLiteral("https://shop.test:8443/a/b"), QStringLiteral("shop.test")},
        {QStringLiteral("  Shop.TEST \n"), QStringLiteral("shop.test")},
        {QStringLiteral("shop.test/docs/page"), QStringLiteral("shop.test")},
        {QStringLiteral("shop.test:8080"), QStringLiteral("shop.test")},
        {QStringLiteral("www.news.test."), QStringLiteral("news.test")},
        {QStringLiteral("www.www.shop.test"), QStringLiteral("www.shop.test")},
        {QStringLiteral("wwwshop.test"), QStringLiteral("wwwshop.test")},
        {QStringLiteral("mail.news.test"), QStringLiteral("mail.news.test")},
        {QStringLiteral("user@intranet:8080/home"), QStringLiteral("intranet")},
        {QStringLiteral("intranet/login@portal"), QStringLiteral("intranet")},
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("www."), std::nullopt},
        {QStringLiteral("..."), std::nullopt},
        {QStringLiteral("/"), std::nullopt},
        // Beyond the examples: user information and a port in a full URL, and one form for Unicode hosts.
        {QStringLiteral("https://me:secret@www.shop.test:1/x"), QStringLiteral("shop.test")},
        {QStringLiteral("https://xn--bcher-kva.test/"), QStringLiteral("bücher.test")},
        {QStringLiteral("https://Bücher.test/"), QStringLiteral("bücher.test")},
        {QStringLiteral("http://[::1]:80/"), QStringLiteral("::1")},
        // Typed without a scheme, a punycode domain gets the same Unicode form as a URL's host.
        {QStringLiteral("xn--bcher-kva.test"), QStringLiteral("bücher.test")},
        {QStringLiteral("www.XN--BCHER-KVA.test:8080/a"), QStringLiteral("bücher.test")},
        {QStringLiteral("shop.xn--bcher-kva.test."), QStringLiteral("shop.bücher.test")},
        {QStringLiteral("xn--"), QStringLiteral("xn--")},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Menu::normalizedDomain(row.input), row.result) << row.input.toStdString();
    }
}

TEST(DomainRouting, DomainMenuNeedsABundleIDAndAnAlreadyNormalisedDomain) {
    const std::vector<Profile> profiles = {appProfile(100, browser)};
    const std::vector<Menu> menus = {siteMenu(1, uuid(100), QStringLiteral("https://www.shop.test/x")),
                                     siteMenu(2, uuid(100), QStringLiteral("WWW.Shop.test")),
                                     siteMenu(3, uuid(100), QStringLiteral("shop.test"))};
    EXPECT_FALSE(Menu::domainMenu(std::nullopt, QStringLiteral("shop.test"), profiles, menus));
    EXPECT_FALSE(Menu::domainMenu(browser, std::nullopt, profiles, menus));
    EXPECT_FALSE(Menu::domainMenu(browser, QString(), profiles, menus));
    EXPECT_FALSE(Menu::domainMenu(browser, QStringLiteral("www.shop.test"), profiles, menus));
    EXPECT_FALSE(Menu::domainMenu(QStringLiteral("ORG.example.browser"), QStringLiteral("shop.test"),
                                  profiles, menus));
    // Each stored spelling matches on its own; the first in list order wins.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(menuNumber(Menu::domainMenu(browser, QStringLiteral("shop.test"), profiles,
                                              {menus.begin() + n - 1, menus.end()})),
                  n);
    }
}

TEST(DomainRouting, DomainMenuFollowsTheMenusProfileAndTheFirstProfileOnly) {
    const std::vector<Profile> profiles = {appProfile(100, browser, {uuid(1)}),
                                           appProfile(101, browser, {uuid(2)}),
                                           Profile(uuid(102), QStringLiteral("global"))};
    const std::vector<Menu> menus = {siteMenu(1, uuid(101), QStringLiteral("shop.test")),
                                     siteMenu(2, uuid(101), QStringLiteral("news.test")),
                                     siteMenu(3, uuid(102), QStringLiteral("news.test")),
                                     Menu(uuid(4), uuid(100), QStringLiteral("no domain"))};
    // Menu 1 is listed by the first profile but belongs to the second, which is never used.
    EXPECT_FALSE(Menu::domainMenu(browser, QStringLiteral("shop.test"), profiles, menus));
    EXPECT_FALSE(Menu::domainMenu(browser, QStringLiteral("news.test"), profiles, menus));
    std::vector<Menu> withOwn = menus;
    withOwn.push_back(siteMenu(5, uuid(100), QStringLiteral("news.test")));
    EXPECT_EQ(menuNumber(Menu::domainMenu(browser, QStringLiteral("news.test"), profiles, withOwn)), 5);
}

TEST(DomainRouting, AppProfileMenuID) {
    EXPECT_EQ(Menu::appProfileMenuID(std::nullopt, {appProfile(100, browser, {uuid(1)})}), std::nullopt);
    EXPECT_EQ(Menu::appProfileMenuID(browser, {appProfile(100, browser, {uuid(1), uuid(2)}, uuid(9))}),
              uuid(9));
    EXPECT_EQ(Menu::appProfileMenuID(browser, {appProfile(100, browser, {uuid(1), uuid(2)})}), uuid(1));
    EXPECT_EQ(Menu::appProfileMenuID(browser, {appProfile(100, browser)}), std::nullopt);
    EXPECT_EQ(Menu::appProfileMenuID(browser, {Profile(uuid(102), QStringLiteral("global"), std::nullopt,
                                                       std::nullopt, {uuid(3)})}),
              std::nullopt);
    EXPECT_EQ(
        Menu::appProfileMenuID(
            browser, {Profile(uuid(102), QStringLiteral("global"), std::nullopt, std::nullopt, {uuid(3)}),
                      appProfile(100, browser, {}), appProfile(101, browser, {uuid(2)})}),
        std::nullopt);
}

TEST(DomainRouting, EditorPreview) {
    const std::vector<Menu> menus = {Menu(uuid(1), uuid(100), QStringLiteral("Default")),
                                     siteMenu(2, uuid(100), QStringLiteral("https://shop.test")),
                                     siteMenu(3, uuid(200), QStringLiteral("www.shop.test")),
                                     siteMenu(4, uuid(100), QStringLiteral("...")),
                                     siteMenu(5, uuid(100), QStringLiteral("news.test"))};
    using DomainRouting::Preview;
    EXPECT_EQ(DomainRouting::preview(QStringLiteral("  "), menus, uuid(1)), std::nullopt);
    EXPECT_EQ(DomainRouting::preview(QStringLiteral("www."), menus, uuid(1)), std::nullopt);
    EXPECT_EQ(DomainRouting::preview(QStringLiteral("..."), menus, uuid(1)), std::nullopt);
    EXPECT_EQ(
        DomainRouting::preview(QStringLiteral("Shop.test/cart"), menus, uuid(1)),
        (Preview{QStringLiteral("shop.test"), QStringLiteral("menu 2"), QStringLiteral("Default"), true}));
    EXPECT_EQ(DomainRouting::preview(QStringLiteral("news.test"), menus, std::nullopt),
              (Preview{QStringLiteral("news.test"), QStringLiteral("menu 5"), std::nullopt, false}));
    EXPECT_EQ(DomainRouting::preview(QStringLiteral("other.test"), menus, uuid(77)),
              (Preview{QStringLiteral("other.test"), std::nullopt, std::nullopt, false}));
}
