/*
 * Covers the five kinds of LurelIcon: their stored form, strict reading, equality and accessors.
 * An icon is a kind plus one text, stored as a "type" and a "value". Most tests build one icon of
 * each kind from the same text, so a difference in the result can come only from the kind. The
 * tables beside those icons are matched to them by index.
 */
#include "Data/Models/LurelIcon.hpp"

#include "Support/DecodeFailures.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Goes through encoded text and back instead of handing the JsonValue straight to the reader, so
// escaping and character encoding are exercised too.
LurelIcon roundTrip(const LurelIcon& icon) {
    const JsonValue stored = parseJson(encodeJson(icon.toJson()));
    return LurelIcon::fromJson(JsonReader(stored));
}

// The order is relied on by position: the type names and the accessor list in the tests below
// follow it. A new kind has to be added at the same index in all three.
std::vector<LurelIcon> everyKind(const QString& text) {
    return {LurelIcon::sfSymbol(text), LurelIcon::svg(text), LurelIcon::appIcon(text), LurelIcon::emoji(text),
            LurelIcon::image(text)};
}

} // namespace

TEST(LurelIcon, EveryKindRoundTripsWithItsStoredTypeName) {
    const std::vector<std::string> names = {"sfSymbol", "svg", "appIcon", "emoji", "image"};
    // The empty text shows that a value may be empty as long as it is present. The emoji lies
    // outside the basic plane, so it takes two UTF-16 units in a QString and four bytes in UTF-8.
    for (const QString& text : {QStringLiteral("circle.grid.cross"), QString(), QStringLiteral("🍣")}) {
        const auto icons = everyKind(text);
        for (size_t i = 0; i < icons.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(roundTrip(icons[i]), icons[i]);
            const JsonValue json = icons[i].toJson();
            // Compares the whole object, so an additional key in the output would fail as well.
            EXPECT_EQ(json, (JsonValue{{"type", names[i]}, {"value", text.toStdString()}}));
        }
    }
}

TEST(LurelIcon, ReadingIsStrictAboutTypeAndValue) {
    // Type names match by exact case, and a null is reported as valueNotFound, apart from a
    // missing key, which is keyNotFound. The type is settled before the value is looked at: the
    // "bogus" row has no value at all, yet its error names the type.
    test::expectDecodeFailures(
        {
            {R"({"type":"SFSymbol","value":"x"})", DecodeError::Kind::dataCorrupted, "type"},
            {R"({"type":"Emoji","value":"x"})", DecodeError::Kind::dataCorrupted, "type"},
            {R"({"type":"","value":"x"})", DecodeError::Kind::dataCorrupted, "type"},
            {R"({"type":null,"value":"x"})", DecodeError::Kind::valueNotFound, "type"},
            {R"({"value":"x"})", DecodeError::Kind::keyNotFound, "type"},
            {R"({"type":3,"value":"x"})", DecodeError::Kind::typeMismatch, "type"},
            {R"({"type":"emoji","value":5})", DecodeError::Kind::typeMismatch, "value"},
            {R"({"type":"emoji","value":null})", DecodeError::Kind::valueNotFound, "value"},
            {R"({"type":"emoji"})", DecodeError::Kind::keyNotFound, "value"},
            // Wrong in both: the type is reported.
            {R"({"type":"bogus"})", DecodeError::Kind::dataCorrupted, "type"},
            {R"(["emoji","x"])", DecodeError::Kind::typeMismatch, ""},
        },
        [](const JsonReader& r) { LurelIcon::fromJson(r); });
}

TEST(LurelIcon, ExtraKeysAreIgnored) {
    const JsonValue doc = parseJson(R"({"type":"appIcon","value":"org.example.app","extra":[1]})");
    EXPECT_EQ(LurelIcon::fromJson(JsonReader(doc)), LurelIcon::appIcon(QStringLiteral("org.example.app")));
}

TEST(LurelIcon, KindsAreNeverEqualAndTextComparesCanonically) {
    const QString text = QStringLiteral("star");
    const auto icons = everyKind(text);
    for (size_t i = 0; i < icons.size(); ++i) {
        for (size_t j = 0; j < icons.size(); ++j) {
            // Runs over all 25 ordered pairs: the five on the diagonal must be equal and the other
            // twenty unequal, in both directions, although the text is the same throughout.
            EXPECT_EQ(icons[i] == icons[j], i == j) << i << " vs " << j;
        }
    }
    // "é" precomposed and decomposed are one emoji text.
    const LurelIcon composed = LurelIcon::emoji(QString::fromUtf8("\u00e9"));
    const LurelIcon decomposed = LurelIcon::emoji(QString::fromUtf8("e\u0301"));
    EXPECT_EQ(composed, decomposed);
    // Equality treats the two spellings as one, so the hash must agree; otherwise a hash container
    // could hold both or miss one on lookup.
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    // Canonical comparison does not fold case.
    EXPECT_NE(LurelIcon::sfSymbol(text), LurelIcon::sfSymbol(QStringLiteral("Star")));
}

TEST(LurelIcon, EachAccessorAnswersOnlyForItsOwnKind) {
    const QString text = QStringLiteral("a.svg");
    using Accessor = std::optional<QString> (LurelIcon::*)() const;
    // Listed in the order of everyKind, so accessor i belongs to icon i and the nested loop below
    // can expect a text exactly where the two indexes meet.
    const std::vector<Accessor> accessors = {&LurelIcon::sfSymbolName, &LurelIcon::svgFileName,
                                             &LurelIcon::appIconBundleID, &LurelIcon::emojiString,
                                             &LurelIcon::imageFileName};
    const auto icons = everyKind(text);
    for (size_t i = 0; i < icons.size(); ++i) {
        for (size_t j = 0; j < accessors.size(); ++j) {
            const auto payload = (icons[i].*accessors[j])();
            if (i == j) {
                EXPECT_EQ(payload, text);
            } else {
                EXPECT_FALSE(payload.has_value()) << "icon " << i << " accessor " << j;
            }
        }
    }
}
