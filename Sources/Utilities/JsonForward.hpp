#pragma once

// The JSON value and reader by name only. Headers that merely declare how a value is written and read
// include this; the JSON library itself is heavy to parse, so only the files that read or write JSON
// include "Utilities/JsonReader.hpp".
#include <nlohmann/json_fwd.hpp>

namespace tessarune {

using JsonValue = nlohmann::json;
class JsonReader;
class DecodeError;

} // namespace tessarune
