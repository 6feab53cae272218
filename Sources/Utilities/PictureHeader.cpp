#include "Utilities/PictureHeader.hpp"

#include "Utilities/PictureDecodes.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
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

// Whether another scan follows the one whose marker is at `scan` before the picture ends. Coded data
// holds 0xFF only before 0x00 or a restart marker, and the segments between scans are passed by
// their length, so that neither is taken for a marker; what follows the end (a preview or another
// picture, as cameras append) is not the picture's.
bool anotherScan(const QByteArray& data, qsizetype scan) {
    qsizetype at = scan;
    while (at + 4 <= data.size()) {
        at += 2 + bigEndian16(data, at + 2);
        // The next marker, past coded data and stray bytes, as the decoder finds it.
        for (;; ++at) {
            if (at + 1 >= data.size()) {
                return false;
            }
            const quint8 next = quint8(data[at + 1]);
            if (quint8(data[at]) == 0xFF && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) {
                break;
            }
        }
        if (quint8(data[at + 1]) == 0xDA) {
            return true;
        }
        if (quint8(data[at + 1]) == 0xD9) {
            return false;
        }
    }
    return false;
}

// The coefficients a JPEG decoder keeps for a frame of several scans, the frame's header at `frame`:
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

// A JPEG's frame (size and components) and whether it comes in more than one scan.
PictureHeader jpegInside(const QByteArray& data) {
    PictureHeader inside;
    qsizetype at = 2;
    while (at + 4 <= data.size() && quint8(data[at]) == 0xFF) {
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xFF) {
            ++at; // fill
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            break;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 10 <= data.size()) {
            const int components = quint8(data[at + 9]);
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            const qsizetype firstScan = data.indexOf("\xFF\xDA", at);
            const bool scans = progressive || (firstScan >= 0 && anotherScan(data, firstScan));
            if (scans) {
                inside.size = QSize(int(bigEndian16(data, at + 7)), int(bigEndian16(data, at + 5)));
                // A header cut short is counted as every component at full resolution.
                inside.keptBytes = coefficientBytes(data, at).value_or(
                    PictureDecodes::statedBytes(inside.size, 16 * std::max(1, components)));
                inside.whole = true;
            }
            break;
        }
        at += 2 + bigEndian16(data, at + 2);
    }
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

} // namespace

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
    return {};
}

} // namespace tessarune
