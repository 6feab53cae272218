#include "DesignSystem/MemoryRelief.hpp"

#include <QFile>
#include <QPixmapCache>
#include <QStringList>

#include <algorithm>

#include <malloc.h>
#include <sys/mman.h>

namespace tessarune {

qint64 dropFontFilePages(const QString& mapsText) {
    static const QStringList fontSuffixes{QStringLiteral(".ttf"), QStringLiteral(".ttc"), QStringLiteral(".otf"),
                                          QStringLiteral(".otc"), QStringLiteral(".pfb")};
    qint64 dropped = 0;
    for (const QString& line : mapsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "start-end perms offset dev inode path"
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() < 6 || fields[1] != QLatin1String("r--p")) {
            continue; // only pages never written: they read back from the file as they were
        }
        const QString path = fields.mid(5).join(QLatin1Char(' '));
        if (!path.startsWith(QLatin1Char('/')) ||
            std::none_of(fontSuffixes.begin(), fontSuffixes.end(),
                         [&](const QString& suffix) { return path.endsWith(suffix, Qt::CaseInsensitive); })) {
            continue;
        }
        const QStringList range = fields[0].split(QLatin1Char('-'));
        bool startOk = false;
        bool endOk = false;
        const quintptr start = range.value(0).toULongLong(&startOk, 16);
        const quintptr end = range.value(1).toULongLong(&endOk, 16);
        if (!startOk || !endOk || end <= start) {
            continue;
        }
        // A hint that loses nothing, even were the mapping to change meanwhile: pages are read again
        // from the file (or swapped back) when touched.
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT) == 0) {
            dropped += qint64(end - start);
        }
    }
    return dropped;
}

qint64 giveBackIdleMemory() {
    qint64 dropped = 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        dropped = dropFontFilePages(QString::fromUtf8(maps.readAll()));
    }
    malloc_trim(0);
    return dropped;
}

qint64 giveBackViewMemory() {
    QPixmapCache::clear();
    return giveBackIdleMemory();
}

} // namespace tessarune
