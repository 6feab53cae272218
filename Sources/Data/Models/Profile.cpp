/*
 * Builds, compares and hashes profiles and converts them to and from JSON. Equality, the hash, the
 * writer and the reader each walk the same eight fields, so a new field has to be added to each of
 * them. Reading ends in the constructor, which stores the values as given, without checking that
 * the default menu is listed.
 */
#include "Data/Models/Profile.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

size_t qHash(RingEntryMode mode, size_t seed) noexcept {
    return hashEnumText(mode, seed);
}

// Initialisers follow the declaration order, in which m_id comes last although it is the first
// parameter.
Profile::Profile(const QUuid& id, QString name, std::optional<QString> appBundleID,
                 std::optional<LurelIcon> icon, std::vector<QUuid> menuIDs,
                 std::optional<QUuid> defaultMenuID, RingEntryMode ringEntry,
                 std::optional<QString> coreLabel)
    : name(std::move(name))
    , appBundleID(std::move(appBundleID))
    , icon(std::move(icon))
    , menuIDs(std::move(menuIDs))
    , defaultMenuID(defaultMenuID)
    , ringEntry(ringEntry)
    , coreLabel(std::move(coreLabel))
    , m_id(id) {}

bool Profile::operator==(const Profile& other) const {
    // The order of menuIDs counts: {A, B} and {B, A} make different profiles.
    return m_id == other.m_id && nfcEquals(name, other.name) && nfcEquals(appBundleID, other.appBundleID) &&
           icon == other.icon && menuIDs == other.menuIDs && defaultMenuID == other.defaultMenuID &&
           ringEntry == other.ringEntry && nfcEquals(coreLabel, other.coreLabel);
}

// Each field's hash seeds the next. Texts go through nfcHash because equality uses nfcEquals, and
// equal profiles must hash alike.
size_t qHash(const Profile& profile, size_t seed) noexcept {
    seed = qHash(profile.id(), seed);
    seed = nfcHash(profile.name, seed);
    seed = nfcHash(profile.appBundleID, seed);
    seed = hashOptional(profile.icon, seed);
    seed = hashList(profile.menuIDs, seed);
    seed = hashOptional(profile.defaultMenuID, seed);
    seed = qHash(profile.ringEntry, seed);
    return nfcHash(profile.coreLabel, seed);
}

JsonValue Profile::toJson() const {
    JsonValue json{{"id", jsonUuid(m_id)}, {"name", jsonString(name)}};
    putOptional(json, "appBundleID", appBundleID);
    putOptional(json, "icon", icon, [](const LurelIcon& i) { return i.toJson(); });
    // The key is written for an empty list too.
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
    const QUuid id = reader.uuid("id");
    QString name = reader.string("name");
    auto appBundleID = reader.optString("appBundleID");
    auto icon = reader.opt("icon", LurelIcon::fromJson);
    // The id and name above are read without a fallback; a missing list becomes empty, and a
    // missing ring entry below becomes globalFirst.
    auto menuIDs =
        reader
            .opt("menuIDs",
                 [](const JsonReader& r) { return r.array([](const JsonReader& e) { return e.uuid(); }); })
            .value_or(std::vector<QUuid>{});
    const auto defaultMenuID = reader.optUuid("defaultMenuID");
    const auto ringEntry = reader.optEnum<RingEntryMode>("ringEntry").value_or(RingEntryMode::globalFirst);
    auto coreLabel = reader.optString("coreLabel");
    return Profile(id, std::move(name), std::move(appBundleID), std::move(icon), std::move(menuIDs),
                   defaultMenuID, ringEntry, std::move(coreLabel));
}

} // namespace tessarune
