#pragma once

#include "Support/PictureBombs.hpp"
#include "Utilities/PictureDecodes.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QColor>
#include <QSize>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <malloc.h>

namespace tessarune::test {

// Pictures that state little and cost much: small files whose headers pass every bound, made here
// from their parts.

namespace costly {

// A zlib stream of `count` zero bytes as dense as deflate goes (about a thousand to one): one block
// of its own codes, where a copy of 258 bytes from one byte back takes two bits.
inline QByteArray zlibZeros(qint64 count) {
    bombs::BitWriter deflate;
    deflate.bits(1, 1);  // the last block
    deflate.bits(2, 2);  // codes of its own
    deflate.bits(29, 5); // 286 literal and length codes
    deflate.bits(0, 5);  // one distance code
    deflate.bits(14, 4); // 18 code length code lengths, in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    for (const int length : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) {
        deflate.bits(quint32(length), 3);
    }
    // Code lengths, with the codes 18 = "0", 1 = "10", 2 = "11": literal 0 and the end take two bits,
    // length 258 (code 285) one, distance 1 (code 0) one.
    deflate.code(3, 2);                        // literal 0: 2
    deflate.code(0, 1), deflate.bits(127, 7); // 138 zeros
    deflate.code(0, 1), deflate.bits(106, 7); // 117 zeros
    deflate.code(3, 2);                        // 256 (the end): 2
    deflate.code(0, 1), deflate.bits(17, 7);  // 28 zeros
    deflate.code(2, 2);                        // 285: 1
    deflate.code(2, 2);                        // distance 0: 1
    // Literal 0 is "10", the end "11", length 258 "0", distance 1 "0".
    qint64 left = count;
    if (left > 0) {
        deflate.code(2, 2);
        --left;
    }
    for (; left >= 258; left -= 258) {
        deflate.code(0, 2); // length and distance, each one bit
    }
    for (; left > 0; --left) {
        deflate.code(2, 2);
    }
    deflate.code(3, 2);
    QByteArray stream("\x78\x01", 2);
    stream.append(deflate.finish());
    const quint32 b = quint32(count % 65521); // Adler-32 of zeros
    bombs::appendBigEndian(stream, (b << 16) | 1u);
    return stream;
}

// The bytes this process holds allocated now, as the allocator counts them.
inline qint64 allocatedNow() {
    const struct mallinfo2 now = mallinfo2();
    return qint64(now.uordblks + now.hblkhd);
}

// Picture data that notes, on each read, the most the process has held allocated so far.
class AllocationWatch : public QIODevice {
public:
    // `piece`: the most a read gives (0: as much as asked), for a reader that takes what a read gives.
    AllocationWatch(QByteArray data, qint64 piece)
        : m_data(std::move(data))
        , m_piece(piece) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_data.size(); }
    qint64 most() const { return m_most; }

protected:
    qint64 readData(char* out, qint64 maxSize) override {
        m_most = std::max(m_most, allocatedNow());
        const qint64 count = std::min({maxSize, m_piece > 0 ? m_piece : maxSize, qint64(m_data.size()) - pos()});
        if (count <= 0) {
            return 0;
        }
        std::memcpy(out, m_data.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_piece;
    qint64 m_most = 0;
};

} // namespace costly

// The most this process holds allocated at once while `work` runs, beyond what it held before:
// looked at from another thread all along, and once more as `work` returns, with what it left held
// (what a decode hands on). See allocationsCounted().
inline qint64 peakAllocationWhile(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::atomic<qint64> most{0};
    const qint64 before = costly::allocatedNow();
    std::thread watcher([&] {
        while (!done.load()) {
            most.store(std::max(most.load(), costly::allocatedNow()));
            std::this_thread::yield();
        }
    });
    work();
    const qint64 kept = costly::allocatedNow();
    done.store(true);
    watcher.join();
    return std::max(most.load(), kept) - before;
}

// Whether the allocator counts what it hands out (not under a sanitizer, whose allocator is its own).
inline bool allocationsCounted() {
    const qint64 before = costly::allocatedNow();
    void* probe = std::malloc(8 << 20);
    const bool counted = costly::allocatedNow() - before >= (8 << 20);
    std::free(probe);
    return counted;
}

// The most the toolkit's reader holds allocated at once as it decodes `bytes` of `format` at most
// `largestSide` pixels a side (the size a bounded decode asks for), beyond what was allocated before
// it: what the picture really takes, looked at on each of the reader's reads (see allocationsCounted()).
// -1 when the picture does not decode.
inline qint64 peakAllocation(const QByteArray& bytes, const QByteArray& format, int largestSide) {
    // A JPEG's reader is looked at every 256 bytes, as a bounded decode reads it; the others read
    // what they need at once, a PNG's a piece of its data at a time.
    costly::AllocationWatch watch(bytes, format == "jpeg" ? 256 : 0);
    QImageReader reader(&watch, format);
    reader.setAutoDetectImageFormat(false);
    const qint64 before = costly::allocatedNow();
    const QSize stated = reader.size();
    if (stated.width() > largestSide || stated.height() > largestSide) {
        reader.setScaledSize(stated.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    }
    if (reader.read().isNull()) {
        return -1;
    }
    return watch.most() - before;
}

// The time of this thread that `work` takes, the least of three runs: what a picture costs differs
// from one machine to the next, so a test measures it rather than assume it.
inline std::chrono::nanoseconds threadCost(const std::function<void()>& work) {
    auto least = std::chrono::nanoseconds::max();
    for (int run = 0; run < 3; ++run) {
        const auto started = PictureDecodes::threadTime();
        work();
        least = std::min(least, PictureDecodes::threadTime() - started);
    }
    return least;
}

// A PNG of `width` x `height` (colour type and bit depth as PNG numbers them) whose image data
// inflates to `bytes` zeros: rows that keep going far past the last one when `bytes` is larger.
inline QByteArray pngInflatingTo(quint32 width, quint32 height, qint64 bytes, quint8 colourType = 0, quint8 bitDepth = 8) {
    return bombs::pngAround(width, height, colourType, bitDepth, costly::zlibZeros(bytes));
}

// A honest PNG of `width` x `height` RGBA pixels, all transparent black.
inline QByteArray pngOf(quint32 width, quint32 height) {
    return pngInflatingTo(width, height, (qint64(width) * 4 + 1) * height, 6, 8);
}

// A JPEG of `size` in one colour, as the toolkit writes it (baseline, or progressive: several scans,
// its colour halved both ways); empty when it cannot.
inline QByteArray jpegOf(QSize size, bool progressive = false, QColor colour = QColor(40, 120, 200)) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(picture)) {
        return {};
    }
    return jpeg;
}

