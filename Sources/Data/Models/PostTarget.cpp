/*
 * Turns a post target into a JSON object whose one key names the case, reads it back, and hashes
 * it.
 */
#include "Data/Models/PostTarget.hpp"
#include "Utilities/JsonReader.hpp"

#include <QHashFunctions>

namespace tessarune {

std::optional<QString> PostTarget::bundleID() const {
    if (const auto* target = std::get_if<BundleID>(&m_payload)) {
        return target->bundleID;
    }
    return std::nullopt;
}

JsonValue PostTarget::toJson() const {
    if (const auto* target = std::get_if<BundleID>(&m_payload)) {
        // The identifier sits one level down, as in {"bundleID": {"_0": "com.example.app"}}.
        return JsonValue{{"bundleID", JsonValue{{"_0", jsonString(target->bundleID)}}}};
    }
    return JsonValue{{"frontmost", JsonValue::object()}};
}

PostTarget PostTarget::fromJson(const JsonReader& reader) {
    reader.requireObject();
    const bool hasFrontmost = reader.hasKey("frontmost");
    const bool hasBundleID = reader.hasKey("bundleID");
    // Equal flags mean both keys or neither, and both fail; other keys in the object are not
    // looked at.
    if (hasFrontmost == hasBundleID) {
        throw DecodeError(DecodeError::Kind::typeMismatch, reader.path(),
                          QStringLiteral("Invalid number of keys found, expected one."));
    }
    if (hasFrontmost) {
        // The payload is empty; it only has to be an object.
        reader.at("frontmost").requireObject();
        return frontmost();
    }
    const JsonReader payload = reader.at("bundleID");
    payload.requireObject();
    return bundleID(payload.string("_0"));
}

size_t qHash(const PostTarget& target, size_t seed) noexcept {
    // The case index goes into the seed because frontmost and an empty identifier share the same
    // text and would otherwise hash alike.
    return nfcHash(target.bundleID().value_or(QString()), ::qHash(target.payload().index(), seed));
}

} // namespace tessarune
