#include "Support/HostileFiles.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/SafeFileRead.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessarune;

TEST(SafeFileRead, ReadsRegularFilesUpToTheCapAndRefusesEverythingThatCouldBlockOrNeverEnd) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    test::writeFile(at("small"), "0123456789");
    test::UnwrittenFifo fifo(at("fifo"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero")));
    ASSERT_TRUE(QFile::link(fifo.path(), at("to-fifo")));
    using F = SafeFileRead::Failure;
    struct Case {
        const char* name;
        QString path;
        qint64 cap;
        std::optional<F> failure; // none: the whole content
    };
    const Case cases[] = {
        {"a regular file", at("small"), 10, std::nullopt},
        {"one byte over the cap", at("small"), 9, F::tooLarge},
        {"a FIFO", fifo.path(), 10, F::notRegularFile},
        {"a link to a FIFO", at("to-fifo"), 10, F::notRegularFile},
        {"a link to /dev/zero", at("zero"), 10, F::notRegularFile},
        {"a terminal", QStringLiteral("/dev/ptmx"), 10, F::notRegularFile},
        {"a folder", dir.path(), 10, F::notRegularFile},
        {"missing", at("none"), 10, F::missing},
        {"empty name", QString(), 10, F::missing},
    };
    for (const Case& c : cases) {
        const auto read = SafeFileRead::regularFile(c.path, c.cap);
        if (c.failure) {
            EXPECT_EQ(read.error(), c.failure) << c.name;
        } else {
            EXPECT_EQ(read.value(), QByteArray("0123456789")) << c.name;
        }
    }
    EXPECT_EQ(fifo.rescues(), 0);
}

TEST(SelfContainedSvg, DropsEveryReferenceToAnotherFileAndKeepsTheRest) {
    const QByteArray inline1x1 =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";
    const QByteArray source =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY w \"16\">]>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"&w;\" "
        "height=\"16\"><defs><rect id=\"r\" width=\"4\" height=\"4\"/></defs>"
        "<image id=\"far\" xlink:href=\"/dev/ptmx\" width=\"16\" height=\"16\"/>"
        "<image id=\"plain\" href=\"file:///tmp/pipe\" width=\"16\" height=\"16\"/>"
        "<image id=\"fragment\" xlink:href=\"#r\" width=\"16\" height=\"16\"/>"
        "<image id=\"inline\" xlink:href=\"" + inline1x1 + "\" width=\"1\" height=\"1\"/>"
        "<use xlink:href=\"#r\"/><use xlink:href=\"other.svg#r\"/><![CDATA[x]]></svg>";
    const std::optional<QByteArray> own = SelfContainedSvg::from(source);
    ASSERT_TRUE(own);
    for (const char* gone : {"/dev/ptmx", "file:///tmp/pipe", "other.svg", "href=\"#r\" width=\"16\""}) {
        EXPECT_FALSE(own->contains(gone)) << gone << "\n" << own->constData();
    }
    for (const char* kept : {"xmlns:xlink=\"http://www.w3.org/1999/xlink\"", "<use xlink:href=\"#r\"", inline1x1.constData(),
                             "width=\"16\"", "id=\"far\""}) {
        EXPECT_TRUE(own->contains(kept)) << kept << "\n" << own->constData();
    }
    QSvgRenderer renderer(*own);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(), QSize(16, 16));

    EXPECT_FALSE(SelfContainedSvg::from("<svg")) << "malformed";
    EXPECT_FALSE(SelfContainedSvg::from("<html/>")) << "another document";
    EXPECT_FALSE(SelfContainedSvg::from(QByteArray("\x1f\x8b\x08\x00", 4))) << "compressed";
}

namespace {

// The document and every document it holds inline, at any depth, as text.
QByteArray withInlineDocuments(const QByteArray& document) {
    QByteArray all = document;
    for (qsizetype at = document.indexOf("base64,"); at >= 0; at = document.indexOf("base64,", at + 1)) {
        const qsizetype begin = at + 7;
        qsizetype end = begin;
        while (end < document.size() && document[end] != '"') {
            ++end;
        }
        all += withInlineDocuments(QByteArray::fromBase64(document.mid(begin, end - begin)));
    }
    return all;
}

} // namespace