// A progressive JPEG whose frame states `stated` and whose last scan comes `repeats` times more: made
// from a small one the toolkit writes, its frame's size raised (the scans then run out of data, and a
// decoder goes through every block of the stated size for each of them).
inline QByteArray progressiveJpegRepeatingItsLastScan(QSize stated, int repeats) {
    QByteArray jpeg = jpegOf({16, 16}, true);
    const qsizetype frame = jpeg.indexOf("\xFF\xC2");
    const qsizetype lastScan = jpeg.lastIndexOf("\xFF\xDA");
    if (frame < 0 || lastScan < 0 || !jpeg.endsWith("\xFF\xD9")) {
        return {};
    }
    jpeg[frame + 5] = char(stated.height() >> 8), jpeg[frame + 6] = char(stated.height());
    jpeg[frame + 7] = char(stated.width() >> 8), jpeg[frame + 8] = char(stated.width());
    const QByteArray scan = jpeg.mid(lastScan, jpeg.size() - 2 - lastScan);
    jpeg.chop(2);
    jpeg.append(scan.repeated(repeats));
    jpeg.append("\xFF\xD9");
    return jpeg;
}

// The same, stating `stated` and repeating its last scan as often as it takes to cost about `wanted`
// to decode whole on the machine at hand (measured here, with a probe of a hundred repeats).
inline QByteArray progressiveJpegCosting(QSize stated, std::chrono::nanoseconds wanted) {
    constexpr int probed = 100;
    const QByteArray probe = progressiveJpegRepeatingItsLastScan(stated, probed);
    const auto cost = threadCost([&] { QImage::fromData(probe); });
    const double repeats = probed * std::chrono::duration<double>(wanted) / std::chrono::duration<double>(cost);
    return progressiveJpegRepeatingItsLastScan(stated, std::max(1, int(repeats)));
}

// The zlib stream of `bytes`, as a PNG's compressed chunks hold it.
inline QByteArray deflated(const QByteArray& bytes) {
    return qCompress(bytes, 9).mid(4); // past the length qCompress puts first
}

// A PNG chunk of `type` holding `data`, as it stands in a file: length, type, data and CRC.
inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    bombs::appendChunk(chunk, type, data);
    return chunk;
}

