#include "Data/Models/Profile.hpp"

#include "Data/Models/EnumHash.hpp"
#include "Utilities/TextNormalization.hpp"

namespace tessarune {

namespace {

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || nfcEquals(*a, *b));
}

size_t hashText(const std::optional<QString>& text, size_t seed) {
    seed = ::qHash(text.has_value(), seed);
    return text ? nfcHash(*text, seed) : seed;
}

template <class T> size_t hashOptional(const std::optional<T>& value, size_t seed) {
    seed = ::qHash(value.has_value(), seed);
    return value ? qHash(*value, seed) : seed;
}

} // namespace

size_t qHash(RingEntryMode mode, size_t seed) noexcept {
    return hashEnumText(mode, seed);
}

bool Profile::operator==(const Profile& other) const {
    return id == other.id && nfcEquals(name, other.name) && sameText(appBundleID, other.appBundleID) &&
           icon == other.icon && menuIDs == other.menuIDs && defaultMenuID == other.defaultMenuID &&
           ringEntry == other.ringEntry && sameText(coreLabel, other.coreLabel);
}

size_t qHash(const Profile& profile, size_t seed) noexcept {
    seed = qHash(profile.id, seed);
    seed = nfcHash(profile.name, seed);
    seed = hashText(profile.appBundleID, seed);
    seed = hashOptional(profile.icon, seed);
    seed = ::qHash(profile.menuIDs.size(), seed);
    for (const QUuid& menuID : profile.menuIDs) {
        seed = qHash(menuID, seed);
    }
    seed = hashOptional(profile.defaultMenuID, seed);
    seed = qHash(profile.ringEntry, seed);
    return hashText(profile.coreLabel, seed);
}

JsonValue Profile::toJson() const {
    JsonValue json{{"id", jsonUuid(id)}, {"name", jsonString(name)}};
    putOptional(json, "appBundleID", appBundleID);
    putOptional(json, "icon", icon, [](const LurelIcon& i) { return i.toJson(); });
    JsonValue ids = JsonValue::array();
    for (const QUuid& menuID : menuIDs) {
        ids.push_back(jsonUuid(menuID));
    }
    json["menuIDs"] = std::move(ids);
    putOptional(json, "defaultMenuID", defaultMenuID, jsonUuid);
    json["ringEntry"] = jsonEnum(ringEntry);
    putOptional(json, "coreLabel", coreLabel);
    return json;
}

Profile Profile::fromJson(const JsonReader& reader) {
    Profile p;
    p.id = reader.uuid("id");
    p.name = reader.string("name");
    p.appBundleID = reader.optString("appBundleID");
    p.icon = reader.opt("icon", LurelIcon::fromJson);
    p.menuIDs =
        reader
            .opt("menuIDs",
                 [](const JsonReader& r) { return r.array([](const JsonReader& e) { return e.uuid(); }); })
            .value_or(std::vector<QUuid>{});
    p.defaultMenuID = reader.optUuid("defaultMenuID");
    p.ringEntry = reader.optEnum<RingEntryMode>("ringEntry").value_or(RingEntryMode::globalFirst);
    p.coreLabel = reader.optString("coreLabel");
    return p;
}

} // namespace tessarune
