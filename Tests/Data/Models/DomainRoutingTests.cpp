#include "Data/Models/DomainRouting.hpp"
#include "Data/Stores/MenuModel.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace tessarune;

namespace {

QUuid uuid(int n) {
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

const QString browser = QStringLiteral("org.example.browser");

// A menu with a site, as the store gives it back.
Menu siteMenu(int n, const QUuid& profile, const QString& domain) {
    return MenuModel::make(Menu(uuid(n), profile, QStringLiteral("menu %1").arg(n), MenuType::pie, std::nullopt, {}, {},
                                domain))
        .toMenu();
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
        // Every leading "www." goes, so that the result normalises to itself.
        {QStringLiteral("www.www.shop.test"), QStringLiteral("shop.test")},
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
        {QStringLiteral("http://[::1]:80/"), QStringLiteral("[::1]")},
        // Typed without a scheme, a punycode domain gets the same Unicode form as a URL's host.
        {QStringLiteral("xn--bcher-kva.test"), QStringLiteral("bücher.test")},
        {QStringLiteral("www.XN--BCHER-KVA.test:8080/a"), QStringLiteral("bücher.test")},
        {QStringLiteral("shop.xn--bcher-kva.test."), QStringLiteral("shop.bücher.test")},
        {QStringLiteral("xn--"), std::nullopt},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Menu::normalizedDomain(row.input), row.result) << row.input.toStdString();
    }
}

