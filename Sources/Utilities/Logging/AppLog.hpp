#pragma once

#include <QLoggingCategory>
#include <QString>

#include <memory>

namespace tessarune {

// A named logger: subsystem + "." + category as a Qt logging category.
class Logger {
public:
    // Messages of `lowest` and above are on unless the logging rules say otherwise: a category
    // whose debug lines are only for a hunt starts at QtInfoMsg.
    Logger(const QString& subsystem, const QString& category, QtMsgType lowest = QtDebugMsg);

    const QLoggingCategory& category() const { return *m_impl->category; }
    QString subsystem() const { return m_impl->subsystem; }
    QString categoryName() const { return m_impl->categoryName; }

    void debug(const QString& message) const;
    void info(const QString& message) const;
    void notice(const QString& message) const; // the default level
    void warning(const QString& message) const;
    void error(const QString& message) const;
    void fault(const QString& message) const;

private:
    struct Impl {
        QString subsystem;
        QString categoryName;
        QByteArray fullName; // must outlive `category`, which keeps the pointer
        std::unique_ptr<QLoggingCategory> category;
    };
    std::shared_ptr<const Impl> m_impl;
};

// The program's loggers, all under one subsystem.
class AppLog {
public:
    static QString subsystem();
    static Logger make(const QString& category, QtMsgType lowest = QtDebugMsg);

    static const Logger& app();
    static const Logger& ui();
    static const Logger& data();
    static const Logger& net();
    static const Logger& dist();
};

} // namespace tessarune
