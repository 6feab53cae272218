/*
 * Checks the folder and Wi-Fi catalogs against fake listings run to their end by awaitTask. The
 * folder tests count how often a listing is asked for and move a TestAppClock by hand, so the age
 * of kept names is exact and no test waits thirty seconds. The fake listing itself sleeps on a
 * live clock, so it really suspends.
 */
#include "Core/Services/NoOps/NoOpWifiService.hpp"
#include "Core/Catalogs/ShortcutFolderCatalog.hpp"
#include "Core/Catalogs/WifiCatalog.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/LiveAppClock.hpp"
#include "Utilities/TestAppClock.hpp"

#include <QTimer>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;
using namespace Qt::StringLiterals;

namespace {

// Counts the listings per folder; each answers after a real turn of the event loop.
struct CountingListings {
    QHash<QString, int> asked;
    QHash<QString, QStringList> answers;
};

QCoro::Task<QStringList> answerLater(std::shared_ptr<CountingListings> listings, QString folder) {
    // Counted before the wait, so a listing under way already shows.
    listings->asked[folder] += 1;
    LiveAppClock clock;
    auto waiting = clock.sleep(0.001);
    co_await waiting;
    // Looked up after the wait: an answer changed meanwhile is the one returned.
    co_return listings->answers.value(folder);
}

} // namespace

// Changing the answer between calls tells kept names from fresh ones, and the count confirms it.
TEST(ShortcutFolderCatalog, KeepsEachFoldersNamesForThirtySeconds) {
    auto clock = std::make_shared<TestAppClock>(QDateTime::currentDateTimeUtc());
    auto listings = std::make_shared<CountingListings>();
    listings->answers[u"A"_s] = {u"One"_s, u"Two"_s};
    ShortcutFolderCatalog catalog([] () -> QCoro::Task<QStringList> { co_return QStringList{u"A"_s}; },
                                  [listings](QString folder) { return answerLater(listings, std::move(folder)); }, clock);

    EXPECT_EQ(awaitTask(catalog.recipes(u"A"_s)), (QStringList{u"One"_s, u"Two"_s}));
    listings->answers[u"A"_s] = {u"Three"_s};
    clock->advance(29.9);
    EXPECT_EQ(awaitTask(catalog.recipes(u"A"_s)), (QStringList{u"One"_s, u"Two"_s}));
    EXPECT_EQ(listings->asked.value(u"A"_s), 1);
    // 29.9 + 0.1 makes exactly 30 seconds, and the names are asked for again: at the limit they
    // are already too old.
    clock->advance(0.1);
    EXPECT_EQ(awaitTask(catalog.recipes(u"A"_s)), QStringList{u"Three"_s});
    EXPECT_EQ(listings->asked.value(u"A"_s), 2);

    // Names are exact: "a" is a folder of its own. An empty answer is kept like any other.
    EXPECT_EQ(awaitTask(catalog.recipes(u"a"_s)), QStringList());
    listings->answers[u"a"_s] = {u"Late"_s};
    EXPECT_EQ(awaitTask(catalog.recipes(u"a"_s)), QStringList());
    EXPECT_EQ(listings->asked.value(u"a"_s), 1);

    // The folder list is asked anew each time.
    EXPECT_EQ(awaitTask(catalog.folders()), QStringList{u"A"_s});
}

TEST(ShortcutFolderCatalog, FixedNamesAnswerWithoutATool) {
    // Given as Work, Home but expected as Home, Work: the folders come back sorted. An unknown
    // folder gives an empty list, not a failure.
    auto catalog = ShortcutFolderCatalog::withNames({{u"Work"_s, {u"Mail"_s}}, {u"Home"_s, {}}},
                                                    std::make_shared<TestAppClock>(QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(awaitTask(catalog->folders()), (QStringList{u"Home"_s, u"Work"_s}));
    EXPECT_EQ(awaitTask(catalog->recipes(u"Work"_s)), QStringList{u"Mail"_s});
    EXPECT_EQ(awaitTask(catalog->recipes(u"Elsewhere"_s)), QStringList());
}

TEST(ShortcutFolderCatalog, AListingOutlivesTheCatalogThatStartedIt) {
    auto listings = std::make_shared<CountingListings>();
    listings->answers[u"A"_s] = {u"One"_s};
    auto catalog = std::make_unique<ShortcutFolderCatalog>(
        [] () -> QCoro::Task<QStringList> { co_return QStringList{}; },
        [listings](QString folder) { return answerLater(listings, std::move(folder)); },
        std::make_shared<TestAppClock>(QDateTime::currentDateTimeUtc()));
    auto pending = catalog->recipes(u"A"_s);
    // The reset needs the event loop, so it cannot run before recipes() has been called.
    // answerLater holds its own shared_ptr to the listings, so they outlast the catalog's lambda.
    QTimer::singleShot(0, [&catalog] { catalog.reset(); });
    EXPECT_EQ(awaitTask(std::move(pending)), QStringList{u"One"_s});
}

// Covers both ways to build the catalog: over a service, here one that yields no networks, and
// from a plain listing function.
TEST(WifiCatalog, ListsTheServicesNetworks) {
    auto catalog = WifiCatalog::over(std::make_shared<NoOpWifiService>());
    EXPECT_EQ(awaitTask(catalog->networks()), QStringList());
    WifiCatalog fixed([] () -> QCoro::Task<QStringList> { co_return QStringList{u"Home"_s}; });
    EXPECT_EQ(awaitTask(fixed.networks()), QStringList{u"Home"_s});
}
