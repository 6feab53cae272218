/*
 * Checks how recently used icons are kept as a JSON array under one key of a UserDefaults object.
 * Most tests hand in their own defaults object, plant a stored value in it, and then see what load
 * and record make of it. Recording puts an icon first, removes its older copy and cuts the list,
 * while loading only reads and turns an unreadable value into an empty list.
 */
#include "Data/Stores/RecentIconsStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

std::vector<LurelIcon> symbols(int count) {
    std::vector<LurelIcon> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(LurelIcon::sfSymbol(QStringLiteral("s%1").arg(i)));
    }
    return out;
}

// Writes the stored form directly instead of going through record, so a test can plant a list
// longer than record would leave.
void store(UserDefaults& defaults, const std::vector<LurelIcon>& icons) {
    JsonValue array = JsonValue::array();
    for (const auto& icon : icons) {
        array.push_back(icon.toJson());
    }
    defaults.setData(QString::fromLatin1(RecentIconsStore::key), encodeJson(array));
}

} // namespace

TEST(RecentIconsStore, RecordPutsTheIconFirstOnceAndKeepsSixteen) {
    UserDefaults defaults;
    EXPECT_TRUE(RecentIconsStore::load(defaults).empty());
    RecentIconsStore::record(LurelIcon::emoji(QStringLiteral("😀")), defaults);
    EXPECT_EQ(RecentIconsStore::load(defaults), std::vector{LurelIcon::emoji(QStringLiteral("😀"))});
    // Both sides are parsed before they are compared, so key order and spacing in the encoded text
    // do not matter.
    EXPECT_EQ(parseJson(*defaults.dataValue(QString::fromLatin1(RecentIconsStore::key))),
              JsonValue::parse(R"([{"type":"emoji","value":"😀"}])"));

    store(defaults, symbols(5));
    RecentIconsStore::record(LurelIcon::sfSymbol(QStringLiteral("s4")), defaults);
    auto list = RecentIconsStore::load(defaults);
    // The planted list is s0 to s4, so s4 moves from the end to the front and the size stays 5.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front(), LurelIcon::sfSymbol(QStringLiteral("s4")));

    RecentIconsStore::record(LurelIcon::emoji(QStringLiteral("s0")), defaults);
    list = RecentIconsStore::load(defaults);
    EXPECT_EQ(list.size(), 6u) << "a symbol and an emoji of the same text are different icons";

    store(defaults, symbols(20));
    EXPECT_EQ(RecentIconsStore::load(defaults).size(), 20u) << "loading does not cut";
    RecentIconsStore::record(LurelIcon::svg(QStringLiteral("new.svg")), defaults);
    list = RecentIconsStore::load(defaults);
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list.front(), LurelIcon::svg(QStringLiteral("new.svg")));
    // The new icon and s0 to s19 make 21 entries. The cut to sixteen leaves new.svg and s0 to s14.
    EXPECT_EQ(list.back(), LurelIcon::sfSymbol(QStringLiteral("s14")));
}

TEST(RecentIconsStore, UnreadableListLoadsEmptyAndIsReplacedByTheNextRecord) {
    UserDefaults defaults;
    const QString key = QString::fromLatin1(RecentIconsStore::key);
    // Three ways to be unreadable: no JSON at all, an object where an array is needed, and an
    // array whose second entry has a type in the wrong case. That one bad entry empties the whole
    // list, although the first is valid.
    for (const QByteArray& bytes :
         {QByteArray("not json"), QByteArray(R"({"type":"emoji","value":"x"})"),
          QByteArray(R"([{"type":"emoji","value":"x"},{"type":"Emoji","value":"y"}])")}) {
        defaults.setData(key, bytes);
        EXPECT_TRUE(RecentIconsStore::load(defaults).empty()) << bytes.toStdString();
        EXPECT_EQ(defaults.dataValue(key), bytes) << "loading leaves the stored value alone";
    }
    defaults.setString(key, QStringLiteral("text, not data"));
    EXPECT_TRUE(RecentIconsStore::load(defaults).empty());
    RecentIconsStore::record(LurelIcon::appIcon(QStringLiteral("org.example.App")), defaults);
    EXPECT_EQ(RecentIconsStore::load(defaults), std::vector{LurelIcon::appIcon(QStringLiteral("org.example.App"))});
}

TEST(RecentIconsStore, Merged) {
    const auto icon = LurelIcon::sfSymbol(QStringLiteral("s1"));
    // A limit of zero or less keeps not even the icon being added.
    EXPECT_TRUE(RecentIconsStore::merged(symbols(3), icon, 0).empty());
    EXPECT_TRUE(RecentIconsStore::merged(symbols(3), icon, -1).empty());
    EXPECT_EQ(RecentIconsStore::merged({}, icon, 16), std::vector{icon});
    auto withCopies = symbols(3);
    withCopies.push_back(icon);
    // s1 stands both between s0 and s2 and at the end. Both copies go, one s1 leads, and the
    // others keep their order.
    EXPECT_EQ(RecentIconsStore::merged(withCopies, icon, 16),
              (std::vector{icon, LurelIcon::sfSymbol(QStringLiteral("s0")), LurelIcon::sfSymbol(QStringLiteral("s2"))}));
}

TEST(RecentIconsStore, UsesTheStandardSuiteByDefault) {
    RecentIconsStore::record(LurelIcon::emoji(QStringLiteral("x")));
    EXPECT_EQ(RecentIconsStore::load(UserDefaults::standard()).size(), 1u);
}
