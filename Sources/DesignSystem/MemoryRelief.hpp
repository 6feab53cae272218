#pragma once

#include <QString>

namespace tessarune {

// Gives back what drawing a window left behind once that window is gone: Qt's shared pixmap cache,
// the resident pages of the font files it read (read-only mappings, read again from the file when a
// glyph needs them) and the heap glibc keeps after frees. Returns the bytes of file pages advised.
qint64 giveBackViewMemory();

// The same without emptying the pixmap cache, for a program that has drawn what it keeps drawn (such
// as the ring's icons after its warm-up) and now waits: the font-file pages, the program's relocation
// table and the freed heap.
qint64 giveBackIdleMemory();

// Asks the kernel to reclaim the resident pages of this program's own relocation table, which the
// loader reads once as the program starts and nothing reads again. Returns the bytes advised.
qint64 dropRelocationTablePages();

// Asks the kernel to reclaim the resident pages of this process's read-only private mappings of font
// files listed in a /proc/<pid>/maps text. Returns the bytes of the mappings advised.
qint64 dropFontFilePages(const QString& mapsText);

} // namespace tessarune
