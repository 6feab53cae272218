#pragma once

#include "Utilities/JsonReader.hpp"

#include <QByteArray>

namespace tessarune::test {

// Reads a stored value of type T from JSON text.
template <class T> T readJson(const QByteArray& text) {
    const JsonValue doc = parseJson(text);
    return T::fromJson(JsonReader(doc));
}

// Writes the value as stored bytes and reads it back.
template <class T> T roundTrip(const T& value) {
    return readJson<T>(encodeJson(value.toJson()));
}

} // namespace tessarune::test
