#pragma once

#include "Utilities/EnumText.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace tessarune {

// Stored enumerations hash their raw text, so the hash follows what is stored, not the case order.
template <TextEnum E>
size_t hashEnumText(E value, size_t seed = 0) noexcept {
    const std::string_view text = rawText(value);
    return qHash(QByteArrayView(text.data(), qsizetype(text.size())), seed);
}

// An optional feeds whether it is present, then its value.
template <class T>
size_t hashOptional(const std::optional<T>& value, size_t seed = 0) noexcept {
    seed = ::qHash(value.has_value(), seed);
    return value ? qHash(*value, seed) : seed;
}

// A list feeds its count, then its elements in order.
template <class T>
size_t hashList(const std::vector<T>& list, size_t seed = 0) noexcept {
    seed = ::qHash(list.size(), seed);
    for (const T& element : list) {
        seed = qHash(element, seed);
    }
    return seed;
}

} // namespace tessarune
