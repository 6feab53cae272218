#include "Support/CostlyPictures.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/PictureBombs.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/BoundedDecode.hpp"
#include "Utilities/InlineBudget.hpp"
#include "Utilities/PictureDecodes.hpp"
#include "Utilities/SafeFileRead.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
TEST(BoundedDecode, ImageBytesAreDecodedByTheirContentWithSvgFiltered) {
    QTemporaryDir dir;
    test::UnwrittenFifo fifo(dir.filePath(QStringLiteral("fifo")));
    const QImage svg = BoundedDecode::image(test::svgReferring(fifo.path()), 64);
    EXPECT_EQ(svg.size(), QSize(16, 16));
    EXPECT_GT(svg.pixelColor(8, 8).alpha(), 200) << "its own square";
    EXPECT_EQ(BoundedDecode::image(test::svgHolding(test::svgReferring(fifo.path())), 64).size(), QSize(16, 16));

    QImage red(3, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    EXPECT_EQ(BoundedDecode::image(png, 64).pixelColor(2, 1), QColor(Qt::red));

    for (const QByteArray& refused : {QByteArray("plain words"), QByteArray("\x89PNG\r\n\x1a\n damaged"),
                                      QByteArray("\x1f\x8b\x08\x00 compressed", 16)}) {
        QString failure;
        EXPECT_TRUE(BoundedDecode::image(refused, 64, &failure).isNull()) << refused.constData();
        EXPECT_FALSE(failure.isEmpty()) << refused.constData();
    }
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// A picture is decoded within the square asked for, whatever size its data states: an SVG drawn at
// 4,000 pixels and raster pictures of thousands of pixels come out no larger than that square,
// keeping their proportions (a JPEG turned by its orientation tag, as shown), and say their own size.
// A picture that fits is decoded as it is.
TEST(BoundedDecode, PicturesAreDecodedWithinTheSquareAskedKeepingTheirProportions) {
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
        const QImage image = BoundedDecode::image(c.bytes, 64, &failure, &natural);
        EXPECT_EQ(image.size(), c.decoded) << c.what << ": " << failure.toStdString();
        EXPECT_EQ(natural, c.natural) << c.what;
        EXPECT_NEAR(image.pixelColor(image.width() / 2, image.height() / 2).blue(), 200, 8) << c.what;
    }
}

namespace {

// A progressive JPEG of `size` with its colour halved both ways (4:2:0), as phones and cameras write
// them; empty when the toolkit writes it otherwise.
QByteArray progressiveJpegOf(QSize size) {
    const QByteArray jpeg = test::jpegOf(size, true);
    const qsizetype frame = jpeg.indexOf("\xFF\xC2");
    if (frame < 0 || quint8(jpeg[frame + 9]) != 3 || quint8(jpeg[frame + 11]) != 0x22) {
        return {};
    }
    return jpeg;
}

// The same frame stating every component at full resolution (4:4:4): only its header says so, which
// is all that a picture refused by its header needs.
QByteArray withFullColour(QByteArray jpeg) {
    const qsizetype frame = jpeg.indexOf("\xFF\xC2");
    if (frame >= 0) {
        jpeg[frame + 11] = char(0x11);
    }
    return jpeg;
}

} // namespace

// A picture is refused before its first row when its header states more than the bounds, however
// small its file: a PNG of under a megabyte stating 30,000 x 30,000 one-bit pixels, a GIF of a few dozen
// bytes stating 5,000 x 5,000, a 16-bit PNG whose wide pixels take it over. Every format but JPEG is
// decoded whole, so it has the smaller bound; just within the bounds pictures decode, at the size asked.
// A JPEG whose scans do not each cover all its components is counted by the coefficients it keeps,
// each component at its own sampling, and the rows it decodes at the size asked: phones' progressive
// photos of 12 and 20 megapixels decode, one of 24 megapixels and the same 12-megapixel frame with its
// colour at full resolution do not, nor do files of a few hundred bytes stating 8,190 x 8,190 whose
// only scan codes one of their components. The bounds are the program's own, whatever allocation limit the toolkit has (the environment can
// lift it): the test lifts it.
TEST(BoundedDecode, PicturesStatingMoreThanTheBoundsAreRefusedBeforeTheirRows) {
    const int toolkitLimit = QImageReader::allocationLimit();
    const auto restore = qScopeGuard([toolkitLimit] { QImageReader::setAllocationLimit(toolkitLimit); });
    QImageReader::setAllocationLimit(0);
    const struct {
        const char* what;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"one-bit PNG bomb stating 30000 x 30000", test::pngBomb(30000, 30000, 0, 1), true},
        {"GIF stating 5000 x 5000", test::gifStating(5000, 5000), true},
        {"16-bit RGBA PNG stating 3000 x 3000 (8 bytes a pixel)", test::pngBomb(3000, 3000, 6, 16), true},
        {"grey PNG stating 4200 x 4200 (counted at 4 bytes a pixel)", test::pngBomb(4200, 4200), true},
        {"grey PNG stating 4000 x 4000, within the bound", test::pngBomb(4000, 4000), false},
        {"GIF stating 2000 x 2000, within the bound", test::gifStating(2000, 2000), false},
        {"JPEG of 6000 x 3000, decoded at the size asked", test::jpegOf({6000, 3000}), false},
        // A JPEG of several scans keeps its coefficients whole, each component at its own sampling.
        {"progressive 4:2:0 JPEG of 4000 x 3000 (coefficients of 3 bytes a pixel)", progressiveJpegOf({4000, 3000}), false},
        {"progressive 4:4:4 JPEG stating 4000 x 3000 (coefficients of 6 bytes a pixel)",
         withFullColour(progressiveJpegOf({4000, 3000})), true},
        {"progressive 4:2:0 JPEG of 5184 x 3888 (20 megapixels)", progressiveJpegOf({5184, 3888}), false},
        {"progressive 4:2:0 JPEG of 6000 x 4000 (24 megapixels)", progressiveJpegOf({6000, 4000}), true},
        {"sequential JPEG stating 8190 x 8190, its only scan coding one of 3 components",
         test::jpegScanningOneComponent(8190, 8190, 3), true},
        {"sequential JPEG stating 8190 x 8190, its only scan coding one of 4 components",
         test::jpegScanningOneComponent(8190, 8190, 4), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        QString failure;
        const QImage image = BoundedDecode::image(c.bytes, 64, &failure);
        EXPECT_EQ(image.isNull(), c.refused) << failure.toStdString();
        if (c.refused) {
            EXPECT_TRUE(failure.contains(QStringLiteral("MiB decoded"))) << failure.toStdString();
        } else {
            EXPECT_EQ(image.width(), 64);
        }
    }
}

namespace {

// What a decode run off the calling thread made of `bytes`, and whether it ran on the toolkit's pool.
struct RunDecode {
    QImage image;
    QString failure;
    bool onGlobalPool = false;
};

QFuture<RunDecode> decodedElsewhere(const QByteArray& bytes) {
    return PictureDecodes::run([bytes] {
        RunDecode done;
        done.image = BoundedDecode::image(bytes, 64, &done.failure);
        done.onGlobalPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
        return done;
    });
}

} // namespace

// Large decodes (a GIF stating 2,000 x 2,000, decoded whole) take turns: while one has the turn, the
// others wait for it, more of them than the decodes have threads, and each decodes once it is free; a
// small one (an application's icon) decodes meanwhile, on one processor as on many. The stop lets a
// waiting decode go, ends one under way at its next read and refuses new ones, each as unreadable.
// None runs on the toolkit's own pool.
TEST(PictureDecodes, LargeDecodesTakeTurnsAndEveryDecodeEndsAtTheStop) {
    const QByteArray gif = test::gifStating(2000, 2000);
    const auto resume = qScopeGuard([] { PictureDecodes::allowAgain(); });
    {
        std::optional<PictureDecodes::LargeDecodeTurn> held(std::in_place);
        ASSERT_TRUE(held->granted());
        std::vector<QFuture<RunDecode>> waiting;
        for (int i = 0; i < 4; ++i) {
            waiting.push_back(decodedElsewhere(gif));
        }
        ASSERT_TRUE(test::spinUntil([] { return PictureDecodes::waitingForTurn() >= 1; }));
        auto small = decodedElsewhere(test::gifStating(16, 16));
        ASSERT_TRUE(test::spinUntil([&] { return small.isFinished(); })) << "a small picture waited behind large ones";
        EXPECT_EQ(small.result().image.size(), QSize(16, 16)) << small.result().failure.toStdString();
        for (const QFuture<RunDecode>& one : waiting) {
            EXPECT_FALSE(one.isFinished()) << "a large decode went past the turn";
        }
        held.reset();
        for (QFuture<RunDecode>& one : waiting) {
            one.waitForFinished();
            EXPECT_EQ(one.result().image.size(), QSize(64, 64)) << one.result().failure.toStdString();
            EXPECT_FALSE(one.result().onGlobalPool);
        }
        EXPECT_FALSE(small.result().onGlobalPool);
    }
    {
        PictureDecodes::LargeDecodeTurn held;
        auto waiting = decodedElsewhere(gif);
        ASSERT_TRUE(test::spinUntil([] { return PictureDecodes::waitingForTurn() == 1; }));
        PictureDecodes::stop();
        waiting.waitForFinished();
        EXPECT_TRUE(waiting.result().image.isNull());
        EXPECT_EQ(waiting.result().failure, QStringLiteral("the program is ending"));
    }
    PictureDecodes::allowAgain();
    // A large PNG within the bound whose stream goes on for seconds on any machine, stopped while it
    // decodes (or before it starts, on a crowded machine).
    auto underWay = decodedElsewhere(test::pngInflatingTo(4000, 4000, qint64(1) << 31));
    PictureDecodes::stop();
    underWay.waitForFinished();
    EXPECT_TRUE(underWay.result().image.isNull());
    EXPECT_EQ(underWay.result().failure, QStringLiteral("the program is ending"));
    EXPECT_TRUE(BoundedDecode::image(test::gifStating(16, 16), 64).isNull());
    PictureDecodes::allowAgain();
    EXPECT_EQ(BoundedDecode::image(test::gifStating(16, 16), 64).size(), QSize(16, 16));
}

// What a decode is counted to hold is what the toolkit's reader really holds, measured on its reads:
// never more than counted, for JPEGs of each way of laying out their scans, a PNG and an XPM of many
// colours, asked as small as an icon and as large as a picture held inline; and, for a JPEG and the
// XPM, not much less. (A PNG is counted whole, though its reader scales most as it reads their rows.)
TEST(BoundedDecode, WhatADecodeIsCountedToHoldIsWhatItsReaderAllocates) {
    if (!test::allocationsCounted()) {
        GTEST_SKIP() << "this build's allocator does not count what it hands out";
    }
    constexpr qint64 mebibyte = 1024 * 1024;
    // Coded data for every block of one component of 1,200 x 1,200 (four blocks a byte).
    constexpr qsizetype coded = 150 * 150 / 4 + 64;
    const struct {
        const char* what;
        QByteArray bytes;
        const char* format;
        bool tight = true; // counted at what it holds, not only above it
    } pictures[] = {
        {"progressive 4:2:0 JPEG of 5184 x 3888", progressiveJpegOf({5184, 3888}), "jpeg"},
        {"baseline JPEG of 3000 x 2000", test::jpegOf({3000, 2000}), "jpeg"},
        {"sequential JPEG of 1200 x 1200, its only scan coding one of 3 components",
         test::jpegScanningOneComponent(1200, 1200, 3, coded), "jpeg"},
        {"the same with 4 components", test::jpegScanningOneComponent(1200, 1200, 4, coded), "jpeg"},
        {"the same with the first component sampled 2 x 2", test::jpegScanningOneComponent(1200, 1200, 3, coded, 0x22),
         "jpeg"},
        {"PNG of 2000 x 1000", test::pngOf(2000, 1000), "png", false},
        {"XPM of 16 x 16 stating 40,000 colours", test::xpmWithColours(40000), "xpm"},
    };
    for (const auto& picture : pictures) {
        for (const int side : {64, 1024}) {
            SCOPED_TRACE(std::string(picture.what) + " at " + std::to_string(side));
            ASSERT_FALSE(picture.bytes.isEmpty());
            const std::optional<BoundedDecode::Cost> cost = BoundedDecode::cost(picture.bytes, side);
            ASSERT_TRUE(cost);
            const qint64 measured = test::peakAllocation(picture.bytes, picture.format, side);
            ASSERT_GE(measured, 0) << "the reader decodes it";
            EXPECT_LE(measured, cost->heldBytes + mebibyte) << "counted " << cost->heldBytes << " bytes";
            if (picture.tight) {
                EXPECT_LE(cost->heldBytes, measured + measured / 8 + mebibyte) << "measured " << measured << " bytes";
            }
        }
    }
}

namespace {

// What a picture's cost grows with (the bytes its stream inflates to, the times a scan is repeated)
// differs from one machine to the next only by a factor, so it is measured rather than assumed.
QByteArray inflatingPng(qint64 bytes) {
    return test::pngInflatingTo(64, 64, bytes);
}
QByteArray jpegRepeating(qint64 times) {
    return test::progressiveJpegRepeatingItsLastScan({2048, 2048}, int(times));
}

// A picture of `amount` and a budget that it overruns on any machine: eight times what the same
// picture of a sixty-fourth of the amount takes to decode here.
struct OverBudget {
    QByteArray bytes;
    std::chrono::milliseconds budget;
};
OverBudget overBudget(QByteArray (*make)(qint64), qint64 amount) {
    const QByteArray part = make(amount / 64);
    const auto cost = test::threadCost([&] { BoundedDecode::image(part, 64, nullptr, nullptr, std::chrono::minutes(5)); });
    return {make(amount), std::chrono::ceil<std::chrono::milliseconds>(8 * cost)};
}

// A PNG stating 64 x 64 whose stream inflates to a gigabyte.
const OverBudget& gigabytePng() {
    static const OverBudget made = overBudget(&inflatingPng, qint64(1) << 30);
    return made;
}

// A progressive JPEG of 1024 x 1024 made to cost, here, the geometric mean of the line under which
// pictures held inline are kept as they stand and the budget: a dozen times either.
QByteArray jpegCostingBetweenTheLines() {
    const double line = std::chrono::duration<double>(InlineBudget::cheapDecodes).count();
    const double budget = std::chrono::duration<double>(PictureDecodes::budget).count();
    return test::progressiveJpegCosting(
        {1024, 1024}, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(std::sqrt(line * budget))));
}

} // namespace

