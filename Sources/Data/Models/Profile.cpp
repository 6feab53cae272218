#include "Data/Models/Profile.hpp"

#include "Data/Models/ValueHash.hpp"

namespace tessarune {

size_t qHash(RingEntryMode mode, size_t seed) noexcept {
    return hashEnumText(mode, seed);
}

bool Profile::operator==(const Profile& other) const {
    return id == other.id && nfcEquals(name, other.name) && nfcEquals(appBundleID, other.appBundleID) &&
           icon == other.icon && menuIDs == other.menuIDs && defaultMenuID == other.defaultMenuID &&
           ringEntry == other.ringEntry && nfcEquals(coreLabel, other.coreLabel);
}

size_t qHash(const Profile& profile, size_t seed) noexcept {
    seed = qHash(profile.id, seed);
    seed = nfcHash(profile.name, seed);
    seed = nfcHash(profile.appBundleID, seed);
    seed = hashOptional(profile.icon, seed);
    seed = ::qHash(profile.menuIDs.size(), seed);
    for (const QUuid& menuID : profile.menuIDs) {
        seed = qHash(menuID, seed);
    }
    seed = hashOptional(profile.defaultMenuID, seed);
    seed = qHash(profile.ringEntry, seed);
    return nfcHash(profile.coreLabel, seed);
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
