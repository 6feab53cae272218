#pragma once

#include "Utilities/EnumText.hpp"

#include <QByteArrayView>
#include <QHash>

namespace tessarune {

// Stored enumerations hash their raw text, so the hash follows what is stored, not the case order.
template <TextEnum E> size_t hashEnumText(E value, size_t seed = 0) noexcept {
    const std::string_view text = rawText(value);
    return qHash(QByteArrayView(text.data(), qsizetype(text.size())), seed);
}

} // namespace tessarune
