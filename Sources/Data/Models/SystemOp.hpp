/*
 * Ties each system action to the text it is stored as, through a table that the generic enum
 * helpers read, and makes the enumeration usable as a Qt hash key.
 */
#pragma once

#include "Utilities/EnumText.hpp"

#include <QHashFunctions>

namespace tessarune {

// A system action an item can perform.
// Stored as the case name; enumFromText<SystemOp> matches it exactly.
enum class SystemOp {
    sleep,
    lockScreen,
    screensaver,
    emptyTrash,
    logout,
    muteToggle,
    darkModeToggle,
    keepAwakeToggle,
};

template <>
struct EnumText<SystemOp> {
    // A new case needs a pair here too. Changing a string makes values stored under the old text
    // stop matching.
    static constexpr std::array table{
        std::pair{SystemOp::sleep, std::string_view("sleep")},
        std::pair{SystemOp::lockScreen, std::string_view("lockScreen")},
        std::pair{SystemOp::screensaver, std::string_view("screensaver")},
        std::pair{SystemOp::emptyTrash, std::string_view("emptyTrash")},
        std::pair{SystemOp::logout, std::string_view("logout")},
        std::pair{SystemOp::muteToggle, std::string_view("muteToggle")},
        std::pair{SystemOp::darkModeToggle, std::string_view("darkModeToggle")},
        std::pair{SystemOp::keepAwakeToggle, std::string_view("keepAwakeToggle")},
    };
};

// The global scope is named because plain qHash would stop at this namespace's overloads.
inline size_t qHash(SystemOp value, size_t seed = 0) noexcept {
    return ::qHash(caseIndex(value), seed);
}

} // namespace tessarune
