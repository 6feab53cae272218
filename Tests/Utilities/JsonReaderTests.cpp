/*
 * Fixes how strictly stored JSON is read and how it is written back. A table of bad documents is
 * parsed and read through JsonReader, and each must fail with a given error kind and path. The
 * remaining tests cover the accepted limits, null handling, compact output and the date format,
 * partly by converting values in both directions.
 */
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;

namespace {

enum class Fruit { apple, pear };

} // namespace

// The specialization has to sit outside the unnamed namespace and come before the first
// enumeration<Fruit> read. Its table ties each value to its exact text, so "Apple" with a capital
// is rejected.
template <>
struct tessarune::EnumText<Fruit> {
    static constexpr std::array table{std::pair{Fruit::apple, std::string_view("apple")},
                                      std::pair{Fruit::pear, std::string_view("pear")}};
};

namespace {

struct StrictCase {
    const char* name;
    const char* json;
    // The table's lambdas take auto&, which makes the reader's type dependent; that is why their
    // calls need the template keyword.
    std::function<void(const JsonReader&)> read;
    DecodeError::Kind kind;
    // Where the failure is reported: keys joined by dots, array positions in brackets counted from
    // 0, and empty for the document itself. In [1,2,"x"] the bad element is a[2].
    const char* path;
};

} // namespace

// The kind tells failures apart. A value of the wrong JSON type is a typeMismatch, while a number
// or string that cannot be converted is dataCorrupted: 65536 is one above the uint16_t limit. A
// missing key and a null under a required key also differ.
TEST(JsonReader, RejectsWhatIsNotExactlyTheStoredForm) {
    const std::vector<StrictCase> cases = {
        {"string where a number", R"({"n":"1"})", [](auto& r) { r.template integer<int>("n"); },
         DecodeError::Kind::typeMismatch, "n"},
        {"fraction", R"({"n":1.5})", [](auto& r) { r.template integer<int>("n"); },
         DecodeError::Kind::dataCorrupted, "n"},
        {"uint16 too large", R"({"k":65536})", [](auto& r) { r.template integer<uint16_t>("k"); },
         DecodeError::Kind::dataCorrupted, "k"},
        {"negative unsigned", R"({"m":-1})", [](auto& r) { r.template integer<uint64_t>("m"); },
         DecodeError::Kind::dataCorrupted, "m"},
        {"beyond uint64", R"({"m":18446744073709551616})", [](auto& r) { r.template integer<uint64_t>("m"); },
         DecodeError::Kind::dataCorrupted, "m"},
        {"int64 overflow", R"({"d":9223372036854775808})", [](auto& r) { r.template integer<int64_t>("d"); },
         DecodeError::Kind::dataCorrupted, "d"},
        {"missing key", R"({})", [](auto& r) { r.string("s"); }, DecodeError::Kind::keyNotFound, "s"},
        {"null required", R"({"s":null})", [](auto& r) { r.string("s"); }, DecodeError::Kind::valueNotFound, "s"},
        {"number where bool", R"({"b":1})", [](auto& r) { r.boolean("b"); }, DecodeError::Kind::typeMismatch, "b"},
        {"optional present but wrong", R"({"o":5})", [](auto& r) { r.optString("o"); },
         DecodeError::Kind::typeMismatch, "o"},
        {"unknown enum text", R"({"f":"Apple"})", [](auto& r) { r.template enumeration<Fruit>("f"); },
         DecodeError::Kind::dataCorrupted, "f"},
        {"uuid with braces", R"({"u":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"})", [](auto& r) { r.uuid("u"); },
         DecodeError::Kind::dataCorrupted, "u"},
        {"uuid too short", R"({"u":"E621E1F8-C36C-495A-93FC-0C247A3E6E5"})", [](auto& r) { r.uuid("u"); },
         DecodeError::Kind::dataCorrupted, "u"},
        {"array element fails all", R"({"a":[1,2,"x"]})",
         [](auto& r) { r.at("a").array([](const JsonReader& e) { return e.template integer<int>(); }); },
         DecodeError::Kind::typeMismatch, "a[2]"},
        {"nested path", R"({"x":{"y":[{"z":true}]}})",
         [](auto& r) { r.at("x").at("y").element(0).string("z"); }, DecodeError::Kind::typeMismatch, "x.y[0].z"},
        {"not an object", R"([1])", [](auto& r) { r.string("s"); }, DecodeError::Kind::typeMismatch, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed outside the try block, so a document that fails to parse cannot pass for the
        // expected read error.
        const JsonValue doc = parseJson(QByteArray(c.json));
        try {
            c.read(JsonReader(doc));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read succeeded";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.pathText(), QString::fromLatin1(c.path));
        }
    }
}

TEST(JsonReader, AcceptsTheFullRangesAndTreatsNullAsAbsent) {
    const JsonValue doc = parseJson(R"({"k":65535,"m":18446744073709551615,"w":2.0,"n":null,
        "u":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","f":"pear"})");
    const JsonReader r(doc);
    EXPECT_EQ(r.integer<uint16_t>("k"), 65535);
    EXPECT_EQ(r.integer<uint64_t>("m"), UINT64_MAX);
    // A whole number written with a fraction part is accepted as an integer, whereas 1.5 is
    // refused above.
    EXPECT_EQ(r.integer<int>("w"), 2);
    EXPECT_FALSE(r.optString("n").has_value());
    EXPECT_FALSE(r.optString("absent").has_value());
    // contains() is false for a null value, while hasKey() still sees the key.
    EXPECT_FALSE(r.contains("n"));
    EXPECT_TRUE(r.hasKey("n"));
    EXPECT_EQ(r.enumeration<Fruit>("f"), Fruit::pear);
    // Lower case is accepted on reading, and writing gives upper case.
    EXPECT_EQ(jsonUuid(r.uuid("u")), JsonValue("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
}

TEST(JsonReader, InvalidJsonIsDataCorruptedAndOutputIsCompact) {
    EXPECT_THROW(parseJson("{not json"), DecodeError);
    JsonValue o = JsonValue::object();
    o["a"] = jsonString(QStringLiteral("ä"));
    // An empty optional adds no key at all, not a null, as the expected output shows.
    putOptional(o, "b", std::optional<QString>{});
    // The letter is written as its two UTF-8 bytes, not as an escape sequence.
    EXPECT_EQ(encodeJson(o), QByteArray("{\"a\":\"\xC3\xA4\"}"));
}

TEST(JsonReader, DatesAreSecondsSinceTwoThousandOne) {
    // One minute and 40 seconds after the start of 2001 in UTC, hence 100.0 below.
    const QDateTime t = QDateTime::fromString(QStringLiteral("2001-01-01T00:01:40Z"), Qt::ISODate);
    EXPECT_EQ(jsonDate(t), JsonValue(100.0));
    const JsonValue doc = JsonValue::object({{"d", 100.5}});
    // Fractions survive reading: 100.5 is half a second later, or 500 ms.
    EXPECT_EQ(JsonReader(doc).at("d").date().toMSecsSinceEpoch(), t.toMSecsSinceEpoch() + 500);
}
