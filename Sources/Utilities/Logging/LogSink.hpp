#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace tessarune {

struct LogEntry {
    QtMsgType type;
    QString category;
    QString message;
};

// The process's message handler: every line goes to stderr, and to each live LogCapture.
class LogSink {
public:
    static void install();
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
