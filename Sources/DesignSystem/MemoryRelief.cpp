#include "DesignSystem/MemoryRelief.hpp"

#include <QFile>
#include <QFileInfo>
#include <QPixmapCache>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

#include <cstring>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tessarune {

namespace {

bool isFontFile(const QString& path) {
    static const QStringList fontSuffixes{QStringLiteral(".ttf"), QStringLiteral(".ttc"), QStringLiteral(".otf"),
                                          QStringLiteral(".otc"), QStringLiteral(".pfb")};
    return std::any_of(fontSuffixes.begin(), fontSuffixes.end(),
                       [&](const QString& suffix) { return path.endsWith(suffix, Qt::CaseInsensitive); });
}

} // namespace

qint64 dropFontFilePages(const QString& mapsText) {
    qint64 dropped = 0;
    for (const QString& line : mapsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "start-end perms offset dev inode path"
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() < 6 || fields[1] != QLatin1String("r--p")) {
            continue; // only pages never written: they read back from the file as they were
        }
        const QString path = fields.mid(5).join(QLatin1Char(' '));
        if (!path.startsWith(QLatin1Char('/')) || !isFontFile(path)) {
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

namespace {

// Where the running program's file placed a section, relative to its load address; absent when the
// file has no such section or cannot be read as a 64-bit ELF file.
std::optional<std::pair<quintptr, quintptr>> ownSection(const char* name) {
    QFile file(QStringLiteral("/proc/self/exe"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Elf64_Ehdr header{};
    if (file.read(reinterpret_cast<char*>(&header), sizeof(header)) != qint64(sizeof(header)) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
        return std::nullopt;
    }
    const qint64 tableBytes = qint64(header.e_shnum) * qint64(sizeof(Elf64_Shdr));
    if (!file.seek(qint64(header.e_shoff))) {
        return std::nullopt;
    }
    const QByteArray table = file.read(tableBytes);
    if (table.size() != tableBytes) {
        return std::nullopt;
    }
    const auto section = [&](int index) {
        Elf64_Shdr entry{};
        std::memcpy(&entry, table.constData() + qsizetype(index) * qsizetype(sizeof(Elf64_Shdr)), sizeof(entry));
        return entry;
    };
    const Elf64_Shdr namesHeader = section(header.e_shstrndx);
    if (namesHeader.sh_size > 1024 * 1024 || !file.seek(qint64(namesHeader.sh_offset))) {
        return std::nullopt;
    }
    const QByteArray names = file.read(qint64(namesHeader.sh_size));
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr entry = section(i);
        if (entry.sh_name < quint64(names.size()) && std::strcmp(names.constData() + entry.sh_name, name) == 0 &&
            entry.sh_addr != 0 && (entry.sh_flags & SHF_WRITE) == 0) {
            return std::make_pair(quintptr(entry.sh_addr), quintptr(entry.sh_addr + entry.sh_size));
        }
    }
    return std::nullopt;
}

// The address the program's own file was loaded at.
quintptr ownLoadAddress() {
    quintptr address = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<quintptr*>(data) = quintptr(info->dlpi_addr);
            return 1; // the first is the program itself
        },
        &address);
    return address;
}

// Whether [start, end) lies wholly in a never-written segment (code, read-only data) of the program or
// of a shared object that stays loaded until the process ends (pinned here): no other mapping can then
// take those addresses, so dropping the pages there can only lose what the file gives back again.
bool isLifelongReadOnlySegment(quintptr start, quintptr end) {
    const auto objectAt = [](quintptr address) -> link_map* {
        Dl_info info{};
        link_map* object = nullptr;
        if (::dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0) {
            return nullptr;
        }
        return object;
    };
    link_map* object = objectAt(start);
    if (object == nullptr) {
        return false;
    }
    if (object->l_name != nullptr && object->l_name[0] != '\0') { // not the program itself
        void* pinned = ::dlopen(object->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        if (pinned == nullptr) {
            return false;
        }
        ::dlclose(pinned); // it stays loaded all the same
        if (objectAt(start) != object) {
            return false; // unloaded before it was pinned
        }
    }
    struct Search {
        link_map* object;
        quintptr start;
        quintptr end;
        bool found = false;
    } search{object, start, end};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            const char* name = info->dlpi_name ? info->dlpi_name : "";
            const char* wanted = search->object->l_name ? search->object->l_name : "";
            if (quintptr(info->dlpi_addr) != quintptr(search->object->l_addr) || std::strcmp(name, wanted) != 0) {
                return 0;
            }
            const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) {
                    continue;
                }
                const quintptr first = quintptr(info->dlpi_addr) + segment.p_vaddr;
                const quintptr from = first / page * page;
                const quintptr to = (first + segment.p_filesz + page - 1) / page * page;
                search->found = search->found || (search->start >= from && search->end <= to);
            }
            return 1;
        },
        &search);
    return search.found;
}

} // namespace

