/*
 * Checks the symbol and emoji choosers' data and their search. Parsing and ranking are first
 * pinned on a small fixture list, where each expected order can be worked out by hand. The shipped
 * list is then checked for order, uniqueness and drawable glyphs, and the curated keywords and
 * categories are checked against it, since a name missing there could not be offered or drawn. The
 * emoji table gets its own search rows and shape checks. Many expected values are exact counts, so
 * editing the shipped tables means updating them here too.
 */
#include "DesignSystem/SymbolGlyphs.hpp"
#include "Features/Settings/Choosers/EmojiCatalog.hpp"
#include "Features/Settings/Choosers/SymbolCategory.hpp"
#include "Features/Settings/Choosers/SymbolKeywords.hpp"
#include "Features/Settings/Choosers/SymbolLibrary.hpp"

#include "Settings/ChooserTestSupport.hpp"

#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// A small list in the shipped format that shows each scoring step: names sorted by byte value, some
// with keywords (one stored in capitals).
const QString fixtureText = u"0.circle\n"
                            "allergens\tCOVID,exposure,medical,virus\n"
                            "ant.fill\n"
                            "app.fill\n"
                            "arrow.up\n"
                            "arrow.up.circle\n"
                            "bag.fill\n"
                            "bell\tmail\n"
                            "circle.hexagongrid\n"
                            "circle.hexagongrid.fill\n"
                            "divide\t/,÷\n"
                            "ellipsis\taction,dot.3,extra,more,overflow,…\n"
                            "flag\tmail,report\n"
                            "mail\n"
                            "mail.stack\n"
                            "magnifyingglass\tsearch\n"
                            "square.and.arrow.up\n"
                            "star\n"
                            "star.bubble\n"
                            "star.fill\tfavorite,mail,vip\n"
                            "star.slash\n"
                            "staroflife\n"
                            "trash\tmail,trash\n"
                            "tv.fill\n"
                            "zzz"_s;

// Keeps the order of the entries, so a comparison with a search result checks the sequence as well
// as the content.
QStringList names(const std::vector<SymbolLibrary::Entry>& entries) {
    QStringList out;
    for (const auto& entry : entries) {
        out.append(entry.name);
    }
    return out;
}

} // namespace

// The blank line gives no entry, and the empty piece between the two commas is dropped. A line
// starting with a tab yields "c" as a name without keywords, because the empty piece before the
// tab is skipped. Only the first tab separates: "e", tab, "k", tab, "l" keeps the second tab
// inside its single keyword.
TEST(SymbolLibrary, ParsesLinesAtTheFirstTabAndCommasDroppingEmptyPieces) {
    const auto entries = SymbolLibrary::parse(u"a\n\nb\tx,,y z\n\tc\nd\t\ne\tk\tl\n"_s);
    const std::vector<SymbolLibrary::Entry> expected = {
        {u"a"_s, {}}, {u"b"_s, {u"x"_s, u"y z"_s}}, {u"c"_s, {}}, {u"d"_s, {}}, {u"e"_s, {u"k\tl"_s}}};
    EXPECT_EQ(entries, expected);
}

TEST(SymbolLibrary, RanksNamesByTheFirstTestThatHolds) {
    const auto list = SymbolLibrary::parse(fixtureText);
    struct Row {
        QString query;
        qsizetype limit;
        QStringList expected;
    };
    // In the first row the query is trimmed and lowercased; star.slash and staroflife both have 10
    // characters, so list order puts star.slash first. With limit 3, "fill" gives tv.fill (7
    // characters), then ant.fill and app.fill (8 each), and bag.fill is cut off. The fixture has
    // neither "検索" nor "lurel", so those rows can only match through the curated keywords. "covid"
    // misses the keyword stored as COVID, and a limit of zero or below gives nothing.
    const std::vector<Row> rows = {
        // Exact name, then prefixes shortest first, list order among equal lengths.
        {u"  Star "_s, 400, {u"star"_s, u"star.fill"_s, u"star.slash"_s, u"staroflife"_s, u"star.bubble"_s}},
        // Whole components (700) before component prefixes; shortest first.
        {u"fill"_s, 3, {u"tv.fill"_s, u"ant.fill"_s, u"app.fill"_s}},
        // A query with a dot meets no component: containment scores 400.
        {u"arrow.up"_s, 400, {u"arrow.up"_s, u"arrow.up.circle"_s, u"square.and.arrow.up"_s}},
        // Names starting with the query, then listed keywords equal to it (360).
        {u"mail"_s, 400, {u"mail"_s, u"mail.stack"_s, u"bell"_s, u"flag"_s, u"trash"_s, u"star.fill"_s}},
        // Keyword containment (200) wins over the curated keyword (280) by coming first.
        {u"avor"_s, 400, {u"star.fill"_s}},
        {u"検索"_s, 400, {u"magnifyingglass"_s}},
        {u"lurel"_s, 400, {u"circle.hexagongrid"_s, u"circle.hexagongrid.fill"_s}},
        {u"÷"_s, 400, {u"divide"_s}},
        {u"covid"_s, 400, {}},
        {u"star"_s, 0, {}},
        {u"zzz"_s, -1, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SymbolLibrary::search(list, row.query, row.limit), row.expected) << row.query.toStdString();
    }
}

