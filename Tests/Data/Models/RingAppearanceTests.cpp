/*
 * Checks the limits, defaults, JSON form and shape presets of RingAppearance. Values are passed to
 * the constructor as a set of named fields, where an omitted one keeps its default, and five of
 * them are clamped both there and when read from JSON. A shape preset replaces three of the
 * fields, and matchingShapePreset goes the other way, finding the preset whose three values are
 * close enough. The last tests cover equality, hashing and the helper functions of the enums.
 */
#include "Data/Models/RingAppearance.hpp"

#include "Support/DecodeFailures.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

using Shape = RingAppearance::ShapePreset;
using Label = RingAppearance::LabelDisplay;

namespace {

RingAppearance read(const char* json) {
    const JsonValue doc = parseJson(QByteArray(json));
    return RingAppearance::fromJson(JsonReader(doc));
}

} // namespace

TEST(RingAppearance, ConstructorClampsOnlyTheFiveRangedFields) {
    // Four values lie above their upper limits and come back as the limit itself, so exact
    // comparison of doubles is sound here. The spacing of 1.18 is within its range and must pass
    // through unchanged.
    const RingAppearance high(
        {.ringScale = 2.0, .hoverLift = 9.0, .lurelSize = 3.0, .lurelSpacing = 1.18, .lurelCorner = 1.5});
    EXPECT_EQ(high.ringScale(), 1.2);
    EXPECT_EQ(high.hoverLift(), 1.12);
    EXPECT_EQ(high.lurelSize(), 1.25);
    EXPECT_EQ(high.lurelSpacing(), 1.18);
    EXPECT_EQ(high.lurelCorner(), 1.0);

    // The five ranged fields now fall below their lower limits. The negative tooltip width and the
    // shadow opacities outside 0 to 1 are kept as given, since those fields are not clamped.
    const RingAppearance low({.ringScale = 0.5,
                              .hoverLift = 0.0,
                              .tooltipMaxWidth = -5,
                              .lurelSize = 0.1,
                              .lurelSpacing = 0.0,
                              .lurelCorner = -0.3,
                              .itemShadowOpacity = 3.0,
                              .hoverShadowOpacity = -1.0,
                              .tooltipShadowOpacity = 7.5});
    EXPECT_EQ(low.ringScale(), 0.85);
    EXPECT_EQ(low.hoverLift(), 1.0);
    EXPECT_EQ(low.lurelSize(), 0.8);
    EXPECT_EQ(low.lurelSpacing(), 0.85);
    EXPECT_EQ(low.lurelCorner(), 0.0);
    EXPECT_EQ(low.tooltipMaxWidth(), -5);
    EXPECT_EQ(low.itemShadowOpacity(), 3.0);
    EXPECT_EQ(low.hoverShadowOpacity(), -1.0);
    EXPECT_EQ(low.tooltipShadowOpacity(), 7.5);
}

// Comparing against a default-constructed value shows that a missing member takes the same default
// as an omitted constructor field. Defaults are written out in full, so the stored form does not
// rely on the reader to supply them.
TEST(RingAppearance, EmptyObjectIsTheDefaultAndTheDefaultWritesAllTwelveKeys) {
    EXPECT_EQ(read("{}"), RingAppearance());
    const JsonValue expected = parseJson(R"({"ringScale":1.0,"hoverLift":1.05,"animationsEnabled":true,
        "tooltipMaxWidth":180,"lurelSize":1.0,"lurelSpacing":1.0,"lurelCorner":0.46,"background":"plate",
        "labelDisplay":"iconOnly","itemShadowOpacity":0.0,"hoverShadowOpacity":0.08,"tooltipShadowOpacity":0.0})");
    EXPECT_EQ(RingAppearance().toJson(), expected);
}

TEST(RingAppearance, EveryFieldRoundTrips) {
    // Each value differs from its default and lies within its limits. A field lost in writing or
    // reading would come back as its default and break the comparison, and clamping cannot alter
    // the values.
    const RingAppearance custom({.ringScale = 0.9,
                                 .hoverLift = 1.1,
                                 .animationsEnabled = false,
                                 .tooltipMaxWidth = -40,
                                 .lurelSize = 1.2,
                                 .lurelSpacing = 0.9,
                                 .lurelCorner = 0.3,
                                 .background = RingAppearance::Background::transparent,
                                 .labelDisplay = Label::textOnly,
                                 .itemShadowOpacity = 0.2,
                                 .hoverShadowOpacity = 0.3,
                                 .tooltipShadowOpacity = 1.5});
    const JsonValue stored = parseJson(encodeJson(custom.toJson()));
    EXPECT_EQ(RingAppearance::fromJson(JsonReader(stored)), custom);
}