// Pictures that state little and cost much are bounded by what they really cost: a PNG stating 64 x 64
// whose stream inflates to a gigabyte, and a progressive JPEG within the bounds whose last scan comes
// 20,000 times, each end once their decode has spent its budget (one measured to be far below what
// they cost on the machine at hand); a progressive JPEG stating 8,192 x
// 8,192 keeps that many coefficients whole and is refused by its header, and so is an ICO whose
// 256 x 256 entry holds a PNG of 5,000 x 5,000, by the PNG's own. The ICO's picture, when within the
// bounds, is decoded at the size asked. The toolkit's own reader, which decodes what a picture holds
// inside another, is held by the same bound. A photo of one scan followed by another picture, as
// cameras append a preview, is judged by its own scans.
TEST(BoundedDecode, PicturesAreBoundedByWhatTheyCostNotWhatTheyState) {
    EXPECT_EQ(qint64(QImageReader::allocationLimit()) * 1024 * 1024, PictureDecodes::mostHeldBytes);
    const OverBudget repeatedScan = overBudget(&jpegRepeating, 20000);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* failure; // empty: decoded
        QSize size = {64, 32};
        QSize natural = {300, 150};
        std::chrono::milliseconds budget = PictureDecodes::budget;
    } cases[] = {
        {"PNG stating 64 x 64 inflating to 1 GB", gigabytePng().bytes, "ms to decode", {}, {}, gigabytePng().budget},
        {"progressive JPEG of 2048 x 2048, its last scan 20000 times", repeatedScan.bytes, "ms to decode", {}, {},
         repeatedScan.budget},
        {"progressive JPEG stating 8192 x 8192", test::progressiveJpegRepeatingItsLastScan({8192, 8192}, 2000),
         "MiB decoded"},
        {"ICO listing 256 x 256 holding a PNG of 5000 x 5000", test::icoHolding(test::pngOf(5000, 5000)), "MiB decoded"},
        {"ICO holding a PNG of 300 x 150", test::icoHolding(test::pngOf(300, 150)), ""},
        {"baseline JPEG of 4000 x 3000 followed by a JPEG of 16 x 16",
         test::jpegOf({4000, 3000}) + test::jpegOf({16, 16}), "", {64, 48}, {4000, 3000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        EXPECT_LT(c.bytes.size(), 10 * 1024 * 1024);
        QString failure;
        QSize natural;
        const QImage image = BoundedDecode::image(c.bytes, 64, &failure, &natural, c.budget);
        if (*c.failure) {
            EXPECT_TRUE(image.isNull());
            EXPECT_TRUE(failure.contains(QLatin1String(c.failure))) << failure.toStdString();
        } else {
            EXPECT_EQ(image.size(), c.size) << failure.toStdString();
            EXPECT_EQ(natural, c.natural);
        }
    }
}

// What a header states is counted without overflow, however wide its pixels.
TEST(PictureDecodes, StatedBytesNeverOverflow) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    EXPECT_EQ(PictureDecodes::statedBytes({64, 64}, 8), 64 * 64 * 4);
    EXPECT_EQ(PictureDecodes::statedBytes({3000, 3000}, 64), qint64(3000) * 3000 * 8);
    EXPECT_EQ(PictureDecodes::statedBytes({INT_MAX, INT_MAX}, 64), most);
    EXPECT_EQ(PictureDecodes::statedBytes({INT_MAX, INT_MAX}, INT_MAX), most);
    EXPECT_EQ(PictureDecodes::statedBytes({0, 5}, 32), 0);
}

