#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/RingAppearance.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarune {

// The settings that apply to the whole program rather than to a profile or a menu. Nothing here is
// clamped or checked; the appearance clamps its own fields.
struct GlobalSettings {
    // Which of the middle mouse button and the global hotkey act as the global trigger.
    enum class TriggerMode { middleClick, globalHotkey, both };
    using RingAppearance = tessarune::RingAppearance;

    std::vector<QString> excludedBundleIDs; // where triggers are ignored; duplicates and empty texts kept
    bool soundEnabled = true;
    int64_t longPressDurationMS = 200;
    TriggerMode triggerMode = TriggerMode::both;
    std::optional<KeyCombo> globalHotkey;
    bool optionEscape = true;
    RingAppearance ringAppearance;

    // Every key may be missing or null and then takes its default; keys of other records are ignored.
    static GlobalSettings fromJson(const JsonReader& reader);
    // Every key, but "globalHotkey" only when a hotkey is set.
    JsonValue toJson() const;

    bool operator==(const GlobalSettings& other) const;
};

// The Japanese label of a trigger mode.
QString displayName(GlobalSettings::TriggerMode mode);

size_t qHash(GlobalSettings::TriggerMode mode, size_t seed = 0) noexcept;

template <> struct EnumText<GlobalSettings::TriggerMode> {
    static constexpr std::array table{
        std::pair{GlobalSettings::TriggerMode::middleClick, std::string_view("middleClick")},
        std::pair{GlobalSettings::TriggerMode::globalHotkey, std::string_view("globalHotkey")},
        std::pair{GlobalSettings::TriggerMode::both, std::string_view("both")}};
};

} // namespace tessarune
