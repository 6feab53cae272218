#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstdint>

namespace tessarune::test {

namespace bombs {

inline void appendBigEndian(QByteArray& out, quint32 value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

inline quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

inline void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}

// Deflate bits: fields least significant bit first, Huffman codes most significant bit first.
class BitWriter {
public:
    void bits(quint32 value, int count) {
        for (int i = 0; i < count; ++i) {
            bit((value >> i) & 1);
        }
    }
    void code(quint32 value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bit((value >> i) & 1);
        }
    }
    QByteArray finish() {
        if (m_used > 0) {
            m_out.append(char(m_byte));
        }
        return m_out;
    }

private:
    void bit(quint32 b) {
        m_byte |= quint8(b << m_used);
        if (++m_used == 8) {
            m_out.append(char(m_byte));
            m_byte = 0;
            m_used = 0;
        }
    }
    QByteArray m_out;
    quint8 m_byte = 0;
    int m_used = 0;
};

// A zlib stream of `count` zero bytes: one literal, then copies of 258 bytes from one byte back,
// 13 bits each, in one block of the fixed codes.
inline QByteArray zlibZeros(qint64 count) {
    BitWriter deflate;
    deflate.bits(1, 1); // the last block
    deflate.bits(1, 2); // fixed codes
    qint64 left = count;
    if (left > 0) {
        deflate.code(0x30, 8); // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        deflate.code(0xC5, 8); // length 258 (code 285)
        deflate.code(0, 5);    // distance 1
    }
    for (; left > 0; --left) {
        deflate.code(0x30, 8);
    }
    deflate.code(0, 7); // end of block
    QByteArray stream("\x78\x01", 2);
    stream.append(deflate.finish());
    // Adler-32 of zeros: the sum stays 1, the sum of sums counts the bytes.
    const quint32 b = quint32(count % 65521);
    appendBigEndian(stream, (b << 16) | 1u);
    return stream;
}

// A PNG of `width` x `height` (colour type and bit depth as PNG numbers them) whose image data is
// the zlib stream `zlib`.
inline QByteArray pngAround(quint32 width, quint32 height, quint8 colourType, quint8 bitDepth, const QByteArray& zlib) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(char(bitDepth)).append(char(colourType)).append('\0').append('\0').append('\0');
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace bombs

// A real PNG of `width` x `height` black pixels (colour type and bit depth as PNG numbers them:
// 0 grey, 6 RGBA), compressed as far as deflate goes: a few megabytes state billions of pixels, and a
// decoder that starts works through all of them.
inline QByteArray pngBomb(quint32 width, quint32 height, quint8 colourType = 0, quint8 bitDepth = 8) {
    const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
    const qint64 rowBytes = 1 + (qint64(width) * channels * bitDepth + 7) / 8;
    return bombs::pngAround(width, height, colourType, bitDepth, bombs::zlibZeros(rowBytes * height));
}

// A GIF of a few dozen bytes: one pixel in a logical screen of `width` x `height`, which a decoder
// that cannot decode at a smaller size makes whole.
inline QByteArray gifStating(quint16 width, quint16 height) {
    QByteArray gif("GIF89a");
    gif.append(char(width & 0xFF)).append(char(width >> 8)).append(char(height & 0xFF)).append(char(height >> 8));
    gif.append("\x80\x00\x00", 3);                   // a global table of two colours
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6);       // black, white
    gif.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10); // one pixel at the corner
    gif.append("\x02\x02\x44\x01\x00", 5);           // its LZW data
    gif.append(';');
    return gif;
}

// A sequential JPEG stating `width` x `height`, its `components` components sampled as `sampling`
// says for the first (the others at 1 x 1), whose only scan codes the first component: a decoder
// keeps every component's coefficients whole for scans that never come. Its coded data is
// `codedBytes` zero bytes, each four flat blocks; when they are fewer than the picture needs, a decoder
// fills the rest in, so that a few hundred bytes state millions of pixels.
inline QByteArray jpegScanningOneComponent(quint16 width, quint16 height, int components, qsizetype codedBytes = 400,
                                           quint8 sampling = 0x11) {
    const auto segment = [](QByteArray& jpeg, quint8 marker, const QByteArray& body) {
        jpeg.append(char(0xFF)).append(char(marker));
        jpeg.append(char((body.size() + 2) >> 8)).append(char(body.size() + 2));
        jpeg.append(body);
    };
    QByteArray jpeg("\xFF\xD8", 2);
    segment(jpeg, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\1')); // one table of ones
    QByteArray frame;
    frame.append(char(8)).append(char(height >> 8)).append(char(height)).append(char(width >> 8)).append(char(width));
    frame.append(char(components));
    for (int c = 0; c < components; ++c) {
        frame.append(char(c + 1)).append(char(c == 0 ? sampling : 0x11)).append('\0');
    }
    segment(jpeg, 0xC0, frame);
    // A DC and an AC table of one code each, "0": a difference of nothing, and the end of the block.
    QByteArray tables;
    for (const char kind : {'\x00', '\x10'}) {
        tables.append(kind).append('\1').append(QByteArray(15, '\0')).append('\0');
    }
    segment(jpeg, 0xC4, tables);
    segment(jpeg, 0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    jpeg.append(QByteArray(codedBytes, '\0'));
    jpeg.append("\xFF\xD9", 2);
    return jpeg;
}

} // namespace tessarune::test