// An SVG document held inline by an <image> is read by the renderer as any other: whatever type the
// reference names and however deep it lies, what it names outside itself is dropped while its own
// shapes are still drawn; one nested past the limit is dropped whole.
TEST(SelfContainedSvg, DocumentsHeldInlineAreFilteredAtAnyDepth) {
    QTemporaryDir dir;
    test::UnwrittenFifo fifo(dir.filePath(QStringLiteral("fifo")));
    const QByteArray namingFifo = test::svgReferring(fifo.path());
    const QByteArray namingTerminal = test::svgReferring(QStringLiteral("/dev/ptmx"));
    struct Case {
        const char* what;
        QByteArray document;
        bool drawn; // the inner document's square shows
    };
    const Case cases[] = {
        {"one level, a FIFO", test::svgHolding(namingFifo), true},
        {"one level, a terminal", test::svgHolding(namingTerminal), true},
        {"three levels", test::svgHolding(test::svgHolding(test::svgHolding(namingFifo))), true},
        {"named as a PNG", test::svgHolding(namingTerminal, "image/png"), true},
        {"past the limit", test::svgHolding(test::svgHolding(test::svgHolding(test::svgHolding(test::svgHolding(namingFifo))))),
         false},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> own = SelfContainedSvg::from(c.document);
        ASSERT_TRUE(own) << c.what;
        const QByteArray everything = withInlineDocuments(*own);
        const bool sealed = !everything.contains(QFile::encodeName(fifo.path())) && !everything.contains("/dev/ptmx");
        EXPECT_TRUE(sealed) << c.what << "\n" << everything.constData();
        if (!sealed) {
            continue; // drawn, it would wait on the terminal for good
        }
        QSvgRenderer renderer(*own);
        ASSERT_TRUE(renderer.isValid()) << c.what;
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        EXPECT_EQ(image.pixelColor(8, 8).alpha() > 200, c.drawn) << c.what;
    }
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// Image bytes are decoded by what they hold: SVG bytes under any name are filtered first, a PNG is
// itself, and bytes of no known format are refused with a reason.
TEST(SelfContainedSvg, ImageBytesAreDecodedByTheirContentWithSvgFiltered) {
    QTemporaryDir dir;
    test::UnwrittenFifo fifo(dir.filePath(QStringLiteral("fifo")));
    const QImage svg = SelfContainedSvg::image(test::svgReferring(fifo.path()), 64);
    EXPECT_EQ(svg.size(), QSize(16, 16));
    EXPECT_GT(svg.pixelColor(8, 8).alpha(), 200) << "its own square";
    EXPECT_EQ(SelfContainedSvg::image(test::svgHolding(test::svgReferring(fifo.path())), 64).size(), QSize(16, 16));

    QImage red(3, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    EXPECT_EQ(SelfContainedSvg::image(png, 64).pixelColor(2, 1), QColor(Qt::red));

    for (const QByteArray& refused : {QByteArray("plain words"), QByteArray("\x89PNG\r\n\x1a\n damaged"),
                                      QByteArray("\x1f\x8b\x08\x00 compressed", 16)}) {
        QString failure;
        EXPECT_TRUE(SelfContainedSvg::image(refused, 64, &failure).isNull()) << refused.constData();
        EXPECT_FALSE(failure.isEmpty()) << refused.constData();
    }
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// A picture is decoded within the square asked for, whatever size its data states: an SVG drawn at
// 4,000 pixels and raster pictures of thousands of pixels come out no larger than that square,
// keeping their proportions (a JPEG turned by its orientation tag, as shown), and say their own size.
// A picture that fits is decoded as it is.
TEST(SelfContainedSvg, PicturesAreDecodedWithinTheSquareAskedKeepingTheirProportions) {
    const auto encoded = [](QSize size, const char* format, QImageIOHandler::Transformations turn = {}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setTransformation(turn);
        EXPECT_TRUE(writer.write(picture)) << format;
        return bytes;
    };
    const QByteArray largeSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="2000">)"
                                R"(<rect width="4000" height="2000" fill="#2878c8"/></svg>)";
    const struct {
        const char* what;
        QByteArray bytes;
        QSize decoded;
        QSize natural;
    } cases[] = {
        {"SVG stating 4000 x 2000", largeSvg, {64, 32}, {4000, 2000}},
        {"PNG of 2000 x 4000", encoded({2000, 4000}, "png"), {32, 64}, {2000, 4000}},
        {"JPEG of 3000 x 1500", encoded({3000, 1500}, "jpeg"), {64, 32}, {3000, 1500}},
        {"JPEG of 400 x 200 shown turned", encoded({400, 200}, "jpeg", QImageIOHandler::TransformationRotate90),
         {32, 64}, {200, 400}},
        {"PNG of 20 x 10, which fits", encoded({20, 10}, "png"), {20, 10}, {20, 10}},
    };
    for (const auto& c : cases) {
        QString failure;
        QSize natural;
        const QImage image = SelfContainedSvg::image(c.bytes, 64, &failure, &natural);
        EXPECT_EQ(image.size(), c.decoded) << c.what << ": " << failure.toStdString();
        EXPECT_EQ(natural, c.natural) << c.what;
        EXPECT_NEAR(image.pixelColor(image.width() / 2, image.height() / 2).blue(), 200, 8) << c.what;
    }
}
