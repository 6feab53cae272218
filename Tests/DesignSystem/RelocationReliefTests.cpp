#include "DesignSystem/MemoryRelief.hpp"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <unistd.h>

using namespace tessarune;

namespace {

[[noreturn]] void reliefThrow(const std::string& what) { throw std::runtime_error(what); }

} // namespace

// The loader's relocation table is read once at start: its pages are handed back, they lie in the
// program's read-only mapping of its own file, and the program goes on working, unwinding included
// (whose tables sit beside the relocations).
TEST(MemoryRelief, HandsBackTheProgramsRelocationTableAndKeepsWorking) {
    const qint64 advised = dropRelocationTablePages();
    const long page = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(advised, 0);
    EXPECT_EQ(advised % page, 0);

    // No more than a read-only mapping of the program's own file holds (another copy of this binary
    // running keeps the pages it shares).
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    bool readOnlyMappingOfOwnFile = false;
    for (const QString& line : QString::fromUtf8(maps.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() >= 6 && fields[1] == QLatin1String("r--p") && fields.mid(5).join(QLatin1Char(' ')) == exe) {
            const QStringList range = fields[0].split(QLatin1Char('-'));
            const quintptr start = range.value(0).toULongLong(nullptr, 16);
            const quintptr end = range.value(1).toULongLong(nullptr, 16);
            readOnlyMappingOfOwnFile = readOnlyMappingOfOwnFile || end - start >= quintptr(advised);
        }
    }
    EXPECT_TRUE(readOnlyMappingOfOwnFile);

    EXPECT_EQ(dropRelocationTablePages(), advised) << "asking again is harmless";
    try {
        reliefThrow("unwinds");
        FAIL() << "not thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "unwinds");
    }
}
