#pragma once

#include "Utilities/Result.hpp"

#include <QByteArray>
#include <QString>

namespace tessarune {

// Reads a file that comes from outside (a picked file, a stored icon, a desktop entry's icon) without
// ever blocking on it: only a regular file is read, as seen on the open descriptor itself, so that a
// FIFO, a terminal or a device swapped in under the name is refused instead of waited on or read
// without end. Any thread.
namespace SafeFileRead {

enum class Failure { missing, notRegularFile, tooLarge, unreadable };

// The whole content of the regular file at `path`, at most `maximumBytes` long.
Result<QByteArray, Failure> regularFile(const QString& path, qint64 maximumBytes);

// A short English reason for the log and the failure line.
const char* describe(Failure failure);

} // namespace SafeFileRead

} // namespace tessarune
