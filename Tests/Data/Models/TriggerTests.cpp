/*
 * Pins the stored form and the equality of triggers at three levels: the bare TriggerKind, the
 * Trigger that adds an id and an operation mode, and the SavedTrigger that adds a name. JSON
 * literals go through the readers and are compared with values built in code, and written values
 * are read back again. Errors from an inner object carry the outer key in their path. Modifier
 * bits are stored exactly as given, with no normalising.
 */
#include "Data/Models/SavedTrigger.hpp"
#include "Data/Models/Trigger.hpp"

#include "Support/DecodeFailures.hpp"
#include "Support/JsonRoundTrip.hpp"
#include "Utilities/UuidText.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;

namespace {

// The same id that the JSON literals below spell out, so values read from them can be compared
// with values built in code.
const QUuid someId = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

} // namespace

TEST(TriggerKind, ReadsTheStoredForms) {
    struct Case {
        const char* json;
        TriggerKind expected;
    };
    // JSON holds the modifiers in decimal: 1179648 is 0x120000 and 1048576 is 0x100000. The last
    // case needs a full unsigned 64-bit read, since 18446744073709551615 does not fit a signed
    // integer.
    const std::vector<Case> cases = {
        {R"({"type":"hotkey","hotkey":{"keyCode":49,"modifiersRaw":1179648}})",
         TriggerKind::hotkey(KeyCombo(49, 0x120000))},
        {R"({"type":"mouse","button":2,"modifiersRaw":0})", TriggerKind::mouse(2, 0)},
        {R"({"type":"mouse","button":1,"modifiersRaw":1048576})", TriggerKind::mouse(1, 0x100000)},
        // A missing or null modifier set of a mouse trigger is no modifier.
        {R"({"type":"mouse","button":2})", TriggerKind::mouse(2, 0)},
        {R"({"type":"mouse","button":2,"modifiersRaw":null})", TriggerKind::mouse(2, 0)},
        // Keys of the other case are ignored.
        {R"({"type":"hotkey","hotkey":{"keyCode":49,"modifiersRaw":0},"button":3})",
         TriggerKind::hotkey(KeyCombo(49, 0))},
        {R"({"type":"mouse","button":-1,"hotkey":"junk"})", TriggerKind::mouse(-1, 0)},
        {R"({"type":"mouse","button":99,"modifiersRaw":18446744073709551615})",
         TriggerKind::mouse(99, UINT64_MAX)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(test::readJson<TriggerKind>(c.json), c.expected);
    }
}

TEST(TriggerKind, RejectsMalformedForms) {
    // The error kind tells the cause: keyNotFound for an absent key, typeMismatch for the wrong
    // JSON type, dataCorrupted for the right type with an impossible value. So "2" as a button is
    // a mismatch, while 2.5 is a number that is no integer. Key code 65536 is one past the 16-bit
    // range, and "Hotkey" fails because the type is matched by case.
    test::expectDecodeFailures(
        {
            {R"({"type":"keyboard","hotkey":{"keyCode":49,"modifiersRaw":0}})",
             DecodeError::Kind::dataCorrupted, "type"},
            {R"({"type":"Hotkey","hotkey":{"keyCode":49,"modifiersRaw":0}})",
             DecodeError::Kind::dataCorrupted, "type"},
            {R"({"hotkey":{"keyCode":49,"modifiersRaw":0}})", DecodeError::Kind::keyNotFound, "type"},
            {R"({"type":1})", DecodeError::Kind::typeMismatch, "type"},
            {R"({"type":"hotkey"})", DecodeError::Kind::keyNotFound, "hotkey"},
            {R"({"type":"hotkey","hotkey":{"keyCode":65536,"modifiersRaw":0}})",
             DecodeError::Kind::dataCorrupted, "hotkey.keyCode"},
            {R"({"type":"mouse"})", DecodeError::Kind::keyNotFound, "button"},
            {R"({"type":"mouse","button":"2"})", DecodeError::Kind::typeMismatch, "button"},
            {R"({"type":"mouse","button":2.5})", DecodeError::Kind::dataCorrupted, "button"},
            {R"({"type":"mouse","button":2,"modifiersRaw":-1})", DecodeError::Kind::dataCorrupted,
             "modifiersRaw"},
            {R"({"type":"mouse","button":2,"modifiersRaw":"0"})", DecodeError::Kind::typeMismatch,
             "modifiersRaw"},
            {R"([])", DecodeError::Kind::typeMismatch, ""},
        },
        [](const JsonReader& r) { TriggerKind::fromJson(r); });
}

TEST(TriggerKind, WritesOnlyTheKeysOfItsCase) {
    // A zero modifier set is still written, although the reader would accept its absence.
    EXPECT_EQ(TriggerKind::mouse(2, 0).toJson(),
              JsonValue::parse(R"({"type":"mouse","button":2,"modifiersRaw":0})"));
    EXPECT_EQ(TriggerKind::hotkey(KeyCombo(49, 0x120000)).toJson(),
              JsonValue::parse(R"({"type":"hotkey","hotkey":{"keyCode":49,"modifiersRaw":1179648}})"));
    // Bits beyond the four modifiers survive, on both cases.
    for (const auto& kind : {TriggerKind::hotkey(KeyCombo(49, 0x1F0100)), TriggerKind::mouse(3, 0x1F0100),
                             TriggerKind::mouse(INT64_MIN, UINT64_MAX)}) {
        // 0x1F0100 is the four modifiers 0x1E0000 plus the extra bits 0x10000 and 0x100; masking
        // on write or read would lose those two and break the equality.
        EXPECT_EQ(test::roundTrip(kind), kind);
    }
}

TEST(TriggerKind, EqualityAndHashCoverCaseAndPayload) {
    // Both carry the numbers 2 and 0, so only the case can tell them apart, in comparison as well
    // as in the hash.
    const TriggerKind hotkey = TriggerKind::hotkey(KeyCombo(2, 0));
    const TriggerKind mouse = TriggerKind::mouse(2, 0);
    EXPECT_NE(hotkey, mouse);
    EXPECT_NE(qHash(hotkey), qHash(mouse));
    EXPECT_NE(TriggerKind::mouse(2, 0), TriggerKind::mouse(2, 0x20000));
    EXPECT_NE(TriggerKind::mouse(2, 0), TriggerKind::mouse(3, 0));
    // Bit 40 lies above the low 32 bits, so narrowing the modifiers to 32 bits before comparing
    // would make these two equal.
    EXPECT_NE(TriggerKind::hotkey(KeyCombo(2, 0)), TriggerKind::hotkey(KeyCombo(2, 1ULL << 40)));
    // Equal values hashed with the same seed, here 5, must give the same result.
    EXPECT_EQ(qHash(TriggerKind::mouse(7, 0x40000), 5), qHash(TriggerKind::mouse(7, 0x40000), 5));
}

TEST(Trigger, OperationModeDefaultsOnlyWhenAbsent) {
    // A bare member without braces, to be placed inside the object that the helper below builds.
    const char* kind = R"("kind":{"type":"mouse","button":2})";
    // The mode member brings its own leading comma, so an empty string yields valid JSON in which
    // the key is absent.
    const auto read = [&](const QString& modeMember) {
        return test::readJson<Trigger>(QStringLiteral(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f",%1%2})")
                                           .arg(QLatin1String(kind), modeMember)
                                           .toUtf8());
    };
    // Absent and null both give releaseOrClick.
    EXPECT_EQ(read(QString()).operationMode(), OperationMode::releaseOrClick);
    EXPECT_EQ(read(QStringLiteral(R"(,"operationMode":null)")).operationMode(),
              OperationMode::releaseOrClick);
    EXPECT_EQ(read(QStringLiteral(R"(,"operationMode":"toggle")")).operationMode(), OperationMode::toggle);
    EXPECT_EQ(read(QString()).id(), someId);
    // A present but unknown, wrongly cased or non-text mode is an error; falling back to the
    // default here would silently change how the trigger behaves.
    for (const char* bad :
         {R"(,"operationMode":"hold")", R"(,"operationMode":"Toggle")", R"(,"operationMode":1)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(read(QLatin1String(bad)), DecodeError);
    }
}

TEST(Trigger, RequiredKeysAndRoundTrip) {
    // First the id is missing, then the kind.
    EXPECT_THROW(test::readJson<Trigger>(R"({"kind":{"type":"mouse","button":2}})"), DecodeError);
    EXPECT_THROW(test::readJson<Trigger>(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"), DecodeError);
    // QUuid itself parses the form in braces, but the stored form does not allow it, so the reader
    // has to be stricter than QUuid::fromString.
    EXPECT_THROW(test::readJson<Trigger>(
                     R"({"id":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}","kind":{"type":"mouse","button":2}})"),
                 DecodeError);
    // A try block instead of EXPECT_THROW, because the path inside the error is checked: the
    // missing inner key "button" must be reported below "kind".
    try {
        test::readJson<Trigger>(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":{"type":"mouse"}})");
        ADD_FAILURE() << "read succeeded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.pathText(), QStringLiteral("kind.button"));
    }

    // Runs through all modes so that each one's text is written and read back to the same value.
    for (const auto mode : allCases<OperationMode>()) {
        const Trigger trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(1, 0x100000)), mode);
        const JsonValue json = trigger.toJson();
        // The three members are id, kind and operationMode; the mode is written even when it
        // equals the default.
        EXPECT_EQ(json.size(), 3u);
        EXPECT_EQ(json["id"], uuidText(trigger.id()).toStdString());
        EXPECT_EQ(test::roundTrip(trigger), trigger);
    }
}

TEST(Trigger, IdentityAloneDoesNotMakeEqual) {
    const Trigger a(someId, TriggerKind::mouse(2, 0), OperationMode::click);
    Trigger b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.setOperationMode(OperationMode::toggle);
    EXPECT_NE(a, b);
    // Starting again from a copy makes the changed kind the only difference in the next
    // comparison.
    b = a;
    b.setKind(TriggerKind::mouse(2, 0x20000));
    EXPECT_NE(a, b);
}

TEST(SavedTrigger, ReadsWritesAndCompares) {
    // Unlike a Trigger, this type requires a name, and the name is all that this object lacks.
    EXPECT_THROW(test::readJson<SavedTrigger>(
                     R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":{"type":"mouse","button":2}})"),
                 DecodeError);
    // An unknown mode is refused here too and not replaced by the default.
    EXPECT_THROW(
        test::readJson<SavedTrigger>(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","kind":{"type":"mouse","button":2},"operationMode":"hold"})"),
        DecodeError);
    // Leaves out the mode and uses a name outside ASCII, so this covers both the default and the
    // text decoding.
    const auto read = test::readJson<SavedTrigger>(
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"中ボタン","kind":{"type":"mouse","button":2}})");
    EXPECT_EQ(read, SavedTrigger(someId, QStringLiteral("中ボタン"), TriggerKind::mouse(2, 0),
                                 OperationMode::releaseOrClick));

    const SavedTrigger saved(someId, QStringLiteral("Browser"), TriggerKind::hotkey(KeyCombo(49, 0x120000)),
                             OperationMode::toggle);
    // The members are id, name, kind and operationMode.
    EXPECT_EQ(saved.toJson().size(), 4u);
    EXPECT_EQ(test::roundTrip(saved), saved);

    SavedTrigger renamed = saved;
    // Names that differ only in case are different names.
    renamed.setName(QStringLiteral("browser"));
    EXPECT_NE(renamed, saved);

    // Canonically equivalent names (precomposed and decomposed é) are the same name.
    const SavedTrigger composed(someId, QStringLiteral("caf\u00E9"), TriggerKind::mouse(2, 0),
                                OperationMode::click);
    const SavedTrigger decomposed(someId, QStringLiteral("cafe\u0301"), TriggerKind::mouse(2, 0),
                                  OperationMode::click);
    EXPECT_EQ(composed, decomposed);
    // The hash has to treat both spellings alike as well, or equal triggers could be missed in a
    // hash container.
    EXPECT_EQ(qHash(composed), qHash(decomposed));
}
