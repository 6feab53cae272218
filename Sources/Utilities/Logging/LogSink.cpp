#include "Utilities/Logging/LogSink.hpp"

#include <QMutex>

#include <algorithm>
#include <cstdio>

namespace tessarune {

namespace {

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

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromUtf8(context.category ? context.category : "default");
    {
        QMutexLocker lock(&sinkMutex());
        for (LogCapture* capture : captures()) {
            capture->record(LogEntry{type, category, message});
        }
    }
    if (!quietStderr() || type == QtFatalMsg) {
        const QByteArray line = (category + QStringLiteral(" [") + QLatin1String(levelName(type)) +
                                 QStringLiteral("] ") + message + u'\n')
                                    .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    if (type == QtFatalMsg) {
        std::abort();
    }
}

} // namespace

void LogSink::install() {
    qInstallMessageHandler(handler);
}

LogCapture::LogCapture() {
    LogSink::install();
    QMutexLocker lock(&sinkMutex());
    captures().push_back(this);
}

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
