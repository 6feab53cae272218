#pragma once

#include <QString>

#include <functional>

namespace tessarune {

// Gives back what drawing a window left behind once that window is gone: Qt's shared pixmap cache,
// what an idle program hands back (below) and the clean pages of the widget toolkit's code that the
// window ran. Returns the bytes of file pages advised.
qint64 giveBackViewMemory();

// What a program that has drawn what it keeps drawn (such as the ring's icons after its warm-up, in
// the pixmap cache) hands back while it waits: the font-file pages, the program's relocation table,
// the code pages that start-up ran and the freed heap.
qint64 giveBackIdleMemory();

// Hands back the resident pages of this process's private file mappings, listed in a /proc/<pid>/smaps
// text, whose file `wanted` accepts and whose pages were never written: code and read-only data. The
// pages of the program's and its loaded libraries' read-only segments are unmapped (they stay in the
// system's file cache, and a page touched again is mapped back from there); any other range is only
// reclaimed, so a page written since the text was read keeps its content. Returns the bytes advised.
qint64 dropCleanFilePages(const QString& smapsText, const std::function<bool(const QString& path)>& wanted);

// The program's own file and the storage libraries that reading the stores at start-up ran (and
// that only a store write runs again): the files whose clean pages an idle program hands back.
bool isStartupCodeFile(const QString& path, const QString& programPath);

// Asks the kernel to reclaim the resident pages of this program's own relocation table, which the
// loader reads once as the program starts and nothing reads again. Returns the bytes advised.
qint64 dropRelocationTablePages();

// Asks the kernel to reclaim the resident pages of this process's read-only private mappings of font
// files listed in a /proc/<pid>/maps text. Returns the bytes of the mappings advised.
qint64 dropFontFilePages(const QString& mapsText);

} // namespace tessarune
