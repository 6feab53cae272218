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

// Once the program waits in the background, the pages of the font files go back but what it keeps
// drawn (the ring's decoded icons, in the pixmap cache) stays, and a font stays readable as it was.
TEST(IdleMemoryRelief, AdvisesFontPagesAndKeepsThePixmapCache) {
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("idle-relief-icon"), icon));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fontPath = dir.filePath(QStringLiteral("IdleRelief.otf"));
    QByteArray content(32 * 1024, 'a');
    content[20000] = 'b';
    {
        QFile font(fontPath);
        ASSERT_TRUE(font.open(QIODevice::WriteOnly));
        font.write(content);
    }
    const int fd = ::open(QFile::encodeName(fontPath).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapping = ::mmap(nullptr, size_t(content.size()), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapping, MAP_FAILED);
    const auto* mapped = static_cast<const char*>(mapping);
    ASSERT_EQ(mapped[20000], 'b');

    EXPECT_GE(giveBackIdleMemory(), content.size());
    QPixmap found;
    EXPECT_TRUE(QPixmapCache::find(QStringLiteral("idle-relief-icon"), &found));
    EXPECT_EQ(QByteArray(mapped, content.size()), content);

    ::munmap(mapping, size_t(content.size()));
    QPixmapCache::remove(QStringLiteral("idle-relief-icon"));
}
