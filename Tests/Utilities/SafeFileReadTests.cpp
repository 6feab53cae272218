#include "Support/HostileFiles.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/SafeFileRead.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QFile>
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
