#pragma once

#include <QByteArray>
#include <QString>

namespace tessarune {

// Appending whole lines to a file that is only ever appended to. Each line goes out in one write on
// a descriptor opened for appending and is flushed to the disk before the call returns, so a crash
// can cut at most the line being written, never an earlier one; a line that could not be written
// whole is taken back, and a line always starts on a fresh line, after a torn last line too. Safe to
// call from any thread.
class AppendOnlyFile {
public:
    AppendOnlyFile() = delete;

    // Appends `line` and a line break, creating the file (mode 0600) when missing. Returns an empty
    // text on success, else what went wrong.
    static QString appendLine(const QString& path, const QByteArray& line);
};

} // namespace tessarune
