#include "DesignSystem/MemoryRelief.hpp"

#include <QFile>
#include <QList>
#include <QPixmap>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace tessarune;

namespace {

// A font file of `content`, mapped as the font engine maps its files: read-only and private.
struct ReliefFontMapping {
    QTemporaryDir dir;
    QString path;
    QByteArray content;
    const char* mapped = nullptr;

    explicit ReliefFontMapping(QByteArray bytes)
        : content(std::move(bytes)) {
        path = dir.filePath(QStringLiteral("Relief Test.ttf"));
        QFile font(path);
        if (!dir.isValid() || !font.open(QIODevice::WriteOnly) || font.write(content) != content.size()) {
            return;
        }
        font.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        void* mapping = ::mmap(nullptr, size_t(content.size()), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        mapped = mapping == MAP_FAILED ? nullptr : static_cast<const char*>(mapping);
    }
    ~ReliefFontMapping() {
        if (mapped) {
            ::munmap(const_cast<char*>(mapped), size_t(content.size()));
        }
    }
    bool readsAsWritten() const { return mapped && QByteArray(mapped, content.size()) == content; }
};

} // namespace

// What a closed window drew with is handed back: the shared pixmap cache empties and a read-only
// font mapping stays readable, unchanged, while other mappings and lines that are not font files are
// left alone.
TEST(MemoryRelief, EmptiesThePixmapCacheAndAdvisesOnlyReadOnlyFontMappings) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("relief-test"), pixmap));

    QByteArray bytes(64 * 1024, 'x');
    bytes[12345] = 'y';
    const ReliefFontMapping font(bytes);
    ASSERT_TRUE(font.readsAsWritten());
    const QByteArray& content = font.content;
    const QString& fontPath = font.path;
    const QTemporaryDir& dir = font.dir;
    const char* mapped = font.mapped;

    const qint64 advised = giveBackViewMemory();
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("relief-test"), &found));
    EXPECT_GE(advised, content.size());
    EXPECT_TRUE(font.readsAsWritten());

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
    EXPECT_TRUE(font.readsAsWritten());
}

// Once the program waits in the background, the font pages go back but what it keeps drawn (the
// ring's decoded icons, in the pixmap cache) stays, and a font stays readable as it was.
TEST(MemoryRelief, WhileIdleAdvisesFontPagesAndKeepsThePixmapCache) {
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("idle-relief-icon"), icon));
    QByteArray bytes(32 * 1024, 'a');
    bytes[20000] = 'b';
    const ReliefFontMapping font(bytes);
    ASSERT_TRUE(font.readsAsWritten());

    EXPECT_GE(giveBackIdleMemory(), font.content.size());
    QPixmap found;
    EXPECT_TRUE(QPixmapCache::find(QStringLiteral("idle-relief-icon"), &found));
    EXPECT_TRUE(font.readsAsWritten());
    QPixmapCache::remove(QStringLiteral("idle-relief-icon"));
}

