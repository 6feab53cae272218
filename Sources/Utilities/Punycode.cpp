/*
 * Decodes a punycode label by copying what stands before its last hyphen, then reading the rest as
 * variable-length numbers that each insert one code point. decodePunycode carries n, i and bias
 * from one insertion to the next, with digitOf reading the digits and adapt retuning the bias
 * after each number. Refused input gives no value, never a partial text.
 */
#include "Utilities/Punycode.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessarune {

namespace {

// The bootstring parameters of punycode.
constexpr std::uint32_t base = 36;
constexpr std::uint32_t tMin = 1;
constexpr std::uint32_t tMax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initialBias = 72;
constexpr std::uint32_t initialN = 0x80;
constexpr std::uint32_t maxInt = std::numeric_limits<std::uint32_t>::max();

std::optional<std::uint32_t> digitOf(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return std::uint32_t(c - u'0') + 26;
    }
    if (c >= u'a' && c <= u'z') {
        return std::uint32_t(c - u'a');
    }
    if (c >= u'A' && c <= u'Z') {
        return std::uint32_t(c - u'A');
    }
    return std::nullopt;
}

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((base - tMin) * tMax) / 2) {
        delta /= base - tMin;
        k += base;
    }
    return k + (base - tMin + 1) * delta / (delta + skew);
}

} // namespace

std::optional<QString> decodePunycode(QStringView encoded) {
    if (encoded.size() > longestPunycodeInput) {
        return std::nullopt;
    }
    // The basic code points come first, up to the last delimiter; the deltas follow it.
    const qsizetype delimiter = encoded.lastIndexOf(u'-');
    std::vector<char32_t> output;
    for (qsizetype at = 0; at < std::max<qsizetype>(delimiter, 0); ++at) {
        if (encoded[at].unicode() >= 0x80) {
            return std::nullopt;
        }
        output.push_back(encoded[at].unicode());
    }
    std::uint32_t n = initialN;
    std::uint32_t i = 0;
    std::uint32_t bias = initialBias;
    for (qsizetype in = delimiter > 0 ? delimiter + 1 : 0; in < encoded.size();) {
        const std::uint32_t oldI = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= encoded.size()) {
                return std::nullopt;
            }
            const std::optional<std::uint32_t> digit = digitOf(encoded[in++].unicode());
            // Checked by division, so that neither the product nor the sum below can wrap around
            // 32 bits.
            if (!digit || *digit > (maxInt - i) / w) {
                return std::nullopt;
            }
            i += *digit * w;
            // The threshold is k - bias held within 1 to 26, and a digit below it ends the number.
            // With the initial bias of 72, k = 36 and k = 72 give 1, and k = 108 gives 26.
            const std::uint32_t t = k <= bias ? tMin : k >= bias + tMax ? tMax : k - bias;
            if (*digit < t) {
                break;
            }
            if (w > maxInt / (base - t)) {
                return std::nullopt;
            }
            w *= base - t;
        }
        const auto points = std::uint32_t(output.size() + 1);
        // oldI is 0 only for the first number, since the ++i below leaves i at 1 or more.
        bias = adapt(i - oldI, points, oldI == 0);
        if (i / points > maxInt - n) {
            return std::nullopt;
        }
        // The quotient moves the code point on and the remainder is the place to insert it. For
        // "mnchen-3ya", i is 869 and points is 7: n becomes 128 + 124 = 252 (ü) and i becomes 1,
        // which gives "münchen".
        n += i / points;
        i %= points;
        // A code point that is none: a surrogate, or beyond Unicode.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
            return std::nullopt;
        }
        output.insert(output.begin() + i, char32_t(n));
        ++i;
    }
    return QString::fromUcs4(output.data(), qsizetype(output.size()));
}

} // namespace tessarune
