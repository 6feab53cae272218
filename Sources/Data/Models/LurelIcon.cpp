/*
 * Compares, hashes, writes and reads an icon as a pair of kind and text, under the keys "type" and
 * "value".
 */
#include "Data/Models/LurelIcon.hpp"

#include "Utilities/TextNormalization.hpp"
#include "Utilities/JsonReader.hpp"

#include <QHash>

namespace tessarune {

bool LurelIcon::operator==(const LurelIcon& other) const {
    return m_kind == other.m_kind && nfcEquals(m_text, other.m_text);
}

size_t qHash(const LurelIcon& icon, size_t seed) noexcept {
    seed = ::qHash(quint8(caseIndex(icon.kind())), seed);
    // Uses the NFC hash because operator== accepts canonically equivalent texts; a hash of the raw
    // characters could differ for two equal icons.
    return nfcHash(icon.text(), seed);
}

JsonValue LurelIcon::toJson() const {
    return JsonValue{{"type", jsonEnum(m_kind)}, {"value", jsonString(m_text)}};
}

LurelIcon LurelIcon::fromJson(const JsonReader& reader) {
    // "type" first, so an object wrong in both reports the type.
    const Kind kind = reader.enumeration<Kind>("type");
    return LurelIcon(kind, reader.string("value"));
}

} // namespace tessarune
