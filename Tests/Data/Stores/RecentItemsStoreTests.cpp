/*
 * Runs a list of recent items through its asynchronous calls and checks the JSON form of a single
 * item. Each add, all or clear is awaited before the next call, so the order of the adds is known
 * and decides the order of the result. An item is identified by its id, and the limit given to the
 * constructor decides how many stay.
 */
#include "Data/Stores/RecentItemsStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using data::RecentItem;

namespace {

RecentItem entry(const QString& id, const QString& title = QStringLiteral("t")) {
    // Every entry gets the same time, so the expected orders can only come from the order of the
    // adds.
    return RecentItem{id, title, QStringLiteral("star"), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)};
}

QStringList ids(const std::vector<RecentItem>& items) {
    QStringList out;
    for (const auto& item : items) {
        out << item.id;
    }
    return out;
}

} // namespace

TEST(RecentItemsStore, NewestFirstOnePerIdCutToTheLimit) {
    RecentItemsStore store(3);
    for (const char* id : {"a", "b", "A", "c"}) {
        test::awaitTask(store.add(entry(QString::fromLatin1(id))));
    }
    // The limit is three, so the fourth add pushes out the oldest entry, a.
    EXPECT_EQ(ids(test::awaitTask(store.all())), (QStringList{QStringLiteral("c"), QStringLiteral("A"), QStringLiteral("b")})) << "ids differing in case are distinct";

    test::awaitTask(store.add(entry(QStringLiteral("b"), QStringLiteral("newer"))));
    const auto items = test::awaitTask(store.all());
    EXPECT_EQ(ids(items), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("A")}));
    EXPECT_EQ(items.front().title, QStringLiteral("newer"));

    // Canonically equivalent ids are one entry; equal titles under other ids are kept.
    test::awaitTask(store.add(entry(QStringLiteral("e\u0301"), QStringLiteral("b"))));
    // The decomposed spelling came first and pushed out A. The composed one now replaces it, and
    // the expected list shows that the newer spelling is the one kept.
    test::awaitTask(store.add(entry(QStringLiteral("\u00e9"), QStringLiteral("b"))));
    EXPECT_EQ(ids(test::awaitTask(store.all())), (QStringList{QStringLiteral("\u00e9"), QStringLiteral("b"), QStringLiteral("c")}));

    test::awaitTask(store.clear());
    EXPECT_TRUE(test::awaitTask(store.all()).empty());
}

TEST(RecentItemsStore, TwentyKeepsTwentyAndZeroKeepsNothing) {
    RecentItemsStore twenty(20);
    for (int i = 0; i < 21; ++i) {
        test::awaitTask(twenty.add(entry(QString::number(i))));
    }
    const auto items = test::awaitTask(twenty.all());
    EXPECT_EQ(items.size(), 20u);
    // Ids 0 to 20 are 21 adds, so 0 drops out and 1 is the oldest left.
    EXPECT_EQ(items.back().id, QStringLiteral("1"));

    for (qsizetype limit : {0, -5}) {
        RecentItemsStore none(limit);
        test::awaitTask(none.add(entry(QStringLiteral("x"))));
        EXPECT_TRUE(test::awaitTask(none.all()).empty());
    }
}

TEST(RecentItem, JsonRoundTripAndRequiredKeys) {
    const RecentItem item = entry(QStringLiteral("id-1"), QStringLiteral("タイトル"));
    const JsonValue json = item.toJson();
    EXPECT_EQ(json.size(), 4u);
    // The item goes through encoded text and back, so the non-ASCII title tests the encoding too.
    EXPECT_EQ(RecentItem::fromJson(JsonReader(parseJson(encodeJson(json)))), item);
    for (const char* key : {"id", "title", "symbol", "timestamp"}) {
        // A fresh copy each time, so exactly one key is missing when decoding must fail.
        JsonValue missing = json;
        missing.erase(key);
        EXPECT_THROW(RecentItem::fromJson(JsonReader(missing)), DecodeError) << key;
    }
}