// The quit stops the decodes and waits for them within its bound: a decode under way, whatever its
// budget, ends with the stop.
TEST(PictureDecodes, TheQuitStopsTheDecodesOnTheirOwnPoolWithinItsBound) {
    const auto resume = qScopeGuard([] { PictureDecodes::allowAgain(); });
    const QByteArray costly = test::progressiveJpegRepeatingItsLastScan({2048, 2048}, 50000);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto underWay = PictureDecodes::run([costly, started] {
        *started = true;
        QString failure;
        const QImage image = BoundedDecode::image(costly, 64, &failure, nullptr, std::chrono::minutes(5));
        return image.isNull() ? failure : QStringLiteral("decoded");
    });
    ASSERT_TRUE(test::spinUntil([&] { return started->load(); }));
    EXPECT_TRUE(PictureDecodes::stopAndWait(std::chrono::seconds(20)));
    ASSERT_TRUE(underWay.isFinished());
    EXPECT_EQ(underWay.result(), QStringLiteral("the program is ending"));
}

// The renderer decodes a picture an SVG holds inline with none of the program's bounds, on the thread
// that draws the document: such pictures are decoded as the document is filtered, under the bounds
// and the time of the decodes, and a costly one is dropped (the document still draws; the inflating
// PNG against a budget measured to be far below its cost), a large one
// written back at most 1,024 pixels a side, a small one kept as it stands. One that took long to
// decode (a JPEG repeating its last scan, made to cost a dozen times the line under which a picture is
// kept as it stands and a twelfth of the budget) is written back decoded, so that the renderer never decodes it
// again. The pictures of one document keep at most 16 MiB decoded together: the rest are dropped.
TEST(SelfContainedSvg, PicturesHeldInlineAreBoundedAsTheDocumentIsFiltered) {
    const auto holding = [](const QByteArray& picture) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"4\" height=\"4\"/>"
               "<image width=\"16\" height=\"16\" href=\"data:image/png;base64," + picture.toBase64() + "\"/></svg>";
    };
    const QByteArray small = test::pngOf(3, 2);
    const struct {
        const char* what;
        QByteArray picture;
        std::optional<QSize> kept; // the size held inline afterwards; nothing: dropped
        bool rewritten = false;    // held as a PNG written while filtering, not as its own bytes
        std::chrono::milliseconds budget = PictureDecodes::budget;
    } cases[] = {
        {"a PNG stating 64 x 64 inflating to 1 GB", gigabytePng().bytes, std::nullopt, false, gigabytePng().budget},
        {"a PNG of 5000 x 5000", test::pngOf(5000, 5000), std::nullopt},
        {"a PNG of 2000 x 1000", test::pngOf(2000, 1000), QSize(1024, 512), true},
        {"a PNG of 3 x 2", small, QSize(3, 2)},
        {"a progressive JPEG of 1024 x 1024 costing far more than the line and far less than the budget",
         jpegCostingBetweenTheLines(), QSize(1024, 1024), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QByteArray> own = SelfContainedSvg::from(holding(c.picture), c.budget);
        ASSERT_TRUE(own);
        EXPECT_TRUE(QSvgRenderer(*own).isValid());
        const qsizetype at = own->indexOf("base64,");
        EXPECT_EQ(at >= 0, c.kept.has_value()) << own->left(300).constData();
        if (at >= 0 && c.kept) {
            const QByteArray held = QByteArray::fromBase64(own->mid(at + 7, own->indexOf('"', at) - at - 7));
            EXPECT_EQ(QImage::fromData(held).size(), *c.kept);
            EXPECT_EQ(held != c.picture && held.startsWith("\x89PNG"), c.rewritten);
        }
    }
    EXPECT_TRUE(SelfContainedSvg::from(holding(small))->contains(small.toBase64())) << "kept as it stands";
    QByteArray many = holding(test::pngOf(1024, 1024));
    const QByteArray oneMore = many.mid(many.indexOf("<image"), many.indexOf("</svg>") - many.indexOf("<image"));
    many.insert(many.indexOf("</svg>"), oneMore.repeated(9));
    const std::optional<QByteArray> own = SelfContainedSvg::from(many);
    ASSERT_TRUE(own);
    EXPECT_TRUE(QSvgRenderer(*own).isValid());
    EXPECT_EQ(own->count("base64,"), 4) << "10 pictures of 1024 x 1024 within 16 MiB decoded";

    // Pictures each costing about a tenth of the line, as many as cost it eight times over together
    // (both measured here): some stay as they stand, as many as cost less than the line together, and
    // the others are written back decoded; every one is held. Each alone is far under the line and all
    // together far over it, so that the count holds where they cost eight times more or less.
    const auto line = InlineBudget::cheapDecodes;
    const QByteArray costly = test::progressiveJpegCosting({160, 160}, line / 10);
    const auto cost = test::threadCost([&] { BoundedDecode::image(costly, 1024, nullptr, nullptr, std::chrono::minutes(5)); });
    const int pictures = std::clamp(int(std::ceil(8 * std::chrono::duration<double>(line) / cost)), 16, 128);
    QByteArray document = holding(costly);
    const QByteArray image = document.mid(document.indexOf("<image"), document.indexOf("</svg>") - document.indexOf("<image"));
    document.insert(document.indexOf("</svg>"), image.repeated(pictures - 1));
    const std::optional<QByteArray> sealed = SelfContainedSvg::from(document);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->count("base64,"), pictures);
    const qsizetype asTheyStand = sealed->count(costly.toBase64());
    EXPECT_GE(asTheyStand, 1);
    EXPECT_LT(asTheyStand, pictures) << "pictures costing the line eight times over together";
    EXPECT_EQ(sealed->count("data:image/png;base64,"), pictures - asTheyStand);
}