// A text chunk of `type`: "tEXt" holds `text` as it is, "zTXt" and "iTXt" compressed.
inline QByteArray pngTextChunk(const char* type, const QByteArray& text) {
    QByteArray data("Comment");
    data.append('\0');
    if (std::strcmp(type, "tEXt") == 0) {
        data.append(text);
    } else if (std::strcmp(type, "zTXt") == 0) {
        data.append('\0').append(deflated(text));
    } else {
        // Compressed, by deflate, with neither a language nor a translated keyword.
        data.append("\x01\x00\x00\x00", 4).append(deflated(text));
    }
    return pngChunk(type, data);
}

// An iCCP chunk whose colour profile inflates to `bytes`: a header a PNG reader takes for an RGB
// display's, no tags, then zeros.
inline QByteArray pngProfileChunk(quint32 bytes) {
    QByteArray profile(int(bytes), '\0');
    const auto put = [&](int at, const char* four) { std::memcpy(profile.data() + at, four, 4); };
    const auto putNumber = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) {
            profile[at + i] = char(value >> (24 - 8 * i));
        }
    };
    putNumber(0, bytes);
    putNumber(8, 0x02100000); // version 2.1
    put(12, "mntr");
    put(16, "RGB ");
    put(20, "XYZ ");
    put(36, "acsp");
    putNumber(68, 0xF6D6); // the D50 illuminant
    putNumber(72, 0x10000);
    putNumber(76, 0xD32D);
    QByteArray data("display");
    data.append('\0').append('\0').append(deflated(profile));
    return pngChunk("iCCP", data);
}

// `png` with `chunks` put just before its first IDAT (`beforePixels`) or just before its IEND.
inline QByteArray pngCarrying(const QByteArray& png, const QByteArray& chunks, bool beforePixels = true) {
    const QByteArray type = beforePixels ? "IDAT" : "IEND";
    for (qsizetype at = 8; at + 8 <= png.size();) {
        if (png.mid(at + 4, 4) == type) {
            return png.left(at) + chunks + png.mid(at);
        }
        const quint32 length = (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
                               (quint32(quint8(png[at + 2])) << 8) | quint8(png[at + 3]);
        at += 12 + qsizetype(length);
    }
    return {};
}

// A PNG of `size` in one colour, as the toolkit writes it.
inline QByteArray pngIn(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    return png;
}

// A 16 x 16 PNG in `colour` carrying, before its pixels, `count` compressed text chunks of `type`
// ("zTXt" or "iTXt") that each inflate to 7,900,000 bytes (just within its reader's line for one
// chunk) from about 7.7 kB: about 62 kB for eight chunks, 234 kB for thirty.
inline QByteArray pngWithInflatingTexts(const char* type, int count, QColor colour = QColor(40, 120, 200)) {
    static const QByteArray text(7'900'000, 'a');
    return pngCarrying(pngIn({16, 16}, colour), pngTextChunk(type, text).repeated(count));
}

// An XPM of 16 x 16 stating `colours` colours, each a string of its own, its pixels all the first.
inline QByteArray xpmWithColours(int colours) {
    static const QByteArray alphabet = [] {
        QByteArray letters;
        for (char c = '#'; c <= '~'; ++c) {
            letters.append(c == '\\' ? '!' : c);
        }
        return letters;
    }();
    const auto key = [](int i) {
        QByteArray three;
        for (int digit = 0; digit < 3; ++digit, i /= int(alphabet.size())) {
            three.append(alphabet[i % alphabet.size()]);
        }
        return three;
    };
    QByteArray xpm = "/* XPM */\nstatic char *picture[] = {\n\"16 16 " + QByteArray::number(colours) + " 3\",\n";
    for (int i = 0; i < colours; ++i) {
        xpm += '"' + key(i) + " c #" + QByteArray::number(i & 0xFFFFFF, 16).rightJustified(6, '0') + "\",\n";
    }
    for (int row = 0; row < 16; ++row) {
        xpm += '"' + key(0).repeated(16) + "\",\n";
    }
    return xpm + "};\n";
}

// An ICO of one entry, listed as 256 x 256, that holds `picture` (a PNG, or a bitmap's header and
// pixels).
inline QByteArray icoHolding(const QByteArray& picture) {
    QByteArray ico("\x00\x00\x01\x00\x01\x00", 6);
    ico.append("\x00\x00\x00\x00\x01\x00\x20\x00", 8); // 256 x 256, one plane, 32 bits
    const auto little = [&](quint32 value) {
        for (int i = 0; i < 4; ++i) {
            ico.append(char(value >> (8 * i)));
        }
    };
    little(quint32(picture.size()));
    little(22); // where the picture starts
    ico.append(picture);
    return ico;
}

} // namespace tessarune::test
