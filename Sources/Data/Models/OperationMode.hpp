#pragma once

#include "Data/Models/ValueHash.hpp"
#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"

namespace tessarune {

// How pressing, holding and releasing a trigger opens the ring and picks an item; the ring runtime
// gives each mode its behaviour.
enum class OperationMode { releaseOrClick, click, toggle };

template <> struct EnumText<OperationMode> {
    static constexpr std::array table{
        std::pair{OperationMode::releaseOrClick, std::string_view("releaseOrClick")},
        std::pair{OperationMode::click, std::string_view("click")},
        std::pair{OperationMode::toggle, std::string_view("toggle")}};
};

inline size_t qHash(OperationMode mode, size_t seed = 0) noexcept {
    return hashEnumText(mode, seed);
}

// The "operationMode" key of a stored trigger: missing or null means releaseOrClick; any text other
// than a raw value fails the read.
OperationMode readOperationMode(const JsonReader& object);

} // namespace tessarune
