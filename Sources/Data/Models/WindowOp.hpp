/*
 * Names the places a window can be sent to and links each to its stored text. The enumeration is
 * the in-memory form, the table is what the generic enum helpers use to go to and from text, and
 * the hash lets the value serve as a key in Qt containers or as part of a larger hash.
 */
#pragma once

#include "Utilities/EnumText.hpp"

#include <QHashFunctions>

namespace tessarune {

// Where the focused window goes: halves, quarters, thirds, the whole screen, centred, or the next display.
// Stored as the case name; enumFromText<WindowOp> matches it exactly.
enum class WindowOp {
    leftHalf,
    rightHalf,
    topHalf,
    bottomHalf,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    leftThird,
    centerThird,
    rightThird,
    maximize,
    center,
    nextDisplay,
};

template <>
struct EnumText<WindowOp> {
    // The array's size is deduced from the pairs listed, so the array itself does not show that a
    // case was left out; add the pair together with the enumerator.
    static constexpr std::array table{
        std::pair{WindowOp::leftHalf, std::string_view("leftHalf")},
        std::pair{WindowOp::rightHalf, std::string_view("rightHalf")},
        std::pair{WindowOp::topHalf, std::string_view("topHalf")},
        std::pair{WindowOp::bottomHalf, std::string_view("bottomHalf")},
        std::pair{WindowOp::topLeft, std::string_view("topLeft")},
        std::pair{WindowOp::topRight, std::string_view("topRight")},
        std::pair{WindowOp::bottomLeft, std::string_view("bottomLeft")},
        std::pair{WindowOp::bottomRight, std::string_view("bottomRight")},
        std::pair{WindowOp::leftThird, std::string_view("leftThird")},
        std::pair{WindowOp::centerThird, std::string_view("centerThird")},
        std::pair{WindowOp::rightThird, std::string_view("rightThird")},
        std::pair{WindowOp::maximize, std::string_view("maximize")},
        std::pair{WindowOp::center, std::string_view("center")},
        std::pair{WindowOp::nextDisplay, std::string_view("nextDisplay")},
    };
};

inline size_t qHash(WindowOp value, size_t seed = 0) noexcept {
    // Hashes the case index, not the stored text as hashEnumText does.
    return ::qHash(caseIndex(value), seed);
}

} // namespace tessarune