// An idle program unmaps the never-written pages of the files it names (its own code, the storage
// libraries, fonts): they read back as they were, while a mapping holding private copies, a writable
// or shared one and the files it does not name are left alone.
TEST(MemoryRelief, UnmapsOnlyNeverWrittenPrivatePagesOfTheNamedFiles) {
    QByteArray bytes(64 * 1024, 'c');
    bytes[40000] = 'd';
    const ReliefFontMapping file(bytes);
    ASSERT_TRUE(file.readsAsWritten());
    const quintptr start = quintptr(file.mapped);
    const auto smaps = [&](const char* perms, const QString& path, const char* privateDirty) {
        return QStringLiteral("%1-%2 %3 00000000 fe:00 1 %4\nRss: 64 kB\nPrivate_Dirty: %5 kB\nAnonymous: 0 kB\n"
                              "VmFlags: rd mr mw me\n")
            .arg(start, 0, 16)
            .arg(start + quintptr(bytes.size()), 0, 16)
            .arg(QLatin1String(perms), path, QLatin1String(privateDirty));
    };
    const auto named = [&](const QString& path) { return path == file.path; };
    struct Case {
        const char* what;
        QString smaps;
        qint64 dropped;
    };
    const Case cases[] = {
        {"read-only, never written", smaps("r--p", file.path, "0"), bytes.size()},
        {"code, never written", smaps("r-xp", file.path, "0"), bytes.size()},
        {"holding written pages", smaps("r--p", file.path, "4"), 0},
        {"writable", smaps("rw-p", file.path, "0"), 0},
        {"shared", smaps("r--s", file.path, "0"), 0},
        {"another file", smaps("r--p", file.dir.filePath(QStringLiteral("other.so")), "0"), 0},
        {"the last of two, the first written", smaps("r--p", file.path, "8") + smaps("r--p", file.path, "0"),
         bytes.size()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dropCleanFilePages(c.smaps, named), c.dropped) << c.what;
        EXPECT_TRUE(file.readsAsWritten()) << c.what;
    }

    const QString program = QStringLiteral("/opt/tessarune/bin/tessarune");
    for (const auto& [path, wanted] : {std::pair{program, true},
                                       std::pair{QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0.8.6"), true},
                                       std::pair{QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Sql.so.6.4.2"), true},
                                       std::pair{QStringLiteral("/usr/lib/qt6/plugins/sqldrivers/libqsqlite.so"), true},
                                       std::pair{QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6"), false},
                                       std::pair{QStringLiteral("/opt/tessarune/bin/tessarune-helper"), false}}) {
        EXPECT_EQ(isStartupCodeFile(path, program), wanted) << qPrintable(path);
    }
    EXPECT_FALSE(isStartupCodeFile(QString(), QString()));
}

// The smaps text is read before the pages are advised: a page written after that reading (here a
// private copy made while the mapping was writable, which then went back to read-only, so the stale
// text still shows it clean) keeps its written bytes instead of falling back to the file's.
TEST(MemoryRelief, PagesWrittenSinceTheReadingKeepTheirBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.so"));
    const long page = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 0);
    const QByteArray onDisk(4 * page, 'f');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(onDisk), onDisk.size());
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapping = ::mmap(nullptr, size_t(onDisk.size()), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapping, MAP_FAILED);
    char* bytes = static_cast<char*>(mapping);
    const auto unmap = qScopeGuard([&] { ::munmap(mapping, size_t(onDisk.size())); });
    const QByteArray written(onDisk.size(), 'w');
    std::memcpy(bytes, written.constData(), size_t(written.size()));
    ASSERT_EQ(::mprotect(mapping, size_t(onDisk.size()), PROT_READ), 0);

    const quintptr start = quintptr(mapping);
    const QString staleReading = QStringLiteral("%1-%2 r--p 00000000 fe:00 1 %3\nPrivate_Dirty: 0 kB\nAnonymous: 0 kB\n")
                                     .arg(start, 0, 16)
                                     .arg(start + quintptr(onDisk.size()), 0, 16)
                                     .arg(path);
    dropCleanFilePages(staleReading, [&](const QString& named) { return named == path; });
    EXPECT_TRUE(QByteArray(bytes, written.size()) == written) << "the written pages were dropped";
}

namespace {

// The first mapping of this process whose line has `perms` and whose file path contains `part`.
struct OwnMapping {
    quintptr start = 0;
    quintptr end = 0;
    QString path;
};
std::optional<OwnMapping> ownMapping(const char* perms, const QString& part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == perms && fields[5].contains(part.toUtf8())) {
            const QList<QByteArray> range = fields[0].split('-');
            return OwnMapping{quintptr(range.value(0).toULongLong(nullptr, 16)), quintptr(range.value(1).toULongLong(nullptr, 16)),
                              QString::fromUtf8(fields[5])};
        }
    }
    return std::nullopt;
}
qint64 residentKb(const OwnMapping& mapping) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return -1;
    }
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QByteArray first = line.left(line.indexOf(' '));
        if (!first.endsWith(':')) { // "start-end perms offset dev inode path"
            inside = first.left(first.indexOf('-')).toULongLong(nullptr, 16) == mapping.start;
        } else if (inside && first == "Rss:") {
            return line.mid(4).simplified().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

} // namespace

// The read-only segments of a library the program has loaded stay in place until it ends: their pages
// are unmapped, where reclaiming would leave them resident (the kernel reclaims only pages of files the
// user may write, and none that another process maps too).
TEST(MemoryRelief, UnmapsTheCodeOfALoadedLibraryThatReclaimingWouldLeave) {
    const std::optional<OwnMapping> code = ownMapping("r-xp", QStringLiteral("/libQt6Sql.so"));
    ASSERT_TRUE(code);
    for (quintptr page = code->start; page < code->end; page += 4096) {
        (void)*reinterpret_cast<const volatile char*>(page); // resident, as code that ran
    }
    ASSERT_GT(residentKb(*code), 64);
    const QString reading = QStringLiteral("%1-%2 r-xp 00000000 fe:00 1 %3\nPrivate_Dirty: 0 kB\nAnonymous: 0 kB\n")
                                .arg(code->start, 0, 16)
                                .arg(code->end, 0, 16)
                                .arg(code->path);
    EXPECT_EQ(dropCleanFilePages(reading, [](const QString&) { return true; }), qint64(code->end - code->start));
    EXPECT_LT(residentKb(*code), 64) << "of " << (code->end - code->start) / 1024 << " kB";
}