TEST(SymbolLibrary, BlankQueriesGiveTheWholeListWhateverTheLimit) {
    const auto list = SymbolLibrary::parse(fixtureText);
    // The limit of 3 is ignored here: all 25 fixture entries come back in list order. U+3000, the
    // ideographic space, counts as blank too.
    for (const QString& blank : {u""_s, u"   "_s, u"\t"_s, u"\u3000"_s}) {
        EXPECT_EQ(SymbolLibrary::search(list, blank, 3), names(list));
    }
    // A line break is not trimmed: it is a query of its own and matches nothing.
    EXPECT_TRUE(SymbolLibrary::search(list, u"\n"_s, 10).isEmpty());
}

TEST(SymbolLibrary, ComparesCanonicallyEquivalentText) {
    // "é" written decomposed and precomposed.
    const auto list = SymbolLibrary::parse(u"cafe\tcaf\u00e9\ntea"_s);
    // The query ends in "e" plus a combining accent, five code units against the keyword's four,
    // so a plain QString comparison would not find them equal.
    EXPECT_EQ(SymbolLibrary::search(list, u"cafe\u0301"_s, 10), QStringList{u"cafe"_s});
}

TEST(SymbolLibrary, ShippedListIsSortedUniqueAndHoldsEveryCategoryAndCuratedName) {
    const auto& entries = SymbolLibrary::entries();
    ASSERT_GT(entries.size(), 3000u);
    QSet<QString> seen;
    QByteArray previous;
    for (const auto& entry : entries) {
        const QByteArray bytes = entry.name.toUtf8();
        // The strict comparison proves order and uniqueness in one pass. As the first name is
        // compared with an empty array, an empty name would fail as well.
        EXPECT_LT(previous, bytes) << "out of order or repeated: " << bytes.toStdString();
        previous = bytes;
        seen.insert(entry.name);
        for (const QChar c : entry.name) {
            EXPECT_TRUE((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.') << bytes.toStdString();
        }
        QStringList sorted = entry.keywords;
        sorted.sort();
        sorted.removeDuplicates();
        // Sorting and deduplicating a copy must change nothing, so the stored keywords are already
        // in order and without repeats.
        EXPECT_EQ(entry.keywords, sorted) << bytes.toStdString();
        for (const QString& keyword : entry.keywords) {
            // A keyword with capitals would be missed by a lowercase query, as the fixture's COVID
            // row shows.
            EXPECT_EQ(keyword, keyword.toLower()) << bytes.toStdString();
        }
    }
    EXPECT_EQ(SymbolLibrary::allNames().size(), static_cast<qsizetype>(entries.size()));
    for (SymbolCategory category : SymbolCategories::allCases()) {
        for (const QString& name : SymbolCategories::symbols(category)) {
            EXPECT_TRUE(seen.contains(name)) << name.toStdString();
        }
    }
    for (const auto& [name, keywords] : SymbolKeywords::table()) {
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    }
    // Every table name and every glyph of the package, both weights.
    for (const QString& name : SymbolGlyphs::shared().names()) {
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    }
    EXPECT_TRUE(seen.contains(u"acorn"_s));
    EXPECT_TRUE(seen.contains(u"acorn.fill"_s));
    EXPECT_TRUE(seen.contains(u"arrow.circle.down.fill"_s));
}

TEST(SymbolLibrary, EveryShippedNameDraws) {
    int broken = 0;
    for (const QString& name : SymbolLibrary::allNames()) {
        QSvgRenderer* renderer = SymbolGlyphs::shared().renderer(name);
        if (renderer == nullptr || !renderer->isValid()) {
            ADD_FAILURE() << name.toStdString();
            // Failures are recorded without ending the test, and the loop gives up at the
            // eleventh, so a wholesale breakage does not flood the log with thousands of names.
            if (++broken > 10) {
                break;
            }
        }
    }
}

TEST(SymbolLibrary, ShippedSearchFindsTheCuratedWords) {
    EXPECT_EQ(SymbolLibrary::search(u"検索"_s, 400), QStringList{u"magnifyingglass"_s});
    EXPECT_EQ(SymbolLibrary::search(u"lurel"_s, 400),
              (QStringList{u"circle.hexagongrid"_s, u"circle.hexagongrid.fill"_s}));
    EXPECT_EQ(SymbolLibrary::search(u"star"_s, 400).value(0), u"star"_s);
    // The result is exactly as long as the limit, which shows the shipped list has at least 400
    // matches for "fill".
    EXPECT_EQ(SymbolLibrary::search(u"fill"_s, 400).size(), 400);
    // A pasted megabyte is searched like any other text and matches nothing.
    EXPECT_TRUE(SymbolLibrary::search(QString(1 << 20, u'x'), 400).isEmpty());
}

TEST(SymbolKeywords, CuratedTableIsWellFormed) {
    const auto& table = SymbolKeywords::table();
    EXPECT_EQ(table.size(), 135u);
    // A map holds one value per key, so a name entered twice in the table would make the map
    // smaller than 135.
    EXPECT_EQ(SymbolKeywords::map().size(), 135);
    for (const auto& [name, keywords] : table) {
        EXPECT_GE(keywords.size(), 3) << name.toStdString();
        EXPECT_LE(keywords.size(), 10) << name.toStdString();
        for (const QString& keyword : keywords) {
            EXPECT_EQ(keyword, keyword.toLower()) << name.toStdString();
        }
    }
    const QStringList logo = SymbolKeywords::map().value(u"circle.hexagongrid.fill"_s);
    // Looking up an absent key gives an empty list, so this size check also proves that the name
    // is in the map.
    EXPECT_EQ(logo.size(), 8);
    EXPECT_EQ(logo.value(0), u"lurel"_s);
    // Both variants of the symbol must share the keywords at positions 1 and 2.
    EXPECT_EQ(SymbolKeywords::map().value(u"circle.hexagongrid"_s).mid(1, 2), logo.mid(1, 2));
    EXPECT_TRUE(SymbolKeywords::matches(u"magnifyingglass"_s, u"虫眼鏡"_s));
    EXPECT_FALSE(SymbolKeywords::matches(u"Magnifyingglass"_s, u"search"_s));
}

TEST(SymbolCategory, ListsTheirSymbolsInChipOrder) {
    struct Row {
        SymbolCategory category;
        const char* text;
        QString title;
        qsizetype count;
    };
    // Rows stand in the order that allCases() must return. The count for "all" is taken from the
    // library, while the other categories have fixed sizes.
    const std::vector<Row> rows = {
        {SymbolCategory::frequent, "frequent", u"よく使う"_s, 34},
        {SymbolCategory::all, "all", u"すべて"_s, SymbolLibrary::allNames().size()},
        {SymbolCategory::arrows, "arrows", u"矢印"_s, 32},
        {SymbolCategory::windows, "windows", u"ウィンドウ"_s, 29},
        {SymbolCategory::communication, "communication", u"コミュニケーション"_s, 24},
        {SymbolCategory::media, "media", u"メディア"_s, 25},
        {SymbolCategory::objects, "objects", u"オブジェクト"_s, 28},
    };
    // Must stop the test on a mismatch, because the loop indexes allCases() by row number.
    ASSERT_EQ(SymbolCategories::allCases().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(SymbolCategories::allCases()[i], row.category);
        EXPECT_EQ(SymbolCategories::toText(row.category), QString::fromLatin1(row.text));
        EXPECT_EQ(SymbolCategories::fromText(QString::fromLatin1(row.text)), row.category);
        EXPECT_EQ(SymbolCategories::title(row.category), row.title);
        const QStringList& symbols = SymbolCategories::symbols(row.category);
        EXPECT_EQ(symbols.size(), row.count) << row.text;
        // A set drops repeats, so equal sizes mean that no symbol is listed twice within a
        // category.
        EXPECT_EQ(QSet<QString>(symbols.begin(), symbols.end()).size(), symbols.size()) << row.text;
    }
    EXPECT_EQ(SymbolCategories::fromText(u"Frequent"_s), std::nullopt);
    EXPECT_EQ(SymbolCategories::symbols(SymbolCategory::frequent).value(2), u"star.fill"_s);
    // Shortcuts are offered as the keyboard, not as the other platform's command key.
    EXPECT_EQ(SymbolCategories::symbols(SymbolCategory::frequent).value(17), u"keyboard"_s);
    EXPECT_FALSE(SymbolCategories::symbols(SymbolCategory::frequent).contains(u"command"_s));
}

TEST(EmojiCatalog, FiltersTheTableByEmojiOrKeyword) {
    const auto& all = EmojiCatalog::all();
    ASSERT_EQ(all.size(), 161u);
    // Joins the hits with spaces, so one string checks both content and order; no hits give an
    // empty string.
    auto emoji = [](const std::vector<EmojiCatalog::Entry>& entries) {
        QStringList out;
        for (const auto& entry : entries) {
            out.append(entry.emoji);
        }
        return out.join(u' ');
    };
    struct Row {
        QString query;
        QString expected;
    };
    // Letter case is ignored, but a query that is not blank keeps its spaces: the fire emoji after
    // a space finds nothing. The emoji must match in full, so the heart U+2764 alone fails and is
    // found only together with its variation selector U+FE0F.
    const std::vector<Row> rows = {
        {u"love"_s, u"😍 🥰 🫶 ❤️ 💖 🌹 🍀"_s},
        {u"Love"_s, u"😍 🥰 🫶 ❤️ 💖 🌹 🍀"_s},
        {u"🔥"_s, u"🔥"_s},
        {u" 🔥"_s, u""_s},
        {u"\u2764"_s, u""_s},
        {u"\u2764\uFE0F"_s, u"❤️"_s},
        {u"?"_s, u"❓"_s},
        {u"wara"_s, u"😂"_s},
        {u"100"_s, u"💯"_s},
        {u"検索"_s, u"🔍"_s},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(emoji(EmojiCatalog::search(row.query)), row.expected) << row.query.toStdString();
    }
    // Blank queries return the whole table, although spaces around other text are not trimmed.
    for (const QString& blank : {u""_s, u"  "_s, u"\t"_s}) {
        EXPECT_EQ(EmojiCatalog::search(blank).size(), 161u);
    }
    EXPECT_TRUE(EmojiCatalog::search(QString(1 << 20, u'x')).empty());
}

TEST(EmojiCatalog, TableIsWellFormed) {
    const auto& all = EmojiCatalog::all();
    QSet<QString> seen;
    int withSelector = 0;
    for (const auto& entry : all) {
        EXPECT_FALSE(seen.contains(entry.emoji)) << entry.emoji.toStdString();
        seen.insert(entry.emoji);
        EXPECT_GE(entry.keywords.size(), 2) << entry.emoji.toStdString();
        EXPECT_LE(entry.keywords.size(), 7) << entry.emoji.toStdString();
        for (const QString& keyword : entry.keywords) {
            EXPECT_EQ(keyword, keyword.toLower());
        }
        // Counts the emoji that end in the variation selector. Losing one while editing the table
        // would change which query finds that emoji, and this total would reveal it.
        withSelector += entry.emoji.endsWith(u'\uFE0F') ? 1 : 0;
    }
    EXPECT_EQ(withSelector, 22);
    EXPECT_EQ(all.front().emoji, u"😀"_s);
    EXPECT_EQ(all.back().keywords, (QStringList{u"trash"_s, u"delete"_s, u"ゴミ箱"_s, u"削除"_s, u"捨てる"_s}));
}
