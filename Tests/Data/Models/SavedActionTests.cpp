/*
 * Pins how a SavedAction is written to JSON, read back and compared. Values are built in code or
 * read from literal JSON, and then checked for their member count, a round trip, or the exact
 * decode error with its key path. Reading is strict about the outer members but lenient about the
 * action inside: an unknown kind turns into a fallback instead of failing the whole object.
 */
#include "Data/Models/SavedAction.hpp"

#include "Utilities/Logging/LogSink.hpp"
#include "Support/DecodeFailures.hpp"
#include "Support/JsonRoundTrip.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Written in upper case here, while one test reads the same id in lower case and expects equality,
// so the case of the letters must not matter on reading.
const QUuid someId = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

} // namespace

TEST(SavedAction, OptionalKeysAreLeftOutAndReadBack) {
    const SavedAction bare(someId, QStringLiteral("保存"), Action::keystroke(KeyCombo::cmdS));
    const JsonValue json = bare.toJson();
    // Only id, name and value are written; an unset optional is left out, not written as null.
    EXPECT_EQ(json.size(), 3u);
    EXPECT_FALSE(json.contains("group"));
    EXPECT_FALSE(json.contains("icon"));
    EXPECT_EQ(test::roundTrip(bare), bare);

    const SavedAction full(someId, QStringLiteral("Docs"),
                           Action::urlOpen(QStringLiteral("https://example.com/a")), QStringLiteral("Web"),
                           LurelIcon::emoji(QStringLiteral("📄")));
    EXPECT_EQ(full.toJson().size(), 5u);
    EXPECT_EQ(test::roundTrip(full), full);

    // Null for an optional key reads the same as a missing one, and the unknown key "extra" is
    // skipped without error.
    const SavedAction read = test::readJson<SavedAction>(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"x","value":{"openRing":null},"group":null,"icon":null,"extra":1})");
    EXPECT_EQ(read, SavedAction(someId, QStringLiteral("x"), Action::openRing()));
}

TEST(SavedAction, FailsOnMissingOrIllTypedKeys) {
    // Each case holds the JSON, the expected error kind and the dotted path of the failing key;
    // the path is empty when the outermost value itself has the wrong type.
    test::expectDecodeFailures(
        {
            {R"({"name":"x","value":{"openRing":null}})", DecodeError::Kind::keyNotFound, "id"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","value":{"openRing":null}})",
             DecodeError::Kind::keyNotFound, "name"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x"})", DecodeError::Kind::keyNotFound,
             "value"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","value":{"openRing":null},"group":3})",
             DecodeError::Kind::typeMismatch, "group"},
            {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","value":{"openRing":null},"icon":{"type":"gif","value":"a"}})",
             DecodeError::Kind::dataCorrupted, "icon.type"},
            // The first failing key in reading order is the one reported.
            {R"({"id":"nope","name":5,"value":{"openRing":null}})", DecodeError::Kind::dataCorrupted, "id"},
            {R"("x")", DecodeError::Kind::typeMismatch, ""},
        },
        [](const JsonReader& r) { SavedAction::fromJson(r); });
}

TEST(SavedAction, UnknownActionKindReadsAsTheFallback) {
    LogCapture log;
    const SavedAction read = test::readJson<SavedAction>(
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"old","value":{"teleport":{"_0":1}}})");
    // One unknown kind must not cost the user the whole entry: the action becomes an empty
    // keystroke, the name survives, and one log entry is left.
    EXPECT_TRUE(read.value().isEmptyKeystroke());
    EXPECT_EQ(read.name(), QStringLiteral("old"));
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST(SavedAction, EveryFieldTakesPartInEquality) {
    const SavedAction base(someId, QStringLiteral("a"), Action::text(QStringLiteral("t")),
                           QStringLiteral("g"), LurelIcon::sfSymbol(QStringLiteral("star")));
    // One copy per field, each then changed in a single field, so a comparison that forgets a
    // field fails for exactly one variant.
    std::vector<SavedAction> variants(5, base);
    variants[0] = SavedAction(QUuid::createUuid(), base.name(), base.value(), base.group(), base.icon());
    variants[1].setName(QStringLiteral("A"));
    variants[2].setValue(Action::text(QStringLiteral("u")));
    variants[3].setGroup(std::nullopt);
    // Keeps the text "star" and changes only the kind of icon, so comparing the text alone would
    // not be enough.
    variants[4].setIcon(LurelIcon::svg(QStringLiteral("star")));
    for (const auto& variant : variants) {
        EXPECT_NE(variant, base);
    }

    // Canonically equivalent texts are equal and hash alike.
    SavedAction composed = base;
    composed.setName(QStringLiteral("caf\u00E9"));
    composed.setGroup(QStringLiteral("caf\u00E9"));
    SavedAction decomposed = base;
    decomposed.setName(QStringLiteral("cafe\u0301"));
    decomposed.setGroup(QStringLiteral("cafe\u0301"));
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
}
