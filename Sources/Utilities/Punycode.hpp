#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tessarune {

// The Unicode form of a punycode label (RFC 3492), given without its "xn--" prefix; absent when it is
// no valid punycode, decodes to a code point that is none, or is longer than `longestPunycodeInput`
// (the work grows with the square of the length, and no host comes near the bound).
std::optional<QString> decodePunycode(QStringView encoded);

inline constexpr qsizetype longestPunycodeInput = 1024;

} // namespace tessarune
