/*
 * Pins down how GlobalSettings reads from JSON, writes back and compares. Absent or null keys give
 * defaults, while a present key of the wrong form rejects the whole record. The ring appearance is
 * a nested record that reads and writes itself, so some of its bad values are corrected rather
 * than refused. The tests read literal text through one small helper, then compare with settings
 * built field by field.
 */
#include "Data/Models/GlobalSettings.hpp"

#include "Support/DecodeFailures.hpp"
#include "Support/JsonRoundTrip.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tessarune;

using Mode = GlobalSettings::TriggerMode;

namespace {

GlobalSettings read(const char* json) {
    return test::readJson<GlobalSettings>(QByteArray(json));
}

// With key code 49 this is the combination stored as 1179648 in the round-trip test: 0x100000 for
// Command plus 0x20000 for Shift makes 0x120000.
const KeyCombo commandShiftSpace{49, EventFlags::maskCommand | EventFlags::maskShift};

} // namespace

TEST(GlobalSettings, TriggerModesInOrderWithTheirTexts) {
    // The order is part of the check, not just the set of modes: reordering the enumeration's
    // cases fails here.
    EXPECT_EQ(allCases<Mode>(), (std::vector{Mode::middleClick, Mode::globalHotkey, Mode::both}));
    EXPECT_EQ(rawText(Mode::globalHotkey), "globalHotkey");
    EXPECT_EQ(displayName(Mode::middleClick), QStringLiteral("マウス中ボタン"));
    EXPECT_EQ(displayName(Mode::globalHotkey), QStringLiteral("グローバルショートカット"));
    EXPECT_EQ(displayName(Mode::both), QStringLiteral("両方"));
    // Raw texts are matched case-sensitively: "both" is the stored form, so "Both" gives no value
    // here and an error when it is read as a setting.
    EXPECT_FALSE(enumFromText<Mode>(std::string_view("Both")).has_value());
}

TEST(GlobalSettings, EmptyObjectIsTheDefaultWrittenWithSixKeys) {
    const GlobalSettings defaults;
    EXPECT_EQ(read("{}"), defaults);
    EXPECT_EQ(read(R"({"excludedBundleIDs":null,"soundEnabled":null,"longPressDurationMS":null,
                      "triggerMode":null,"globalHotkey":null,"optionEscape":null,"ringAppearance":null,
                      "somethingElse":[1,2]})"),
              defaults);

    // Six keys in total once the appearance is added below. An unset hotkey is left out instead of
    // being written as null, and the reader treats both forms alike.
    JsonValue expected = parseJson(R"({"excludedBundleIDs":[],"soundEnabled":true,"longPressDurationMS":200,
                                       "triggerMode":"both","optionEscape":true})");
    // Taken from the appearance's own writer, so this test does not have to repeat that record's
    // defaults or its layout.
    expected["ringAppearance"] = RingAppearance().toJson();
    EXPECT_EQ(defaults.toJson(), expected);
}

TEST(GlobalSettings, KeepsValuesUncheckedAndLetsTheAppearanceClampItself) {
    const GlobalSettings s = read(R"({"excludedBundleIDs":["org.example.a","","org.example.a"],
        "longPressDurationMS":-1,"ringAppearance":{"ringScale":9,"labelDisplay":"bogus"}})");
    // The list is kept exactly as stored: the empty entry and the repeated one both stay, in their
    // places.
    EXPECT_EQ(s.excludedBundleIDs,
              (std::vector<QString>{QStringLiteral("org.example.a"), QString(), QStringLiteral("org.example.a")}));
    EXPECT_EQ(s.longPressDurationMS, -1);
    // A scale of 9 comes back as 1.2, and the unknown label text falls back to iconOnly without an
    // error. The background is stricter: the failure table below expects "glass" to reject the
    // record.
    EXPECT_EQ(s.ringAppearance, RingAppearance({.ringScale = 1.2}));
    EXPECT_EQ(s.ringAppearance.labelDisplay(), RingAppearance::LabelDisplay::iconOnly);
}

