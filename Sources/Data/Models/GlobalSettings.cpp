/*
 * Labels, compares, writes and reads the program-wide settings. fromJson starts from a
 * default-constructed record and takes each stored value over it, so partly filled settings still
 * load, and toJson writes the names that fromJson looks up. A key added to one has to be added to
 * the other and to the comparison, or it is lost on saving or a change to it goes unnoticed.
 */
#include "Data/Models/GlobalSettings.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"
#include "Utilities/JsonReader.hpp"

#include <algorithm>

namespace tessarune {

QString displayName(GlobalSettings::TriggerMode mode) {
    switch (mode) {
    case GlobalSettings::TriggerMode::middleClick:
        return L("マウス中ボタン");
    case GlobalSettings::TriggerMode::globalHotkey:
        return L("グローバルショートカット");
    case GlobalSettings::TriggerMode::both:
        return L("両方");
    }
    // Reached only by a value outside the enumeration. With no default case above, a compiler can
    // warn when a mode is added without a label.
    return {};
}

size_t qHash(GlobalSettings::TriggerMode mode, size_t seed) noexcept {
    return hashEnumText(mode, seed);
}

bool GlobalSettings::operator==(const GlobalSettings& other) const {
    // Order and length count here: the same two applications listed the other way round make the
    // settings unequal.
    return std::ranges::equal(excludedBundleIDs, other.excludedBundleIDs,
                              [](const QString& a, const QString& b) { return nfcEquals(a, b); }) &&
           soundEnabled == other.soundEnabled && longPressDurationMS == other.longPressDurationMS &&
           triggerMode == other.triggerMode && globalHotkey == other.globalHotkey &&
           optionEscape == other.optionEscape && ringAppearance == other.ringAppearance;
}

JsonValue GlobalSettings::toJson() const {
    JsonValue excluded = JsonValue::array();
    for (const QString& bundleID : excludedBundleIDs) {
        excluded.push_back(jsonString(bundleID));
    }
    JsonValue json{
        {"excludedBundleIDs", std::move(excluded)},
        {"soundEnabled", soundEnabled},
        {"longPressDurationMS", longPressDurationMS},
        {"triggerMode", jsonEnum(triggerMode)},
        {"optionEscape", optionEscape},
        {"ringAppearance", ringAppearance.toJson()},
    };
    // Added after the object is built, because the braced list above has no way to leave a key
    // out.
    putOptional(json, "globalHotkey", globalHotkey, [](const KeyCombo& combo) { return combo.toJson(); });
    return json;
}

GlobalSettings GlobalSettings::fromJson(const JsonReader& reader) {
    reader.requireObject();
    // The member initialisers are the source of these fallbacks, so a default is changed in the
    // struct alone: without "longPressDurationMS" the result is 200.
    const GlobalSettings defaults;
    GlobalSettings settings;
    settings.excludedBundleIDs =
        reader
            .opt("excludedBundleIDs",
                 [](const JsonReader& r) { return r.array([](const JsonReader& e) { return e.string(); }); })
            .value_or(std::vector<QString>{});
    settings.soundEnabled = reader.optBool("soundEnabled").value_or(defaults.soundEnabled);
    settings.longPressDurationMS =
        reader.optInteger<int64_t>("longPressDurationMS").value_or(defaults.longPressDurationMS);
    settings.triggerMode = reader.optEnum<TriggerMode>("triggerMode").value_or(defaults.triggerMode);
    // Kept as an optional with no fallback, so a hotkey that toJson left out reads back as none.
    settings.globalHotkey = reader.opt("globalHotkey", KeyCombo::fromJson);
    settings.optionEscape = reader.optBool("optionEscape").value_or(defaults.optionEscape);
    settings.ringAppearance =
        reader.opt("ringAppearance", RingAppearance::fromJson).value_or(defaults.ringAppearance);
    return settings;
}

} // namespace tessarune
