/*
 * Holds a ring's appearance as a value without setters for single fields: to change one, copy
 * fields(), edit the copy and construct a new object, which clamps the five ranged fields again. A
 * shape preset exists here only as three numbers, which applyingShape writes and
 * matchingShapePreset works back from. The EnumText tables at the end give the enums their stored
 * texts, while the free functions give the display texts and hashes.
 */
#pragma once

#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessarune {

// The ring's look as the user sets it on the appearance pane. Five fields are kept inside fixed
// ranges, by the constructor and by the JSON reader alike.
class RingAppearance {
public:
    struct Range {
        double low;
        double high;
        // Both ends are included: in ringScaleRange 1.5 becomes 1.2, 0.5 becomes 0.85, and 1.2
        // stays.
        double clamp(double value) const { return std::min(std::max(value, low), high); }
    };
    // When narrowing a range, keep the numbers in values() inside it, or applying a preset would
    // give a different shape from the one it names.
    static constexpr Range ringScaleRange{0.85, 1.2};
    static constexpr Range hoverLiftRange{1.0, 1.12};
    static constexpr Range lurelSizeRange{0.8, 1.25};
    static constexpr Range lurelSpacingRange{0.85, 1.18};
    static constexpr Range lurelCornerRange{0.0, 1.0};

    enum class Background { plate, transparent };
    enum class LabelDisplay { iconOnly, iconAndText, textOnly };
    // Never stored: an appearance's preset is worked out from its three shape values.
    enum class ShapePreset { standard, round, square, dense, spacious };

    // The part of Fields that a preset decides. Equality here is exact; matchingShapePreset
    // compares with a tolerance instead.
    struct ShapeValues {
        double lurelSize;
        double lurelSpacing;
        double lurelCorner;
        bool operator==(const ShapeValues&) const = default;
    };

    // Every field with its default; designated initialisers pick the ones to change.
    struct Fields {
        // The JSON reader uses these values for missing keys, so changing one also changes how
        // stored records without that key read.
        double ringScale = 1.0;
        double hoverLift = 1.05;
        bool animationsEnabled = true;
        // Has no range, and neither do the three opacities below: what is given is kept.
        int64_t tooltipMaxWidth = 180;
        double lurelSize = 1.0;
        double lurelSpacing = 1.0;
        double lurelCorner = 0.46;
        Background background = Background::plate;
        LabelDisplay labelDisplay = LabelDisplay::iconOnly;
        double itemShadowOpacity = 0.0;
        double hoverShadowOpacity = 0.08;
        double tooltipShadowOpacity = 0.0;
        bool operator==(const Fields&) const = default;
    };

    // Skips the clamping, so the default of each ranged field has to lie inside its range already.
    RingAppearance() = default;
    explicit RingAppearance(const Fields& fields);

    const Fields& fields() const { return m_fields; }
    double ringScale() const { return m_fields.ringScale; }
    double hoverLift() const { return m_fields.hoverLift; }
    bool animationsEnabled() const { return m_fields.animationsEnabled; }
    int64_t tooltipMaxWidth() const { return m_fields.tooltipMaxWidth; }
    double lurelSize() const { return m_fields.lurelSize; }
    double lurelSpacing() const { return m_fields.lurelSpacing; }
    double lurelCorner() const { return m_fields.lurelCorner; }
    Background background() const { return m_fields.background; }
    LabelDisplay labelDisplay() const { return m_fields.labelDisplay; }
    double itemShadowOpacity() const { return m_fields.itemShadowOpacity; }
    double hoverShadowOpacity() const { return m_fields.hoverShadowOpacity; }
    double tooltipShadowOpacity() const { return m_fields.tooltipShadowOpacity; }

    RingAppearance applyingShape(ShapePreset preset) const;
    // Absent for a custom shape.
    std::optional<ShapePreset> matchingShapePreset() const;

    // Floating-point fields compare exactly.
    bool operator==(const RingAppearance&) const = default;

    JsonValue toJson() const;
    static RingAppearance fromJson(const JsonReader& reader);

    // The label display under `key`, or absent when it is missing, null, of another type or no known
    // text: this key never fails the record that holds it.
    static std::optional<LabelDisplay> readLabelDisplayLeniently(const JsonReader& object,
                                                                 std::string_view key);

private:
    // The five ranged fields are inside their ranges once construction ends, and the accessors
    // give no way to write to a single field afterwards.
    Fields m_fields;
};

bool showsLabel(RingAppearance::LabelDisplay display);
int roomNeeded(RingAppearance::LabelDisplay display);
QString label(RingAppearance::LabelDisplay display);
QString symbol(RingAppearance::LabelDisplay display);
QString label(RingAppearance::ShapePreset preset);
RingAppearance::ShapeValues values(RingAppearance::ShapePreset preset);

// Declared in the enums' own namespace so that QHash and qHashMulti find these by
// argument-dependent lookup.
size_t qHash(RingAppearance::Background value, size_t seed = 0) noexcept;
size_t qHash(RingAppearance::LabelDisplay value, size_t seed = 0) noexcept;
size_t qHash(RingAppearance::ShapePreset value, size_t seed = 0) noexcept;
size_t qHash(const RingAppearance& appearance, size_t seed = 0) noexcept;

// The tables stand outside the class because a specialisation cannot be declared inside an
// unrelated class, and after it because the nested enums can only be named once the class is
// defined. These texts are what toJson writes, so a changed one no longer matches records saved
// before.
template <> struct EnumText<RingAppearance::Background> {
    static constexpr std::array table{
        std::pair{RingAppearance::Background::plate, std::string_view("plate")},
        std::pair{RingAppearance::Background::transparent, std::string_view("transparent")}};
};

// A text changed here would make stored records fall back to iconOnly without an error, since the
// key is read leniently.
template <> struct EnumText<RingAppearance::LabelDisplay> {
    static constexpr std::array table{
        std::pair{RingAppearance::LabelDisplay::iconOnly, std::string_view("iconOnly")},
        std::pair{RingAppearance::LabelDisplay::iconAndText, std::string_view("iconAndText")},
        std::pair{RingAppearance::LabelDisplay::textOnly, std::string_view("textOnly")}};
};

// None of these texts is written by toJson; RingAppearance.cpp uses the type with allCases and
// hashEnumText.
template <> struct EnumText<RingAppearance::ShapePreset> {
    static constexpr std::array table{
        std::pair{RingAppearance::ShapePreset::standard, std::string_view("standard")},
        std::pair{RingAppearance::ShapePreset::round, std::string_view("round")},
        std::pair{RingAppearance::ShapePreset::square, std::string_view("square")},
        std::pair{RingAppearance::ShapePreset::dense, std::string_view("dense")},
        std::pair{RingAppearance::ShapePreset::spacious, std::string_view("spacious")}};
};

} // namespace tessarune
