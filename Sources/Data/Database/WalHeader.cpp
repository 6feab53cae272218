/*
 * Decides from its first 32 bytes whether a write-ahead log header is intact. The plain field
 * checks come first; then the checksum is recomputed over bytes 0 to 23 and compared with the
 * words stored at 24 and 28. Header fields are read big-endian throughout, and only the checksum's
 * input words change byte order.
 */
#include "Data/Database/WalHeader.hpp"

#include <cstdint>

namespace tessarune {

namespace {

constexpr uint32_t magic = 0x377f0682; // the low bit says the checksums use big-endian words
constexpr uint32_t formatVersion = 3007000;

uint32_t bigEndianWord(const QByteArray& bytes, int offset) {
    // Going through uint8_t keeps a byte of 0x80 or above from being sign-extended where char is
    // signed, which would set the upper bits of the word.
    const auto byte = [&](int i) { return uint32_t(uint8_t(bytes[offset + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

uint32_t littleEndianWord(const QByteArray& bytes, int offset) {
    const auto byte = [&](int i) { return uint32_t(uint8_t(bytes[offset + i])); };
    return byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
}

} // namespace

bool WalHeader::checks(const QByteArray& bytes) {
    if (bytes.size() < size) {
        return false;
    }
    const uint32_t foundMagic = bigEndianWord(bytes, 0);
    const uint32_t pageSize = bigEndianWord(bytes, 8);
    // Clearing the low bit lets both byte-order variants of the magic number through. n & (n - 1)
    // removes the lowest set bit: 4096 leaves 0, 5000 does not.
    if ((foundMagic & ~uint32_t(1)) != magic || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 ||
        bigEndianWord(bytes, 4) != formatVersion) {
        return false;
    }
    // The checksum runs over the first 24 bytes in pairs of words.
    const bool bigEndianChecksum = foundMagic & 1;
    uint32_t s0 = 0;
    uint32_t s1 = 0;
    for (int offset = 0; offset < 24; offset += 8) {
        const uint32_t x0 = bigEndianChecksum ? bigEndianWord(bytes, offset) : littleEndianWord(bytes, offset);
        const uint32_t x1 = bigEndianChecksum ? bigEndianWord(bytes, offset + 4) : littleEndianWord(bytes, offset + 4);
        // Order matters: s1 takes in the s0 just updated. Starting from zero, the words 1 and 2
        // give s0 = 1 and s1 = 3. Overflow wraps modulo 2^32, as the checksum expects.
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
    return s0 == bigEndianWord(bytes, 24) && s1 == bigEndianWord(bytes, 28);
}

} // namespace tessarune
