/*
 * Checks how Profile is read from JSON, written back, compared and hashed. The read helper turns
 * literal text into a profile, and roundTrip sends a profile through encoded text and back, so
 * that the result can be compared with the original. Missing optional members must take their
 * defaults, while a malformed value must fail the read with a given error kind and path.
 */
#include "Data/Models/Profile.hpp"

#include "Support/DecodeFailures.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

const QUuid profileID = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
const QUuid menuA = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
const QUuid menuB = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));

Profile read(const char* json) {
    // The reader works on this document, so it is kept in a named local until the profile has been
    // built.
    const JsonValue doc = parseJson(QByteArray(json));
    return Profile::fromJson(JsonReader(doc));
}

Profile roundTrip(const Profile& p) {
    const JsonValue stored = parseJson(encodeJson(p.toJson()));
    return Profile::fromJson(JsonReader(stored));
}

} // namespace

// Null is treated like a missing member for the bundle id, the menu list and the ring entry. On
// writing, the menu list and the ring entry appear even at their defaults, while unset optional
// members are left out, which leaves four keys.
TEST(Profile, IdAndNameAloneReadAsAGlobalProfileWrittenWithFourKeys) {
    const Profile p = read(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"Global","appBundleID":null,
                              "menuIDs":null,"ringEntry":null,"unknown":1})");
    const Profile expected(profileID, QStringLiteral("Global"));
    EXPECT_EQ(p, expected);
    EXPECT_FALSE(p.appBundleID || p.icon || p.defaultMenuID || p.coreLabel);
    EXPECT_TRUE(p.menuIDs.empty());
    EXPECT_EQ(p.ringEntry, RingEntryMode::globalFirst);

    const JsonValue written = p.toJson();
    EXPECT_EQ(written, parseJson(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Global","menuIDs":[],
                                    "ringEntry":"globalFirst"})"));
    EXPECT_EQ(roundTrip(p), p);
}

TEST(Profile, AFullProfileRoundTripsEvenWithADefaultOutsideItsMenus) {
    // The same menu is listed twice and the default menu is not in the list. Both must survive, so
    // reading may neither remove duplicates nor check the default against the list. The empty core
    // label counts as present and is written too, which brings the object to its full eight keys.
    const Profile p(profileID, QStringLiteral("ブラウザ"), QStringLiteral("org.example.browser"),
                    LurelIcon::appIcon(QStringLiteral("org.example.browser")), {menuA, menuA}, menuB,
                    RingEntryMode::direct, QString());
    EXPECT_EQ(roundTrip(p), p);
    EXPECT_EQ(p.toJson().size(), 8u);
}

// Wrong values are not replaced by defaults. "Direct" fails because of its capital, an empty
// defaultMenuID is a corrupt id and not an absent one, and a single bad entry fails the whole menu
// list, with its zero-based position in the path.
TEST(Profile, OnlyAbsenceIsTolerated) {
    test::expectDecodeFailures(
        {
            {R"({"name":"x"})", DecodeError::Kind::keyNotFound, "id"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})", DecodeError::Kind::keyNotFound, "name"},
            {R"({"id":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}","name":"x"})",
             DecodeError::Kind::dataCorrupted, "id"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","ringEntry":"Direct"})",
             DecodeError::Kind::dataCorrupted, "ringEntry"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x",
             "menuIDs":["11111111-2222-3333-4444-555555555555","nope"]})",
             DecodeError::Kind::dataCorrupted, "menuIDs[1]"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","menuIDs":"11111111-2222-3333-4444-555555555555"})",
             DecodeError::Kind::typeMismatch, "menuIDs"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","icon":{"type":"png","value":"a"}})",
             DecodeError::Kind::dataCorrupted, "icon.type"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","appBundleID":7})",
             DecodeError::Kind::typeMismatch, "appBundleID"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","defaultMenuID":""})",
             DecodeError::Kind::dataCorrupted, "defaultMenuID"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","coreLabel":false})",
             DecodeError::Kind::typeMismatch, "coreLabel"},
        },
        [](const JsonReader& r) { Profile::fromJson(r); });
}

TEST(Profile, EqualityAndHashCoverEveryField) {
    // This name uses the single character U+00E9, and the copy below spells it as e plus U+0301.
    // The two are canonically equivalent, so both equality and hash must treat them as the same
    // name.
    const Profile base(profileID, QStringLiteral("Caf\u00e9"), std::nullopt, std::nullopt, {menuA});
    Profile decomposed = base;
    decomposed.name = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(base, decomposed);
    EXPECT_EQ(qHash(base), qHash(decomposed));

    // There is one variant per field, and the index in the failure message identifies the field.
    // The first is built anew because the id is given to the constructor. The third sets an empty
    // bundle id, which must differ from having none.
    std::vector<Profile> variants(8, base);
    variants[0] = Profile(menuB, base.name, std::nullopt, std::nullopt, {menuA});
    variants[1].name = QStringLiteral("Other");
    variants[2].appBundleID = QString();
    variants[3].icon = LurelIcon::emoji(QStringLiteral("☕"));
    variants[4].menuIDs = {menuA, menuB};
    variants[5].defaultMenuID = menuA;
    variants[6].ringEntry = RingEntryMode::direct;
    variants[7].coreLabel = QStringLiteral("core");
    for (size_t i = 0; i < variants.size(); ++i) {
        EXPECT_NE(variants[i], base) << "field " << i;
        // A hash may legally collide for unequal values; this stronger check shows that each field
        // contributes to it.
        EXPECT_NE(qHash(variants[i]), qHash(base)) << "field " << i;
    }
}
