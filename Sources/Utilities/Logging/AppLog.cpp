/*
 * Turns log calls into Qt messages under a "subsystem.category" name. Each level method asks the
 * logger's own category whether the level is on, then sends the text through QMessageLogger to the
 * installed Qt message handler. The shared loggers are function-local statics, built on first use
 * with the subsystem fixed by the first call that needs it.
 */
#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QMessageLogger>

namespace tessarune {

// The name is stored in the Impl before the category is built on its bytes; "a.b" and "ui" give
// "a.b.ui". Copies of a Logger share this Impl.
Logger::Logger(const QString& subsystem, const QString& category, QtMsgType lowest) {
    auto impl = std::make_shared<Impl>();
    impl->subsystem = subsystem;
    impl->categoryName = category;
    impl->fullName = (subsystem + u'.' + category).toUtf8();
    impl->category = std::make_unique<QLoggingCategory>(impl->fullName.constData(), lowest);
    m_impl = std::move(impl);
}

void Logger::debug(const QString& message) const {
    if (category().isDebugEnabled()) {
        // QMessageLogger used directly does not consult the category, hence the check above;
        // noquote keeps the text free of added quotes and escapes.
        QMessageLogger(nullptr, 0, nullptr, category().categoryName()).debug().noquote() << message;
    }
}

void Logger::info(const QString& message) const {
    if (category().isInfoEnabled()) {
        QMessageLogger(nullptr, 0, nullptr, category().categoryName()).info().noquote() << message;
    }
}

// Comes out at info level, so turning info off silences notices too.
void Logger::notice(const QString& message) const {
    info(message);
}

void Logger::warning(const QString& message) const {
    if (category().isWarningEnabled()) {
        QMessageLogger(nullptr, 0, nullptr, category().categoryName()).warning().noquote() << message;
    }
}

void Logger::error(const QString& message) const {
    if (category().isCriticalEnabled()) {
        QMessageLogger(nullptr, 0, nullptr, category().categoryName()).critical().noquote() << message;
    }
}

// Sent as critical, not fatal, so that logging a fault does not end the process.
void Logger::fault(const QString& message) const {
    error(message);
}

// Computed once: an organization domain set after the first call has no effect, and a first call
// made before the application object exists settles on the fallback.
QString AppLog::subsystem() {
    // Linux has no bundle identifier; the application's desktop-file name plays it when set.
    static const QString value = [] {
        const QString id = QCoreApplication::instance() ? QCoreApplication::organizationDomain() : QString();
        return id.isEmpty() ? QStringLiteral("com.varnock.tessarune") : id;
    }();
    return value;
}

Logger AppLog::make(const QString& category, QtMsgType lowest) {
    return Logger(subsystem(), category, lowest);
}

const Logger& AppLog::app() {
    static const Logger logger = make(QStringLiteral("app"));
    return logger;
}

const Logger& AppLog::ui() {
    static const Logger logger = make(QStringLiteral("ui"));
    return logger;
}

const Logger& AppLog::data() {
    static const Logger logger = make(QStringLiteral("data"));
    return logger;
}

const Logger& AppLog::net() {
    static const Logger logger = make(QStringLiteral("net"));
    return logger;
}

const Logger& AppLog::dist() {
    static const Logger logger = make(QStringLiteral("distribution"));
    return logger;
}

} // namespace tessarune
