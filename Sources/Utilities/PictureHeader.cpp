#include "Utilities/PictureHeader.hpp"

#include "Utilities/PictureDecodes.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tessarune {

namespace {

quint32 littleEndian(const QByteArray& data, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | quint8(data[at + i]);
    }
    return value;
}

quint32 bigEndian16(const QByteArray& data, qsizetype at) {
    return (quint32(quint8(data[at])) << 8) | quint8(data[at + 1]);
}

qint64 area(const QSize& size) {
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

// Where the next marker at or after `at` starts (its 0xFF), found as the decoder finds it: it passes
// over bytes other than 0xFF (a damaged file's), 0xFF fill bytes and the 0xFF 0x00 of coded data;
// -1 at the end of the data.
qsizetype nextMarker(const QByteArray& data, qsizetype at) {
    for (;;) {
        // Coded data runs for megabytes between markers: looked through as memory, not byte by byte.
        const void* found = at < data.size() ? std::memchr(data.constData() + at, 0xFF, size_t(data.size() - at)) : nullptr;
        at = found ? static_cast<const char*>(found) - data.constData() : data.size();
        qsizetype code = at + 1;
        while (code < data.size() && quint8(data[code]) == 0xFF) {
            ++code;
        }
        if (code >= data.size()) {
            return -1;
        }
        if (quint8(data[code]) != 0x00) {
            return code - 1;
        }
        at = code + 1;
    }
}

// The coefficients a JPEG decoder keeps whole for a frame, the frame's header at `frame`:
// 16 bits each, 64 a block, every component at its own sampling (a photo's colour is usually halved
// both ways) and in whole blocks, rounded up to its sampling factors as the decoder lays them out.
// Nothing when the header is cut short.
std::optional<qint64> coefficientBytes(const QByteArray& data, qsizetype frame) {
    const int components = quint8(data[frame + 9]);
    if (frame + 10 + 3 * qsizetype(components) > data.size()) {
        return std::nullopt;
    }
    const qint64 height = bigEndian16(data, frame + 5);
    const qint64 width = bigEndian16(data, frame + 7);
    // Out of range factors, which the decoder refuses, are counted at their nearest.
    const auto factor = [&](int component, int shift) {
        return std::clamp<qint64>((quint8(data[frame + 11 + 3 * component]) >> shift) & 0x0F, 1, 4);
    };
    qint64 widest = 1;
    qint64 tallest = 1;
    for (int c = 0; c < components; ++c) {
        widest = std::max(widest, factor(c, 4));
        tallest = std::max(tallest, factor(c, 0));
    }
    const auto blocks = [](qint64 samples, qint64 factor, qint64 most) {
        const qint64 across = (samples * factor + most * 8 - 1) / (most * 8);
        return (across + factor - 1) / factor * factor;
    };
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        bytes += blocks(width, factor(c, 4), widest) * blocks(height, factor(c, 0), tallest) * 64 * 2;
    }
    return bytes;
}

// What a JPEG's decoder keeps whole: the coefficients of every component when its frame is progressive
// or its first scan leaves a component out (the decoder then gathers every scan before any row),
// and nothing when its first scan covers every component at once (a second scan then ends the
// decode). A frame whose first scan is not found is counted as one that keeps them.
PictureHeader jpegInside(const QByteArray& data) {
    PictureHeader inside;
    qsizetype frame = -1;
    bool progressive = false;
    bool coveredAtOnce = false;
    PictureHeader::walkJpeg(data, [&](quint8 marker, qsizetype at, qsizetype) {
        if (marker == 0xDA) {
            coveredAtOnce = frame >= 0 && at + 4 < data.size() && quint8(data[at + 4]) >= quint8(data[frame + 9]);
            return false;
        }
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && frame < 0) {
            if (at + 10 > data.size()) {
                return false;
            }
            frame = at;
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        }
        return true;
    });
    if (frame < 0 || (coveredAtOnce && !progressive)) {
        return inside;
    }
    // A header cut short is counted as every component at full resolution.
    const QSize stated(int(bigEndian16(data, frame + 7)), int(bigEndian16(data, frame + 5)));
    inside.keptBytes = coefficientBytes(data, frame)
                           .value_or(PictureDecodes::statedBytes(stated, 16 * std::max(1, int(quint8(data[frame + 9])))));
    return inside;
}