// A site is a host a browser's tab can have: what no tab's address holds normalises to nothing (the
// field then stores no site), what the URL parser folds is folded the same way, and an IPv6 address
// has one form. Every site found is its own normal form, and a tab's address on it gives it again,
// so a stored site and the tab's site always compare equal.
TEST(DomainRouting, ASiteIsAHostATabCanHave) {
    struct Row {
        const char* what;
        QString input;
        std::optional<QString> result;
    };
    const std::vector<Row> table = {
        {"NUL", QStringLiteral("shop") + QChar(0) + QStringLiteral(".test"), std::nullopt},
        {"control character", QStringLiteral("shop\u0001.test"), std::nullopt},
        {"tab inside", QStringLiteral("shop\t.test"), std::nullopt},
        {"line feed inside", QStringLiteral("shop\n.test"), std::nullopt},
        {"space inside", QStringLiteral("shop test.com"), std::nullopt},
        {"space in a URL's host", QStringLiteral("https://shop test.com/"), std::nullopt},
        {"right-to-left override", QStringLiteral("shop\u202E.test"), std::nullopt},
        {"symbol", QStringLiteral("shop!.test"), std::nullopt},
        {"percent", QStringLiteral("a%20b.test"), std::nullopt},
        {"empty label", QStringLiteral("shop..test"), std::nullopt},
        {"a label longer than DNS allows", QStringLiteral("https://") + QString(70, u'a') + QStringLiteral(".test/"),
         QString(70, u'a') + QStringLiteral(".test")},
        {"a hyphen at a label's end", QStringLiteral("shop-.test"), QStringLiteral("shop-.test")},
        {"a Unicode label longer than DNS allows", QStringLiteral("https://") + QString(70, u'\u00DC') + QStringLiteral(".de/"),
         QString(70, u'\u00FC') + QStringLiteral(".de")},
        {"a long label of another script", QString(40, u'\u0434') + QStringLiteral(".test"),
         QString(40, u'\u0434') + QStringLiteral(".test")},
        {"a long Unicode label with a symbol", QString(70, u'\u00FC') + QStringLiteral("\u2665.de"), std::nullopt},
        // A browser's address gives a long Unicode label in its punycode form: the same site.
        {"a long Unicode label's punycode", QStringLiteral("https://xn--tda") + QString(69, u'a') + QStringLiteral(".de/x"),
         QString(70, u'\u00FC') + QStringLiteral(".de")},
        {"the same typed in upper case beside a short one", QStringLiteral("XN--BCHER-KVA.XN--TDA") + QString(69, u'A') + QStringLiteral(".DE"),
         QStringLiteral("b\u00FCcher.") + QString(70, u'\u00FC') + QStringLiteral(".de")},
        {"a long label's punycode that is none", QStringLiteral("xn--") + QString(70, u'9') + QStringLiteral(".de"), std::nullopt},
        {"a long label's punycode of ASCII only", QStringLiteral("xn--") + QString(70, u'a') + QStringLiteral("-.de"), std::nullopt},
        {"a long label's punycode of a symbol", QStringLiteral("xn--") + QString(60, u'a') + QStringLiteral("-ge79b.de"), std::nullopt},
        {"zero-width space, ignored as a URL's host ignores it", QStringLiteral("shop\u200B.test"), QStringLiteral("shop.test")},
        {"fullwidth letters", QStringLiteral("\uFF53\uFF48\uFF4F\uFF50.test"), QStringLiteral("shop.test")},
        {"fullwidth www and dots", QStringLiteral("\uFF37\uFF37\uFF37\uFF0Eshop\uFF0Etest"), QStringLiteral("shop.test")},
        {"ideographic full stop", QStringLiteral("shop\u3002test"), QStringLiteral("shop.test")},
        {"fullwidth in a URL", QStringLiteral("https://\uFF53\uFF48\uFF4F\uFF50.test/x"), QStringLiteral("shop.test")},
        {"IPv6 URL with a port", QStringLiteral("http://[::1]:8080/"), QStringLiteral("[::1]")},
        {"IPv6 typed in brackets with a port", QStringLiteral("[0:0::1]:8080/x"), QStringLiteral("[::1]")},
        {"IPv6 typed bare (as older versions stored it)", QStringLiteral("::1"), QStringLiteral("[::1]")},
        {"IPv6 upper case", QStringLiteral("http://[FE80::A]/"), QStringLiteral("[fe80::a]")},
        {"IPv6 with a zone", QStringLiteral("[fe80::1%25eth0]"), std::nullopt},
        {"IPv4", QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("127.0.0.1")},
        {"underscore", QStringLiteral("my_host.test"), QStringLiteral("my_host.test")},
        {"single label", QStringLiteral("http://intranet/"), QStringLiteral("intranet")},
        // What is left once a "www." goes, or once the host's folding drops a character, is stripped
        // too: a site typed so and stored normalised matches its own tab.
        {"www twice", QStringLiteral("www.www.shop.test"), QStringLiteral("shop.test")},
        {"a dot before www", QStringLiteral(".www.shop.test"), QStringLiteral("shop.test")},
        {"a soft hyphen inside www", QStringLiteral("w\u00ADww.shop.test"), QStringLiteral("shop.test")},
        {"a zero-width space before www", QStringLiteral("\u200Bwww.shop.test"), QStringLiteral("shop.test")},
        {"www and dots in turn", QStringLiteral("www..www.shop.test."), QStringLiteral("shop.test")},
        {"a URL whose host has www twice", QStringLiteral("https://www.www.shop.test/x"), QStringLiteral("shop.test")},
        {"www alone after a dot", QStringLiteral(".www."), QStringLiteral("www")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const std::optional<QString> site = Menu::normalizedDomain(row.input);
        EXPECT_EQ(site, row.result);
        if (site) {
            EXPECT_EQ(Menu::normalizedDomain(*site), site) << "the stored site normalises to itself";
            EXPECT_EQ(Menu::normalizedDomain(QStringLiteral("https://") + *site + QStringLiteral(":8443/page")), site)
                << "a tab on it gives the same site";
        }
    }
}

// Whatever goes in, the site that comes out is its own normal form: a stored site and the same site
// normalised again as it is compared must never differ. Crafted hosts hold the folds that interact
// (a capital before a combining mark, compatibility forms that give capitals, characters a host
// drops), in labels short enough for the URL parser and over its 63 characters; random hosts (seeded)
// mix the same pieces with random punycode.
TEST(DomainRouting, EveryNormalisedSiteNormalisesToItself) {
    const QString longLabel(64, u'a');
    const std::vector<QString> crafted = {
        longLabel + QStringLiteral("W\u030A.test"),
        QStringLiteral("https://") + longLabel + QStringLiteral("W\u030A.test/x"),
        QStringLiteral("W\u030A") + longLabel + QStringLiteral(".de"),
        QStringLiteral("W\u030A.test"),
        longLabel + QStringLiteral("\uFF37\u030A.test"),        // fullwidth capital, then the mark
        longLabel + QStringLiteral("\u3392.test"),               // a square unit that unfolds into a capital
        longLabel + QStringLiteral("\u0130.test"),               // a capital whose lower case gains a mark
        longLabel + QStringLiteral("A\u0301\u0327.test"),        // two marks after a capital
        longLabel + QStringLiteral("\u212B.test"),               // the angstrom sign
        QStringLiteral("xn--tda") + QString(69, u'a') + QStringLiteral(".de"),
        QStringLiteral("XN--TDA") + QString(69, u'A') + QStringLiteral(".DE"),
    };

    // Pieces of a label: plain ASCII, capitals, marks after capitals, compatibility forms, characters
    // a host drops, and letters of other scripts.
    const std::vector<QString> pieces = {
        QStringLiteral("a"),       QStringLiteral("z"),       QStringLiteral("0"),       QStringLiteral("-"),
        QStringLiteral("_"),       QStringLiteral("W"),       QStringLiteral("K"),       QStringLiteral("W\u030A"),
        QStringLiteral("A\u0301"), QStringLiteral("\u030A"),  QStringLiteral("\u0301"),  QStringLiteral("\u00DC"),
        QStringLiteral("\u00FC"),  QStringLiteral("\u0414"),  QStringLiteral("\u0434"),  QStringLiteral("\uFF37"),
        QStringLiteral("\u00DF"),  QStringLiteral("\u1E9E"),  QStringLiteral("\u0130"),  QStringLiteral("\u212A"),
        QStringLiteral("\u212B"),  QStringLiteral("\uFB01"),  QStringLiteral("\u2160"),  QStringLiteral("\u3392"),
        QStringLiteral("\u03A3"),  QStringLiteral("\u200B"),  QStringLiteral("\u00AD"),  QStringLiteral("\u3002"),
        QStringLiteral("\u1D2C"),  QStringLiteral("\u0345"),  QStringLiteral("\u0399"),  QStringLiteral("\u1F88"),
    };
    std::mt19937 random(20240917);
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    const auto randomLabel = [&] {
        QString label;
        if (below(6) == 0) {
            // Random punycode: decodes into any code point, capitals and lone marks included.
            label = QStringLiteral("xn--");
            for (int n = below(70); n > 0; --n) {
                label += QChar(u'a' + below(26));
            }
            label += u'-';
            for (int n = 1 + below(6); n > 0; --n) {
                const int digit = below(36);
                label += digit < 26 ? QChar(u'a' + digit) : QChar(u'0' + digit - 26);
            }
            return label;
        }
        // Mostly short labels, often one past the 63 characters of the URL parser.
        const int length = below(3) == 0 ? 60 + below(12) : 1 + below(12);
        while (label.size() < length) {
            label += below(2) == 0 ? pieces[size_t(below(int(pieces.size())))] : QString(QChar(u'a' + below(26)));
        }
        return label;
    };
    std::vector<QString> hosts = crafted;
    for (int n = 0; n < 12000; ++n) {
        QStringList labels;
        for (int count = 1 + below(3); count > 0; --count) {
            labels << randomLabel();
        }
        QString host = labels.join(u'.');
        switch (below(4)) {
        case 0: host = QStringLiteral("https://") + host + QStringLiteral("/x"); break;
        case 1: host = QStringLiteral("www.") + host + u'.'; break;
        default: break;
        }
        hosts.push_back(host);
    }

    int sites = 0;
    QStringList unstable;
    for (const QString& host : hosts) {
        const std::optional<QString> site = Menu::normalizedDomain(host);
        if (!site) {
            continue;
        }
        ++sites;
        if (Menu::normalizedDomain(*site) != site) {
            unstable << host;
        }
    }
    EXPECT_TRUE(unstable.isEmpty()) << unstable.size() << " of " << sites << " sites change when normalised again, first "
                                    << unstable.value(0).toStdString();
    EXPECT_GT(sites, int(hosts.size()) / 4) << "the random hosts reach the folding, not only the refusals";
}

// A site that older versions stored as typed still loads and routes: one that no tab can have never
// matches, and is kept as it was; the others match the tab's site, normalised once as they load.
TEST(DomainRouting, OddSitesStoredEarlierNeverMatchAndCrashNothing) {
    const std::vector<Profile> profiles = {appProfile(100, browser)};
    const QString longUnicode = QString(70, u'\u00FC') + QStringLiteral(".de");
    const std::vector<Menu> menus = {siteMenu(1, uuid(100), QStringLiteral("shop test.com")),
                                     siteMenu(2, uuid(100), QStringLiteral("shop") + QChar(0) + QStringLiteral(".test")),
                                     siteMenu(3, uuid(100), QStringLiteral("::1")),
                                     siteMenu(4, uuid(100), QStringLiteral("\uFF53\uFF48\uFF4F\uFF50.test")),
                                     siteMenu(5, uuid(100), longUnicode)};
    const auto tab = [&](const QString& url) {
        return menuNumber(Menu::domainMenu(browser, Menu::normalizedDomain(url), profiles, menus));
    };
    EXPECT_EQ(menus[0].urlDomain, QStringLiteral("shop test.com")) << "kept as stored";
    EXPECT_EQ(menus[3].urlDomain, QStringLiteral("shop.test")) << "normalised as it loads";
    EXPECT_EQ(tab(QStringLiteral("https://shop.test/")), 4);
    EXPECT_EQ(tab(QStringLiteral("http://[::1]:8080/")), 3);
    EXPECT_EQ(tab(QStringLiteral("https://") + longUnicode.toUpper() + QStringLiteral("/x")), 5);
    EXPECT_EQ(tab(QStringLiteral("https://xn--tda") + QString(69, u'a') + QStringLiteral(".de/x")), 5)
        << "the tab's address in its punycode form";
    EXPECT_EQ(tab(QStringLiteral("https://shoptest.com/")), std::nullopt);
    EXPECT_FALSE(DomainRouting::preview(QStringLiteral("shop test.com"), menus, std::nullopt));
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
