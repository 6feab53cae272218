#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <vector>

namespace tessarune {

struct LogEntry {
    QtMsgType type;
    QString category;
    QString message;
};

// The process's message handler: every line goes to stderr, and to each live LogCapture. Standard
// error is written by a LogWriter of its own (a queue of `queueBytes`), so that a log line never
// waits for its reader; what is queued is flushed as the process exits, at most for the exit's limit.
class LogSink {
public:
    static constexpr std::size_t queueBytes = 256 * 1024;

    static void install();
    // Queues bytes as they stand (a result line, a timing mark) behind the log lines before them.
    static void writeRaw(const QByteArray& bytes);
    // Waits until what is queued has been written, at most `limit`; false when it was not.
    static bool flush(std::chrono::milliseconds limit);
    // How long the exit waits for the queued lines (a normal end, exit(), a fatal message).
    static void setExitFlushLimit(std::chrono::milliseconds limit);
    static std::chrono::milliseconds exitFlushLimit();
    // One attempt that never waits, async-signal-safe: the last line of a process that ends at once.
    static void writeAtOnce(const char* bytes, std::size_t size);
};

// Records the log lines written while it lives (tests assert on them).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    // Lines whose message is exactly `message` (optionally only in one category suffix, e.g. "app").
    int count(const QString& message, const QString& categorySuffix = {}) const;
    bool contains(const QString& message, const QString& categorySuffix = {}) const {
        return count(message, categorySuffix) > 0;
    }
    // Lines whose message contains `fragment`.
    int countContaining(const QString& fragment) const;
    void clear();

    void record(const LogEntry& entry);

private:
    mutable std::vector<LogEntry> m_entries;
};

} // namespace tessarune
