#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Support/CostlyPictures.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/BoundedDecode.hpp"
#include "Utilities/PictureHeader.hpp"
#include "Utilities/PlainPicture.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace tessarune;

namespace {

// What a road a picture takes hands on: a picture, or a document whose renderer keeps the picture it
// holds inline (its bytes as the document holds them).
struct HandedOn {
    QImage image;
    std::shared_ptr<QSvgRenderer> renderer;
    QByteArray inlinePicture;
};

// An SVG document of 16 x 16 drawing `picture`, held inline.
QByteArray svgDrawing(const QByteArray& picture) {
    return test::svgHolding(picture, "image/png");
}

// The picture an SVG document holds inline, as its bytes.
QByteArray inlinePictureOf(const QByteArray& svg) {
    const qsizetype start = svg.indexOf("base64,") + 7;
    const qsizetype end = svg.indexOf('"', start);
    return start < 7 || end < 0 ? QByteArray() : QByteArray::fromBase64(svg.mid(start, end - start));
}

HandedOn drawnSvg(const QByteArray& svg) {
    const std::optional<QByteArray> own = SelfContainedSvg::from(svg);
    if (!own) {
        return {};
    }
    return {{}, std::make_shared<QSvgRenderer>(*own), inlinePictureOf(*own)};
}

// `bytes` as the file `name` in `folder`.
QString fileOf(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    test::writeFile(path, bytes);
    return path;
}

// A JPEG of `size` in one colour, as the toolkit writes it, holding `segments` (each whole, marker and
// length) right after its start.
QByteArray jpegHolding(const QByteArray& segments, QSize size = {16, 16}, bool progressive = false) {
    const QByteArray jpeg = test::jpegOf(size, progressive);
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray jpegSegment(quint8 marker, const QByteArray& body) {
    QByteArray segment;
    segment.append(char(0xFF)).append(char(marker));
    segment.append(char((body.size() + 2) >> 8)).append(char(body.size() + 2));
    return segment + body;
}

// The types of a PNG's chunks, in order, as far as they are whole.
QList<QByteArray> chunkTypes(const QByteArray& png) {
    QList<QByteArray> types;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
                               (quint32(quint8(png[at + 2])) << 8) | quint8(png[at + 3]);
        if (qint64(length) > png.size() - at - 12) {
            break;
        }
        types.append(png.mid(at + 4, 4));
        at += 12 + qsizetype(length);
    }
    return types;
}

// The markers of a JPEG's segments, in order.
QList<quint8> segmentMarkers(const QByteArray& jpeg) {
    QList<quint8> markers;
    PictureHeader::walkJpeg(jpeg, [&](quint8 marker, qsizetype, qsizetype) {
        markers.append(marker);
        return true;
    });
    return markers;
}

QImage decodedAsItStands(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

// Pictures that carry, beside 16 x 16 pixels, what their reader would inflate or copy (eight text
// chunks of each kind, a colour profile, texts after the pixels, a JPEG's comments), on every road a
// picture takes to be drawn: on its own, inside an ICO, inline in an SVG (also inside an ICO), through
// the icon import's check of an image file and of an SVG file, the application chooser's decode of a
// desktop entry's icon and an item icon's read. What each decode holds at once, measured as the
// allocator counts it, is what the picture is counted to hold (its pixels) and a few copies of its
// file at most, far within the 64 MiB line, and no picture handed on keeps a text.
TEST(PlainPicture, NoDecodeHoldsOrKeepsWhatAPictureCarriesBesideItsPixels) {
    if (!test::allocationsCounted()) {
        GTEST_SKIP() << "this build's allocator does not count what it hands out";
    }
    constexpr qint64 mebibyte = 1024 * 1024;
    constexpr int side = 64;
    const QByteArray plain = test::pngIn({16, 16}, QColor(40, 120, 200));
    const QByteArray texts = test::pngTextChunk("zTXt", QByteArray(7'900'000, 'a')).repeated(8);
    const struct {
        const char* what;
        QByteArray bytes;
    } pictures[] = {
        {"PNG carrying 8 zTXt chunks of 7.9 MB each", test::pngWithInflatingTexts("zTXt", 8)},
        {"PNG carrying 8 iTXt chunks of 7.9 MB each", test::pngWithInflatingTexts("iTXt", 8)},
        {"PNG carrying 8 tEXt chunks of 7.9 kB each",
         test::pngCarrying(plain, test::pngTextChunk("tEXt", QByteArray(7900, 'a')).repeated(8))},
        {"PNG carrying a colour profile of 7.9 MB", test::pngCarrying(plain, test::pngProfileChunk(7'900'000))},
        {"PNG carrying 8 zTXt chunks of 7.9 MB each after its pixels", test::pngCarrying(plain, texts, false)},
        {"JPEG carrying 8 comments of 7.9 kB", jpegHolding(jpegSegment(0xFE, QByteArray(7900, 'a')).repeated(8))},
    };
    QTemporaryDir folder;
    const auto filed = [&](const char* name, std::function<HandedOn(const QString&)> read) {
        return [&folder, name, read](const QByteArray& bytes) { return read(fileOf(folder, QString::fromLatin1(name), bytes)); };
    };
    const auto asItIs = [](const QByteArray& b) { return b; };
    const struct {
        const char* what;
        bool pngOnly;
        bool handsOnAPicture;
        std::function<QByteArray(const QByteArray&)> file; // what the road reads, made of the picture
        std::function<HandedOn(const QByteArray&)> decode;
    } roads[] = {
        {"on its own", false, true, asItIs,
         [](const QByteArray& b) { return HandedOn{BoundedDecode::image(b, side), {}, {}}; }},
        {"inside an ICO", true, true, &test::icoHolding,
         [](const QByteArray& b) { return HandedOn{BoundedDecode::image(b, side), {}, {}}; }},
        {"inline in an SVG", false, false, &svgDrawing, &drawnSvg},
        {"inside an ICO inline in an SVG", true, false,
         [](const QByteArray& b) { return svgDrawing(test::icoHolding(b)); }, &drawnSvg},
        {"through the import's check of an image file", false, false, asItIs,
         filed("picture", [](const QString& path) {
             IconImport::checkedContent(IconFileKind::image, path);
             return HandedOn{};
         })},
        {"through the import's check of an SVG file", false, false, &svgDrawing,
         filed("picture.svg", [](const QString& path) {
             IconImport::checkedContent(IconFileKind::svg, path);
             return HandedOn{};
         })},
        {"through the application chooser's decode", false, true, asItIs,
         filed("application.png", [](const QString& path) { return HandedOn{AppIconLoader::decode(path, side), {}, {}}; })},
        {"as an item icon's file", false, true, asItIs, filed("icon.png", [](const QString& path) {
             return HandedOn{LurelIconRenderer::readFile(path, false, side).image, {}, {}};
         })},
    };
    for (const auto& picture : pictures) {
        ASSERT_FALSE(picture.bytes.isEmpty()) << picture.what;
        const bool png = picture.bytes.startsWith("\x89PNG");
        const std::optional<BoundedDecode::Cost> cost = BoundedDecode::cost(picture.bytes, side);
        ASSERT_TRUE(cost) << picture.what;
        for (const auto& road : roads) {
            if (road.pngOnly && !png) {
                continue;
            }
            SCOPED_TRACE(std::string(picture.what) + ", " + road.what);
            const QByteArray file = road.file(picture.bytes);
            HandedOn handedOn;
            qint64 measured = 0;
            try {
                measured = test::peakAllocationWhile([&] { handedOn = road.decode(file); });
            } catch (const IconImportError& refused) {
                ADD_FAILURE() << "the import refused it: " << refused.what();
                continue;
            }
            const qint64 bound = cost->heldBytes + mebibyte + 4 * file.size();
            EXPECT_LE(measured, bound) << "held " << measured << " bytes; counted " << cost->heldBytes
                                       << " bytes for a file of " << file.size();
            EXPECT_TRUE(handedOn.image.textKeys().isEmpty())
                << "the picture keeps " << handedOn.image.textKeys().join(u',').toStdString();
            if (handedOn.renderer) {
                ASSERT_TRUE(handedOn.renderer->isValid());
                handedOn.image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
                handedOn.image.fill(Qt::transparent);
                QPainter painter(&handedOn.image);
                handedOn.renderer->render(&painter);
            }
            if (road.handsOnAPicture || handedOn.renderer) {
                ASSERT_FALSE(handedOn.image.isNull()) << "refused rather than read without what it carries";
                const QColor middle = handedOn.image.pixelColor(handedOn.image.width() / 2, handedOn.image.height() / 2);
                EXPECT_NEAR(middle.red(), 40, 4);
                EXPECT_NEAR(middle.green(), 120, 4);
                EXPECT_NEAR(middle.blue(), 200, 4);
            }
            if (handedOn.renderer) {
                ASSERT_FALSE(handedOn.inlinePicture.isEmpty());
                EXPECT_TRUE(QImage::fromData(handedOn.inlinePicture).textKeys().isEmpty())
                    << "the picture held inline still carries its texts";
            }
        }
    }
}

namespace {

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes;
    test::bombs::appendBigEndian(bytes, value);
    return bytes;
}

// An APP1 segment of Exif data stating orientation `orientation` and nothing else.
QByteArray exifOrientation(quint16 orientation) {
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif.append(char(orientation >> 8)).append(char(orientation)).append("\0\0\0\0\0\0", 6);
    return jpegSegment(0xE1, exif);
}

} // namespace

// What a reader is given of a PNG: its critical chunks and the ancillary ones read at a fixed size,
// byte for byte, whatever is left out around them (texts, a colour profile, a palette suggestion,
// Exif data, chunks it does not know, an animation's), before its pixels or after, so that it decodes
// the same pixels. A chunk stream that stops being whole (cut anywhere, a length past the data or
// past 2^31) gives the whole chunks before it, never more; an end chunk cut short in its CRC is kept
// for the reader, which forgives that; what follows the end chunk goes. A JPEG loses its comments
// (between its scans too), its colour profile and every APP1 segment but the first, whose orientation
// it is still drawn at. A decoded picture keeps no text its reader set: an ICO's bitmap comes out
// unmarked.
TEST(PlainPicture, AReaderIsGivenThePixelsWholeAndNothingBeside) {
    const QByteArray png = test::pngIn({16, 8}, QColor(40, 120, 200, 128));
    const QImage pixels = QImage::fromData(png);
    ASSERT_FALSE(pixels.isNull());
    EXPECT_TRUE(PlainPicture::of(png, "png").isSharedWith(png)) << "nothing to leave out, nothing copied";

    const QByteArray kept = test::pngChunk("gAMA", bigEndian32(45455)) + test::pngChunk("cHRM", QByteArray(32, '\1')) +
                            test::pngChunk("sRGB", QByteArray(1, '\0')) + test::pngChunk("oFFs", QByteArray(9, '\0'));
    const QByteArray leftOut[] = {
        test::pngTextChunk("tEXt", "a"),
        test::pngTextChunk("zTXt", QByteArray(100000, 'a')),
        test::pngTextChunk("iTXt", QByteArray(100000, 'a')),
        test::pngProfileChunk(100000),
        test::pngChunk("sPLT", QByteArray("palette\0\x08", 9) + QByteArray(6000, '\1')),
        test::pngChunk("eXIf", QByteArray("MM\0\x2a\0\0\0\x08", 8) + QByteArray(6000, '\0')),
        test::pngChunk("sBIT", "\x08\x08\x08\x08"),
        test::pngChunk("bKGD", QByteArray(6, '\0')),
        test::pngChunk("tIME", QByteArray("\x07\xE8\x01\x01\x00\x00\x00", 7)),
        test::pngChunk("prVt", "private"),
        test::pngChunk("acTL", QByteArray("\0\0\0\x01\0\0\0\0", 8)),
    };
    QByteArray carried;
    QByteArray firstHalf;
    for (const QByteArray& chunk : leftOut) {
        carried += chunk;
        firstHalf += &chunk - leftOut < 5 ? chunk : QByteArray();
    }
    const QByteArray expected = test::pngCarrying(png, kept);
    const QByteArray carrying = test::pngCarrying(test::pngCarrying(png, firstHalf + kept + carried), carried, false);
    ASSERT_FALSE(carrying.isEmpty());
    EXPECT_EQ(chunkTypes(PlainPicture::of(carrying, "png")), chunkTypes(expected));
    EXPECT_EQ(PlainPicture::of(carrying, "png"), expected);
    EXPECT_EQ(QImage::fromData(PlainPicture::of(carrying, "png")), pixels);

    for (qsizetype cut = 0; cut <= carrying.size(); ++cut) {
        const QByteArray given = PlainPicture::of(carrying.left(cut), "png");
        ASSERT_TRUE(expected.startsWith(given)) << "cut at " << cut;
    }
    const qsizetype end = png.size() - 12;
    const QByteArray stated[] = {bigEndian32(0xFFFFFFF0u), bigEndian32(0x80000000u), bigEndian32(1000)};
    for (const QByteArray& length : stated) {
        EXPECT_EQ(PlainPicture::of(png.left(end) + length + "zTXt" + QByteArray(40, 'a'), "png"), png.left(end));
    }
    const QByteArray endCutInItsCrc = expected.chopped(2);
    EXPECT_EQ(PlainPicture::of(test::pngCarrying(png, carried + kept).chopped(2), "png"), endCutInItsCrc);
    EXPECT_EQ(QImage::fromData(endCutInItsCrc), pixels);
    EXPECT_EQ(PlainPicture::of(png + "after the end", "png"), png);
    EXPECT_TRUE(PlainPicture::of(carried, "png").isSharedWith(carried)) << "no PNG signature: not read as one";

    // A palette picture's transparency is a chunk of its own beside the palette: a pixel of a
    // transparent entry stays transparent.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 40, 40)});
    indexed.fill(1);
    indexed.setPixel(0, 0, 0);
    QByteArray palettePng;
    QBuffer paletteBuffer(&palettePng);
    paletteBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&paletteBuffer, "png").write(indexed));
    ASSERT_TRUE(chunkTypes(palettePng).contains("tRNS")) << "the writer gives the palette its transparency";
    const QByteArray palettePlain = PlainPicture::of(test::pngCarrying(palettePng, carried), "png");
    EXPECT_EQ(palettePlain, palettePng);
    const QImage paletteDecoded = QImage::fromData(palettePlain);
    EXPECT_EQ(qAlpha(paletteDecoded.pixel(0, 0)), 0);
    EXPECT_EQ(paletteDecoded.pixel(1, 1), qRgb(200, 40, 40));

    // A progressive JPEG of 16 x 8 whose orientation turns it, carrying comments, a colour profile and
    // a second APP1 (XMP) before its frame and a comment between its scans.
    const QByteArray exif = exifOrientation(6);
    const QByteArray comment = jpegSegment(0xFE, QByteArray(60000, 'a'));
    const QByteArray profile = jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(60000, '\0'));
    const QByteArray xmp = jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + QByteArray(1000, ' '));
    QByteArray photo = jpegHolding(exif + comment + profile + xmp + comment, {16, 8}, true);
    const qsizetype secondScan = photo.indexOf("\xFF\xDA", photo.indexOf("\xFF\xDA") + 2);
    ASSERT_GT(secondScan, 0);
    photo.insert(secondScan, comment);
    const QByteArray given = PlainPicture::of(photo, "jpeg");
    EXPECT_EQ(given, jpegHolding(exif, {16, 8}, true));
    EXPECT_EQ(segmentMarkers(given).count(0xFE) + segmentMarkers(given).count(0xE2), 0);
    EXPECT_EQ(segmentMarkers(given).count(0xE1), 1);
    const QImage turned = decodedAsItStands(given);
    EXPECT_EQ(turned.size(), QSize(8, 16)) << "drawn at its orientation";
    EXPECT_EQ(turned, decodedAsItStands(photo));
    EXPECT_TRUE(turned.textKeys().isEmpty());
    for (qsizetype cut = 0; cut <= photo.size(); cut += 7) {
        EXPECT_LE(PlainPicture::of(photo.left(cut), "jpeg").size(), cut);
    }

    QImage bitmap(16, 16, QImage::Format_ARGB32);
    bitmap.fill(QColor(40, 120, 200));
    QByteArray ico;
    QBuffer buffer(&ico);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "ico").write(bitmap));
    ASSERT_FALSE(QImage::fromData(ico).textKeys().isEmpty()) << "its reader marks it";
    const QImage decoded = BoundedDecode::image(ico, 64);
    EXPECT_EQ(decoded.size(), QSize(16, 16));
    EXPECT_TRUE(decoded.textKeys().isEmpty());
    EXPECT_EQ(decoded.pixel(8, 8), qRgb(40, 120, 200));
}