TEST(GlobalSettings, EveryFieldRoundTripsAndTakesPartInEquality) {
    // Each field is set away from its default. A field forgotten by the writer or the reader would
    // come back as its default and break the round trip.
    const GlobalSettings full{
        .excludedBundleIDs = {QStringLiteral("org.example.editor"), QStringLiteral("org.example.term")},
        .soundEnabled = false,
        .longPressDurationMS = 350,
        .triggerMode = Mode::globalHotkey,
        .globalHotkey = commandShiftSpace,
        .optionEscape = false,
        .ringAppearance = RingAppearance({.ringScale = 0.9, .background = RingAppearance::Background::transparent}),
    };
    EXPECT_EQ(test::roundTrip(full), full);
    EXPECT_EQ(full.toJson()["globalHotkey"], parseJson(R"({"keyCode":49,"modifiersRaw":1179648})"));

    // Each entry alters one field of a fresh copy. The hotkey has two entries, one clearing it and
    // one keeping key 49 but dropping Shift, so both its presence and its content must count in
    // equality.
    const std::vector<std::function<void(GlobalSettings&)>> changes = {
        [](GlobalSettings& s) { s.excludedBundleIDs.pop_back(); },
        [](GlobalSettings& s) { s.soundEnabled = true; },
        [](GlobalSettings& s) { s.longPressDurationMS = 351; },
        [](GlobalSettings& s) { s.triggerMode = Mode::both; },
        [](GlobalSettings& s) { s.globalHotkey.reset(); },
        [](GlobalSettings& s) { s.globalHotkey = KeyCombo{49, EventFlags::maskCommand}; },
        [](GlobalSettings& s) { s.optionEscape = true; },
        [](GlobalSettings& s) { s.ringAppearance = RingAppearance(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        GlobalSettings changed = full;
        changes[i](changed);
        EXPECT_NE(changed, full) << "change " << i;
    }

    // Bundle identifiers compare as text, by canonical equivalence.
    GlobalSettings composed;
    // One code point here against two below, "e" followed by a combining accent. A plain code-unit
    // comparison would call them different.
    composed.excludedBundleIDs = {QStringLiteral("caf\u00E9")};
    GlobalSettings decomposed;
    decomposed.excludedBundleIDs = {QStringLiteral("cafe\u0301")};
    EXPECT_EQ(composed, decomposed);
}

TEST(GlobalSettings, APresentKeyOfTheWrongFormFailsTheWholeRecord) {
    using Kind = DecodeError::Kind;
    // The kind separates a wrong JSON type from a value that does not fit: the string "200" is a
    // typeMismatch, but 200.5 is a number with no whole value and so dataCorrupted. Key code 65536
    // is likewise dataCorrupted, being one past the largest 16-bit value. Paths name the nested
    // key or the list index where reading stopped.
    test::expectDecodeFailures(
        {
            {R"([])", Kind::typeMismatch, ""},
            {R"({"triggerMode":"Both"})", Kind::dataCorrupted, "triggerMode"},
            {R"({"triggerMode":1})", Kind::typeMismatch, "triggerMode"},
            {R"({"longPressDurationMS":200.5})", Kind::dataCorrupted, "longPressDurationMS"},
            {R"({"longPressDurationMS":"200"})", Kind::typeMismatch, "longPressDurationMS"},
            {R"({"soundEnabled":1})", Kind::typeMismatch, "soundEnabled"},
            {R"({"optionEscape":"true"})", Kind::typeMismatch, "optionEscape"},
            {R"({"globalHotkey":{"modifiersRaw":0}})", Kind::keyNotFound, "globalHotkey.keyCode"},
            {R"({"globalHotkey":{"keyCode":65536,"modifiersRaw":0}})", Kind::dataCorrupted,
             "globalHotkey.keyCode"},
            {R"({"excludedBundleIDs":["org.example.a",1]})", Kind::typeMismatch, "excludedBundleIDs[1]"},
            {R"({"excludedBundleIDs":"org.example.a"})", Kind::typeMismatch, "excludedBundleIDs"},
            {R"({"ringAppearance":{"background":"glass"}})", Kind::dataCorrupted, "ringAppearance.background"},
            {R"({"ringAppearance":[]})", Kind::typeMismatch, "ringAppearance"},
        },
        [](const JsonReader& r) { GlobalSettings::fromJson(r); });
}