TEST(RingAppearance, ReadingClampsAndIsLenientOnlyAboutLabelDisplay) {
    EXPECT_EQ(read(R"({"ringScale":5})").ringScale(), 1.2);
    EXPECT_EQ(read(R"({"lurelCorner":-1})").lurelCorner(), 0.0);
    EXPECT_EQ(read(R"({"tooltipMaxWidth":-7,"hoverShadowOpacity":2})").tooltipMaxWidth(), -7);

    // An unknown text, a wrong type, null and an object all give iconOnly. The ring scale beside
    // it must still be read, so the bad value does not discard the rest of the object.
    for (const char* json :
         {R"({"labelDisplay":"fancy","ringScale":0.9})", R"({"labelDisplay":3,"ringScale":0.9})",
          R"({"labelDisplay":null,"ringScale":0.9})", R"({"labelDisplay":{},"ringScale":0.9})"}) {
        SCOPED_TRACE(json);
        const RingAppearance a = read(json);
        EXPECT_EQ(a.labelDisplay(), Label::iconOnly);
        EXPECT_EQ(a.ringScale(), 0.9);
    }
    EXPECT_EQ(read(R"({"labelDisplay":"iconAndText"})").labelDisplay(), Label::iconAndText);

    // In the background case the label display is bad as well, yet the error must name background,
    // because a bad label display is not an error. 180.5 is a number but not an integer, so it is
    // corrupt data and not a type mismatch, and 1 is not accepted as a boolean.
    test::expectDecodeFailures(
        {
            {R"({"ringScale":"1"})", DecodeError::Kind::typeMismatch, "ringScale"},
            {R"({"tooltipMaxWidth":180.5})", DecodeError::Kind::dataCorrupted, "tooltipMaxWidth"},
            {R"({"background":"Plate","labelDisplay":"bogus"})", DecodeError::Kind::dataCorrupted,
             "background"},
            {R"({"animationsEnabled":1})", DecodeError::Kind::typeMismatch, "animationsEnabled"},
            {R"({"tooltipShadowOpacity":[]})", DecodeError::Kind::typeMismatch, "tooltipShadowOpacity"},
            {R"([])", DecodeError::Kind::typeMismatch, ""},
        },
        [](const JsonReader& r) { RingAppearance::fromJson(r); });
}

TEST(RingAppearance, ShapePresetsTakeTheirValuesFromTheNamedColumns) {
    struct Row {
        Shape preset;
        double size, spacing, corner;
    };
    const std::vector<Row> table = {{Shape::standard, 1.0, 1.0, 0.46},
                                    {Shape::round, 1.0, 1.0, 1.0},
                                    {Shape::square, 1.0, 1.0, 0.12},
                                    {Shape::dense, 0.95, 0.88, 0.46},
                                    {Shape::spacious, 1.1, 1.15, 0.5}};
    // Three fields outside the shape are moved off their defaults, so a preset that reset them
    // would be noticed.
    const RingAppearance base({.hoverLift = 1.1, .labelDisplay = Label::textOnly, .hoverShadowOpacity = 0.5});
    for (const auto& row : table) {
        SCOPED_TRACE(toText(row.preset).toStdString());
        const RingAppearance shaped = base.applyingShape(row.preset);
        EXPECT_EQ(shaped.lurelSize(), row.size);
        EXPECT_EQ(shaped.lurelSpacing(), row.spacing);
        EXPECT_EQ(shaped.lurelCorner(), row.corner);
        // The five rows differ from one another by more than the matching tolerance, so each
        // preset must be recognised as itself.
        EXPECT_EQ(shaped.matchingShapePreset(), row.preset);
        // The other nine fields are untouched.
        RingAppearance::Fields restored = shaped.fields();
        // Once the three shape values are put back, equality with the base covers the other nine
        // fields in one comparison.
        restored.lurelSize = base.lurelSize();
        restored.lurelSpacing = base.lurelSpacing();
        restored.lurelCorner = base.lurelCorner();
        EXPECT_EQ(RingAppearance(restored), base);
    }
    EXPECT_EQ(RingAppearance().matchingShapePreset(), Shape::standard);
}

TEST(RingAppearance, MatchingPresetToleratesLessThanHalfAHundredth) {
    EXPECT_EQ(RingAppearance({.lurelCorner = 0.464}).matchingShapePreset(), Shape::standard);
    EXPECT_EQ(RingAppearance({.lurelSize = 1.006}).matchingShapePreset(), std::nullopt);
    EXPECT_EQ(
        RingAppearance({.lurelSize = 0.95, .lurelSpacing = 0.88, .lurelCorner = 0.457}).matchingShapePreset(),
        Shape::dense);
    EXPECT_EQ(RingAppearance({.lurelCorner = 0.7}).matchingShapePreset(), std::nullopt);
}

TEST(RingAppearance, EqualityAndHashCoverEveryField) {
    const RingAppearance a;
    const RingAppearance b({.hoverShadowOpacity = 0.09});
    EXPECT_NE(a, b);
    // Equality is exact, unlike preset matching: a difference of one ten-millionth already counts.
    EXPECT_NE(a, RingAppearance({.lurelSize = 1.0000001}));
    // Giving a field its default value explicitly is the same as leaving it out.
    EXPECT_EQ(a, RingAppearance({.ringScale = 1.0}));
    EXPECT_EQ(qHash(a), qHash(RingAppearance()));
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(RingAppearance, LabelDisplayMembers) {
    // The order of the cases is part of the expectation, not just which ones there are.
    EXPECT_EQ(allCases<Label>(), (std::vector{Label::iconOnly, Label::iconAndText, Label::textOnly}));
    EXPECT_FALSE(showsLabel(Label::iconOnly));
    EXPECT_TRUE(showsLabel(Label::iconAndText));
    EXPECT_TRUE(showsLabel(Label::textOnly));
    // The room needed does not follow the order of the cases: textOnly needs 1 and iconAndText
    // needs 2, although iconAndText comes first in the list.
    EXPECT_EQ(roomNeeded(Label::iconOnly), 0);
    EXPECT_EQ(roomNeeded(Label::iconAndText), 2);
    EXPECT_EQ(roomNeeded(Label::textOnly), 1);
    EXPECT_EQ(label(Label::iconAndText), QStringLiteral("アイコンとタイトル"));
    EXPECT_EQ(symbol(Label::textOnly), QStringLiteral("textformat"));
    EXPECT_EQ(label(Shape::spacious), QStringLiteral("ゆったり"));
    // Looking up a case by its text is case-sensitive, so "Round" gives no value instead of the
    // round preset.
    EXPECT_EQ(enumFromText<Shape>(QStringLiteral("Round")), std::nullopt);
}