// The first picture of an ICO or CUR file, the one its reader decodes: a PNG is handed over whole,
// the bitmap's own header states its size.
PictureHeader iconInside(const QByteArray& data) {
    PictureHeader inside;
    if (data.size() < 22 || littleEndian(data, 0, 2) != 0 || littleEndian(data, 4, 2) == 0) {
        return inside;
    }
    const qint64 length = littleEndian(data, 14, 4);
    const qint64 offset = littleEndian(data, 18, 4);
    if (offset + 16 > data.size()) {
        return inside;
    }
    if (data.mid(offset, 8) == QByteArrayLiteral("\x89PNG\r\n\x1a\n")) {
        inside.png = data.mid(offset, length);
        return inside;
    }
    const QSize listed(quint8(data[6]) ? quint8(data[6]) : 256, quint8(data[7]) ? quint8(data[7]) : 256);
    const qint64 width = std::abs(qint64(qint32(littleEndian(data, offset + 4, 4))));
    const qint64 height = std::abs(qint64(qint32(littleEndian(data, offset + 8, 4)))) / 2; // colours and mask
    const QSize own(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)));
    inside.size = area(own) > area(listed) ? own : listed;
    return inside;
}

// What an XPM's reader keeps beside the pixels as it decodes: a map of its colours, one node (48 bytes,
// 64 as the allocator hands them out) for each colour its header states, as far as the data holds a
// string for each after the header's (the reader reads each colour's string before any pixel).
PictureHeader xpmInside(const QByteArray& data) {
    PictureHeader inside;
    const qsizetype open = data.indexOf('"');
    const qsizetype close = open < 0 ? -1 : data.indexOf('"', open + 1);
    if (close < 0) {
        return inside;
    }
    const QByteArray values = data.mid(open + 1, close - open - 1);
    int width = 0;
    int height = 0;
    int colours = 0;
    int characters = 0;
    if (std::sscanf(values.constData(), "%d %d %d %d", &width, &height, &colours, &characters) < 4 || colours <= 0) {
        return inside;
    }
    const qint64 strings = data.count('"') / 2 - 1;
    inside.keptBytes = std::clamp<qint64>(strings, 0, colours) * 64;
    return inside;
}

} // namespace

void PictureHeader::walkJpeg(const QByteArray& data,
                             const std::function<bool(quint8 marker, qsizetype at, qsizetype end)>& visit) {
    for (qsizetype at = nextMarker(data, 2); at >= 0 && at + 2 <= data.size();) {
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xD9) {
            return;
        }
        // Markers without a segment: the start, restarts and TEM.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at = nextMarker(data, at + 2);
            continue;
        }
        if (at + 4 > data.size()) {
            return;
        }
        const qsizetype end = at + 2 + bigEndian16(data, at + 2);
        if (!visit(marker, at, end)) {
            return;
        }
        at = nextMarker(data, end);
    }
}

PictureHeader PictureHeader::of(const QByteArray& data, const QByteArray& format) {
    if (format == "gif") {
        PictureHeader inside;
        if (data.size() >= 10 && data.startsWith("GIF")) {
            inside.size = QSize(int(littleEndian(data, 6, 2)), int(littleEndian(data, 8, 2)));
        }
        return inside;
    }
    if (format == "jpeg" || format == "jpg") {
        return jpegInside(data);
    }
    if (format == "ico" || format == "cur") {
        return iconInside(data);
    }
    if (format == "xpm") {
        return xpmInside(data);
    }
    return {};
}

} // namespace tessarune
