/*
 * Keeps a ring's appearance within its ranges, moves it to and from JSON, and ties it to named
 * shape presets. Both the reader and applyingShape fill a plain Fields and hand it to the
 * constructor, where the clamping happens, so neither has to check ranges itself. A preset is
 * applied by copying its three numbers from values() and recognised by comparing against the same
 * numbers. The free functions further down supply display texts, symbol names and hashes.
 */
#include "Data/Models/RingAppearance.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/JsonReader.hpp"
#include "Utilities/Localization.hpp"

#include <QHash>

#include <cmath>

namespace tessarune {

namespace {

// Works on its own copy, so the caller's fields stay as they were. Only these five have a range;
// tooltipMaxWidth and the three shadow opacities pass through as given.
RingAppearance::Fields clamped(RingAppearance::Fields f) {
    f.ringScale = RingAppearance::ringScaleRange.clamp(f.ringScale);
    f.hoverLift = RingAppearance::hoverLiftRange.clamp(f.hoverLift);
    f.lurelSize = RingAppearance::lurelSizeRange.clamp(f.lurelSize);
    f.lurelSpacing = RingAppearance::lurelSpacingRange.clamp(f.lurelSpacing);
    f.lurelCorner = RingAppearance::lurelCornerRange.clamp(f.lurelCorner);
    return f;
}

} // namespace

RingAppearance::RingAppearance(const Fields& fields)
    : m_fields(clamped(fields)) {}

RingAppearance RingAppearance::applyingShape(ShapePreset preset) const {
    const ShapeValues v = values(preset);
    // Starts from the current fields, so the ones outside the shape carry over. The numbers of
    // each preset lie inside the ranges, so the constructor leaves them alone; a preset outside
    // them would be clamped and could then fail to match itself.
    Fields f = m_fields;
    f.lurelSize = v.lurelSize;
    f.lurelSpacing = v.lurelSpacing;
    f.lurelCorner = v.lurelCorner;
    return RingAppearance(f);
}

std::optional<RingAppearance::ShapePreset> RingAppearance::matchingShapePreset() const {
    // All three values have to lie within 0.005: size 1.0, spacing 1.0 and corner 0.463 give
    // standard, since 0.46 is 0.003 away, while corner 0.47 gives none. The presets lie further
    // apart than twice this, so at most one can match and the order of the loop does not matter.
    constexpr double tolerance = 0.005;
    for (const ShapePreset preset : allCases<ShapePreset>()) {
        const ShapeValues v = values(preset);
        if (std::abs(v.lurelCorner - m_fields.lurelCorner) < tolerance &&
            std::abs(v.lurelSize - m_fields.lurelSize) < tolerance &&
            std::abs(v.lurelSpacing - m_fields.lurelSpacing) < tolerance) {
            return preset;
        }
    }
    return std::nullopt;
}

JsonValue RingAppearance::toJson() const {
    const Fields& f = m_fields;
    return JsonValue{
        {"ringScale", f.ringScale},
        {"hoverLift", f.hoverLift},
        {"animationsEnabled", f.animationsEnabled},
        {"tooltipMaxWidth", f.tooltipMaxWidth},
        {"lurelSize", f.lurelSize},
        {"lurelSpacing", f.lurelSpacing},
        {"lurelCorner", f.lurelCorner},
        {"background", jsonEnum(f.background)},
        {"labelDisplay", jsonEnum(f.labelDisplay)},
        {"itemShadowOpacity", f.itemShadowOpacity},
        {"hoverShadowOpacity", f.hoverShadowOpacity},
        {"tooltipShadowOpacity", f.tooltipShadowOpacity},
    };
}

RingAppearance RingAppearance::fromJson(const JsonReader& reader) {
    reader.requireObject();
    // Supplies the default for each missing key, so an empty object reads as a default appearance.
    const Fields d;
    Fields f;
    f.ringScale = reader.optNumber("ringScale").value_or(d.ringScale);
    f.hoverLift = reader.optNumber("hoverLift").value_or(d.hoverLift);
    f.animationsEnabled = reader.optBool("animationsEnabled").value_or(d.animationsEnabled);
    f.tooltipMaxWidth = reader.optInteger<int64_t>("tooltipMaxWidth").value_or(d.tooltipMaxWidth);
    f.lurelSize = reader.optNumber("lurelSize").value_or(d.lurelSize);
    f.lurelSpacing = reader.optNumber("lurelSpacing").value_or(d.lurelSpacing);
    f.lurelCorner = reader.optNumber("lurelCorner").value_or(d.lurelCorner);
    f.background = reader.optEnum<Background>("background").value_or(d.background);
    // Unlike the background above, an unknown text here gives the default instead of failing the
    // read.
    f.labelDisplay = readLabelDisplayLeniently(reader, "labelDisplay").value_or(d.labelDisplay);
    f.itemShadowOpacity = reader.optNumber("itemShadowOpacity").value_or(d.itemShadowOpacity);
    f.hoverShadowOpacity = reader.optNumber("hoverShadowOpacity").value_or(d.hoverShadowOpacity);
    f.tooltipShadowOpacity = reader.optNumber("tooltipShadowOpacity").value_or(d.tooltipShadowOpacity);
    // The constructor clamps what was stored: a ringScale of 2.0 comes back as 1.2.
    return RingAppearance(f);
}

std::optional<RingAppearance::LabelDisplay>
RingAppearance::readLabelDisplayLeniently(const JsonReader& object, std::string_view key) {
    const auto value = object.optional(key);
    if (!value || !value->isString()) {
        return std::nullopt;
    }
    return enumFromText<LabelDisplay>(value->string());
}

bool showsLabel(RingAppearance::LabelDisplay display) {
    return display != RingAppearance::LabelDisplay::iconOnly;
}

// The numbers rank the displays and do not follow the enum order: text alone gives 1, icon with
// text 2.
int roomNeeded(RingAppearance::LabelDisplay display) {
    switch (display) {
    case RingAppearance::LabelDisplay::iconOnly:
        return 0;
    case RingAppearance::LabelDisplay::iconAndText:
        return 2;
    case RingAppearance::LabelDisplay::textOnly:
        return 1;
    }
    // Reached only by a value outside the enumerators; the switch has no default label, which lets
    // compilers warn about a case left out.
    return 0;
}

QString label(RingAppearance::LabelDisplay display) {
    switch (display) {
    case RingAppearance::LabelDisplay::iconOnly:
        return L("アイコンのみ");
    case RingAppearance::LabelDisplay::iconAndText:
        return L("アイコンとタイトル");
    case RingAppearance::LabelDisplay::textOnly:
        return L("タイトルのみ");
    }
    return {};
}

// These are symbol names, not texts for the user, so unlike label() they do not go through L().
QString symbol(RingAppearance::LabelDisplay display) {
    switch (display) {
    case RingAppearance::LabelDisplay::iconOnly:
        return QStringLiteral("square.grid.2x2");
    case RingAppearance::LabelDisplay::iconAndText:
        return QStringLiteral("textformat.size.smaller");
    case RingAppearance::LabelDisplay::textOnly:
        return QStringLiteral("textformat");
    }
    return {};
}

QString label(RingAppearance::ShapePreset preset) {
    switch (preset) {
    case RingAppearance::ShapePreset::standard:
        return L("標準");
    case RingAppearance::ShapePreset::round:
        return L("丸い");
    case RingAppearance::ShapePreset::square:
        return L("四角い");
    case RingAppearance::ShapePreset::dense:
        return L("密");
    case RingAppearance::ShapePreset::spacious:
        return L("ゆったり");
    }
    return {};
}

RingAppearance::ShapeValues values(RingAppearance::ShapePreset preset) {
    switch (preset) {
    case RingAppearance::ShapePreset::standard:
        return {.lurelSize = 1.0, .lurelSpacing = 1.0, .lurelCorner = 0.46};
    case RingAppearance::ShapePreset::round:
        return {.lurelSize = 1.0, .lurelSpacing = 1.0, .lurelCorner = 1.0};
    case RingAppearance::ShapePreset::square:
        return {.lurelSize = 1.0, .lurelSpacing = 1.0, .lurelCorner = 0.12};
    case RingAppearance::ShapePreset::dense:
        return {.lurelSize = 0.95, .lurelSpacing = 0.88, .lurelCorner = 0.46};
    case RingAppearance::ShapePreset::spacious:
        return {.lurelSize = 1.1, .lurelSpacing = 1.15, .lurelCorner = 0.5};
    }
    // Same numbers as standard, so an enumerator without a case above would take on that shape.
    return {1.0, 1.0, 0.46};
}

size_t qHash(RingAppearance::Background value, size_t seed) noexcept {
    return hashEnumText(value, seed);
}

size_t qHash(RingAppearance::LabelDisplay value, size_t seed) noexcept {
    return hashEnumText(value, seed);
}

size_t qHash(RingAppearance::ShapePreset value, size_t seed) noexcept {
    return hashEnumText(value, seed);
}

// Takes in the same twelve fields the defaulted equality compares, so that equal appearances hash
// alike; a new field belongs here too.
size_t qHash(const RingAppearance& a, size_t seed) noexcept {
    return qHashMulti(seed, a.ringScale(), a.hoverLift(), a.animationsEnabled(), a.tooltipMaxWidth(),
                      a.lurelSize(), a.lurelSpacing(), a.lurelCorner(), a.background(), a.labelDisplay(),
                      a.itemShadowOpacity(), a.hoverShadowOpacity(), a.tooltipShadowOpacity());
}

} // namespace tessarune
