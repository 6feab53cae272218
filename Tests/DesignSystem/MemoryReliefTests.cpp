#include "DesignSystem/MemoryRelief.hpp"

#include <QFile>
#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace tessarune;

// What a closed window drew with is handed back: the shared pixmap cache empties and a read-only
// font mapping stays readable, unchanged, while other mappings and lines that are not font files are
// left alone.
TEST(MemoryRelief, EmptiesThePixmapCacheAndAdvisesOnlyReadOnlyFontMappings) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("relief-test"), pixmap));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fontPath = dir.filePath(QStringLiteral("Relief Test.ttf"));
    QByteArray content(64 * 1024, 'x');
    content[12345] = 'y';
    {
        QFile font(fontPath);
        ASSERT_TRUE(font.open(QIODevice::WriteOnly));
        font.write(content);
    }
    // As the font engine maps its files: read-only and private.
    const int fd = ::open(QFile::encodeName(fontPath).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapping = ::mmap(nullptr, size_t(content.size()), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapping, MAP_FAILED);
    const auto* mapped = static_cast<const unsigned char*>(mapping);
    ASSERT_EQ(mapped[12345], 'y');

    const qint64 advised = giveBackViewMemory();
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("relief-test"), &found));
    EXPECT_GE(advised, content.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mapped), content.size()), content);

    const quintptr start = quintptr(mapped);
    const auto line = [&](const char* perms, const QString& path) {
        return QStringLiteral("%1-%2 %3 00000000 fe:00 1 %4\n")
            .arg(start, 0, 16)
            .arg(start + quintptr(content.size()), 0, 16)
            .arg(QLatin1String(perms), path);
    };
    struct Case {
        const char* what;
        QString maps;
        qint64 advised;
    };
    const Case cases[] = {
        {"a read-only font file", line("r--p", fontPath), content.size()},
        {"a writable mapping", line("rw-p", fontPath), 0},
        {"a shared mapping", line("r--s", fontPath), 0},
        {"not a font file", line("r--p", dir.filePath(QStringLiteral("notes.txt"))), 0},
        {"no path", line("r--p", QString()), 0},
        {"a garbled range", QStringLiteral("zz-1 r--p 0 0 1 /x.ttf\n"), 0},
        {"an empty range", QStringLiteral("10-10 r--p 0 0 1 /x.ttf\n"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dropFontFilePages(c.maps), c.advised) << c.what;
    }
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mapped), content.size()), content);
    ::munmap(mapping, size_t(content.size()));
}