qint64 dropRelocationTablePages() {
    const std::optional<std::pair<quintptr, quintptr>> section = ownSection(".rela.dyn");
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!section || pageSize <= 0) {
        return 0;
    }
    // Only the pages wholly inside: those at its ends hold other read-only data too.
    const quintptr page = quintptr(pageSize);
    const quintptr base = ownLoadAddress();
    const quintptr start = (base + section->first + page - 1) / page * page;
    const quintptr end = (base + section->second) / page * page;
    if (end <= start) {
        return 0;
    }
    // Pages of the file that were never written: the kernel reads them again should anything touch them.
    return ::madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT) == 0 ? qint64(end - start) : 0;
}

qint64 dropCleanFilePages(const QString& smapsText, const std::function<bool(const QString& path)>& wanted) {
    struct Mapping {
        quintptr start = 0;
        quintptr end = 0;
        bool candidate = false;
        bool written = false;
    };
    qint64 dropped = 0;
    std::optional<Mapping> current;
    const auto finish = [&] {
        // Only a mapping none of whose pages holds a private copy. The text was read before, so the range
        // may hold other pages by now: its pages are dropped only where no other mapping can have taken
        // it, and elsewhere reclaimed, which keeps what they hold (the kernel reclaims only pages of files
        // this user may write, and none that another process maps too).
        if (current && current->candidate && !current->written &&
            ::madvise(reinterpret_cast<void*>(current->start), current->end - current->start,
                      isLifelongReadOnlySegment(current->start, current->end) ? MADV_DONTNEED : MADV_PAGEOUT) == 0) {
            dropped += qint64(current->end - current->start);
        }
        current.reset();
    };
    for (const QString& line : smapsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.isEmpty()) {
            continue;
        }
        if (fields[0].endsWith(QLatin1Char(':'))) {
            // "Private_Dirty:   12 kB" and the like, of the mapping above.
            static const QStringList writtenFields{QStringLiteral("Private_Dirty:"), QStringLiteral("Anonymous:"),
                                                   QStringLiteral("Swap:")};
            if (current && writtenFields.contains(fields[0]) && fields.value(1) != QLatin1String("0")) {
                current->written = true;
            }
            continue;
        }
        // "start-end perms offset dev inode path": a new mapping.
        finish();
        const QStringList range = fields[0].split(QLatin1Char('-'));
        bool startOk = false;
        bool endOk = false;
        Mapping mapping;
        mapping.start = range.value(0).toULongLong(&startOk, 16);
        mapping.end = range.value(1).toULongLong(&endOk, 16);
        const QString perms = fields.value(1);
        const QString path = fields.size() >= 6 ? fields.mid(5).join(QLatin1Char(' ')) : QString();
        mapping.candidate = range.size() == 2 && startOk && endOk && mapping.end > mapping.start &&
                            (perms == QLatin1String("r--p") || perms == QLatin1String("r-xp")) &&
                            path.startsWith(QLatin1Char('/')) && wanted(path);
        current = mapping;
    }
    finish();
    return dropped;
}

bool isStartupCodeFile(const QString& path, const QString& programPath) {
    static const QStringList storageLibraries{QStringLiteral("/libsqlite3.so"), QStringLiteral("/libQt6Sql.so"),
                                              QStringLiteral("/sqldrivers/")};
    return (!programPath.isEmpty() && path == programPath) ||
           std::any_of(storageLibraries.begin(), storageLibraries.end(),
                       [&](const QString& part) { return path.contains(part); });
}

namespace {

// What an idle program hands back, and the clean pages of the files `alsoWanted` accepts.
qint64 handBack(const std::function<bool(const QString& path)>& alsoWanted) {
    qint64 dropped = 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        dropped = dropFontFilePages(QString::fromUtf8(maps.readAll()));
    }
    dropped += dropRelocationTablePages();
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (smaps.open(QIODevice::ReadOnly)) {
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        dropped += dropCleanFilePages(QString::fromUtf8(smaps.readAll()), [&](const QString& path) {
            return isStartupCodeFile(path, program) || isFontFile(path) || (alsoWanted && alsoWanted(path));
        });
    }
    malloc_trim(0);
    return dropped;
}

} // namespace

qint64 giveBackIdleMemory() {
    return handBack({});
}

qint64 giveBackViewMemory() {
    QPixmapCache::clear();
    // The widget code a window ran: the next window maps it back from the file cache.
    return handBack([](const QString& path) { return path.contains(QLatin1String("/libQt6Widgets.so")); });
}

} // namespace tessarune
