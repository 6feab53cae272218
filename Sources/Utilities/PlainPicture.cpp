#include "Utilities/PlainPicture.hpp"

#include "Utilities/PictureHeader.hpp"

#include <QColorSpace>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessarune::PlainPicture {

namespace {

quint32 bigEndian32(const QByteArray& data, qsizetype at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | quint8(data[at + i]);
    }
    return value;
}

// The ancillary chunks a PNG reader reads at a fixed size and that say something of the pixels.
// Every other one is left out rather than counted: what a compressed one inflates to is known only by
// inflating it, and none of them changes a pixel.
bool keptAncillary(const char* type) {
    for (const char* kept : {"tRNS", "gAMA", "cHRM", "sRGB", "pHYs", "oFFs"}) {
        if (std::memcmp(type, kept, 4) == 0) {
            return true;
        }
    }
    return false;
}

// Each chunk states its length and carries its own CRC: the chunks kept stay valid as they are.
QByteArray plainPng(const QByteArray& data) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray endHeader("\0\0\0\0IEND", 8);
    if (!data.startsWith(signature)) {
        return data;
    }
    QByteArray out;
    out.reserve(data.size());
    out.append(signature);
    qsizetype at = signature.size();
    bool ended = false;
    // Length, type, data and CRC: a chunk is whole when all of it is in the data.
    while (!ended && data.size() - at >= 12) {
        const quint32 length = bigEndian32(data, at);
        if (length > 0x7FFFFFFFu || qint64(length) > data.size() - at - 12) {
            break;
        }
        const char* type = data.constData() + at + 4;
        const qsizetype whole = 12 + qsizetype(length);
        const bool critical = (quint8(type[0]) & 0x20) == 0; // the reader refuses those it does not know
        if (critical || keptAncillary(type)) {
            out.append(data.constData() + at, whole);
        }
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += whole;
    }
    if (!ended && data.mid(at, endHeader.size()) == endHeader) {
        out.append(data.constData() + at, data.size() - at);
    }
    return out.size() == data.size() ? data : out;
}

QByteArray plainJpeg(const QByteArray& data) {
    if (!data.startsWith("\xFF\xD8")) {
        return data;
    }
    QByteArray out;
    qsizetype copied = 0;
    bool firstApp1Seen = false;
    PictureHeader::walkJpeg(data, [&](quint8 marker, qsizetype at, qsizetype end) {
        const bool laterApp1 = marker == 0xE1 && std::exchange(firstApp1Seen, true);
        // A segment shorter than its own length field is left for the decoder to refuse.
        if ((marker == 0xFE || marker == 0xE2 || laterApp1) && end >= at + 4) {
            out.append(data.constData() + copied, at - copied);
            copied = std::min(end, data.size());
        }
        return true;
    });
    if (copied == 0) {
        return data;
    }
    out.append(data.constData() + copied, data.size() - copied);
    return out;
}

} // namespace

QByteArray of(const QByteArray& data, const QByteArray& format) {
    if (format == "png") {
        return plainPng(data);
    }
    if (format == "jpeg" || format == "jpg") {
        return plainJpeg(data);
    }
    return data;
}

QImage withoutText(QImage image) {
    if (image.textKeys().isEmpty()) {
        return image;
    }
    QImage own(image.size(), image.format());
    if (own.isNull()) {
        return {};
    }
    own.setColorTable(image.colorTable());
    own.setColorSpace(image.colorSpace());
    own.setDevicePixelRatio(image.devicePixelRatio());
    own.setDotsPerMeterX(image.dotsPerMeterX());
    own.setDotsPerMeterY(image.dotsPerMeterY());
    own.setOffset(image.offset());
    const qsizetype row = std::min(own.bytesPerLine(), image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(own.scanLine(y), image.constScanLine(y), size_t(row));
    }
    return own;
}

} // namespace tessarune::PlainPicture
