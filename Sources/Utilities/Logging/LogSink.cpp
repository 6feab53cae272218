/*
 * Routes Qt's messages to the live captures and to standard error. The handler records a message
 * in each registered LogCapture under one mutex, then formats it as "category [level] text" and
 * queues it on a LogWriter made at first use. That same mutex guards the list of captures and the
 * entries they hold, while the writer pointer and the exit limit are atomics. A fatal message is
 * flushed before the process aborts.
 */
#include "Utilities/Logging/LogSink.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/LogWriter.hpp"

#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace tessarune {

namespace {

// A function-local static, so it is ready even for code that logs during static initialization.
QMutex& sinkMutex() {
    static QMutex mutex;
    return mutex;
}

std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}

bool quietStderr() {
    static const bool quiet = qEnvironmentVariableIsSet("TESSARUNE_QUIET_LOG");
    return quiet;
}

// Standard error's writer: made once and never released, so that it outlives every static
// destructor that logs and a last line written from a signal handler finds it.
std::atomic<LogWriter*> standardError{nullptr};
std::atomic<long long> exitFlushMs{1000};

// The first call makes the writer and registers the flush at exit; call_once keeps threads that
// log first at the same moment from making two.
LogWriter& stream() {
    static std::once_flag made;
    std::call_once(made, [] {
        auto* writer = new LogWriter(STDERR_FILENO, LogSink::queueBytes, [](std::uint64_t dropped) {
            return (AppLog::subsystem() + QStringLiteral(".app [warning] %1 log lines dropped: standard error took none of them in time\n")
                                            .arg(dropped))
                .toStdString();
        });
        standardError.store(writer);
        std::atexit([] { LogSink::flush(LogSink::exitFlushLimit()); });
    });
    return *standardError.load();
}

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fault";
    }
    return "info";
}

// Captures get the message even when standard error is quiet; a fatal one is printed regardless.
void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromUtf8(context.category ? context.category : "default");
    {
        // Held only while recording, and released before the line is queued. The mutex is not
        // recursive, so nothing that runs under it may log.
        QMutexLocker lock(&sinkMutex());
        for (LogCapture* capture : captures()) {
            capture->record(LogEntry{type, category, message});
        }
    }
    if (!quietStderr() || type == QtFatalMsg) {
        LogSink::writeRaw((category + QStringLiteral(" [") + QLatin1String(levelName(type)) + QStringLiteral("] ") +
                           message + u'\n')
                              .toUtf8());
    }
    if (type == QtFatalMsg) {
        // abort() does not run the atexit handlers, so the queue has to be flushed here.
        LogSink::flush(LogSink::exitFlushLimit());
        std::abort();
    }
}

} // namespace

// May be called repeatedly: the writer is made once and the same handler is set again. Making it
// here also lets writeAtOnce find it later.
void LogSink::install() {
    stream();
    qInstallMessageHandler(handler);
}

void LogSink::writeRaw(const QByteArray& bytes) {
    stream().write(bytes.toStdString());
}

bool LogSink::flush(std::chrono::milliseconds limit) {
    return stream().flush(limit);
}

void LogSink::setExitFlushLimit(std::chrono::milliseconds limit) {
    exitFlushMs.store(limit.count());
}

std::chrono::milliseconds LogSink::exitFlushLimit() {
    return std::chrono::milliseconds(exitFlushMs.load());
}

// Only loads the pointer and never makes the writer, as allocating is not allowed in a signal
// handler; before the first use of stream() the bytes are dropped.
void LogSink::writeAtOnce(const char* bytes, std::size_t size) {
    if (const LogWriter* writer = standardError.load()) {
        writer->writeAtOnce(bytes, size);
    }
}

LogCapture::LogCapture() {
    LogSink::install();
    QMutexLocker lock(&sinkMutex());
    captures().push_back(this);
}

// Unregisters under the mutex the handler holds while recording, so no message reaches this
// capture afterwards.
LogCapture::~LogCapture() {
    QMutexLocker lock(&sinkMutex());
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LogCapture::record(const LogEntry& entry) {
    m_entries.push_back(entry); // called with the sink mutex held
}

std::vector<LogEntry> LogCapture::entries() const {
    QMutexLocker lock(&sinkMutex());
    return m_entries;
}

// The dot is part of the match: the suffix "app" finds "x.app" but not "x.webapp".
int LogCapture::count(const QString& message, const QString& categorySuffix) const {
    QMutexLocker lock(&sinkMutex());
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&](const LogEntry& e) {
        return e.message == message &&
               (categorySuffix.isEmpty() || e.category.endsWith(u'.' + categorySuffix));
    }));
}

int LogCapture::countContaining(const QString& fragment) const {
    QMutexLocker lock(&sinkMutex());
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [&](const LogEntry& e) { return e.message.contains(fragment); }));
}

void LogCapture::clear() {
    QMutexLocker lock(&sinkMutex());
    m_entries.clear();
}

} // namespace tessarune
