#pragma once

#include "Utilities/SerialExecutor.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace tessarune {

// Appends time-stamped lines to a log file and keeps it bounded: a write that finds the file above
// maxBytes first moves it to "<file>.1" (one generation) and starts it anew. Writes run one at a time
// on the sink's own thread and never fail; a line that cannot be written is lost.
class FileLogSink {
public:
    // Without a path: app.log in $XDG_STATE_HOME/Tessarune, whose folder is made here.
    FileLogSink(std::optional<QString> filePath, std::int64_t maxBytes);
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;

    // The process-wide sink at the default location, rotated above 1,000,000 bytes; never released.
    static FileLogSink& shared();

    QCoro::Task<> write(QString message);
    QString url() const { return m_filePath; }

    // "[2026-12-11T14:43:46Z] message\n" in UTF-8; the time is taken in UTC to whole seconds.
    static QByteArray formatLine(const QDateTime& time, const QString& message);

private:
    void append(const QString& message);
    void rotateIfNeeded();

    const QString m_filePath;
    const std::int64_t m_maxBytes;
    SerialExecutor m_executor;
};

} // namespace tessarune
