#pragma once

#include <QByteArray>

namespace tessarune {

// The 32-byte header of an SQLite write-ahead log. SQLite drops a log whose header does not check
// without an error, and every commit in it with the log.
class WalHeader {
public:
    WalHeader() = delete;

    static constexpr int size = 32;

    // True when the bytes begin with a header SQLite accepts: the magic number, a page size that is a
    // power of two from 512 to 65536, the format version and the header's own checksum.
    static bool checks(const QByteArray& bytes);
};

} // namespace tessarune
