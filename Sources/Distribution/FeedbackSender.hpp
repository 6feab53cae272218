#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tessarune {

class URLOpenerProtocol;

// Writes to the program's maker.
class FeedbackSender {
public:
    virtual ~FeedbackSender() = default;
    virtual QCoro::Task<> send(QString subject, QString body, bool attachSystemInfo) = 0;
};

// The facts about the running program and system that a feedback mail carries.
struct SystemInfo {
    QString shortVersion; // empty when unknown
    QString build;        // empty when unknown
    QString osVersion;    // major.minor.patch
    QString locale;

    static SystemInfo current();
    // "- App: Tessarune 1.2 (3)" and "- Linux: 6.1.0" lines; unknown versions are written "?".
    QString appAndSystemLines() const;
};

// A new mail message in the desktop's mail program, through a mailto: URL handed to the URL opener;
// a mail that cannot be opened is logged by the opener and otherwise ignored.
class MailtoFeedbackSender final : public FeedbackSender {
public:
    MailtoFeedbackSender(QString email, std::shared_ptr<URLOpenerProtocol> urls);

    const QString& email() const { return m_email; }
    QCoro::Task<> send(QString subject, QString body, bool attachSystemInfo) override;

    // The text of the message: the body, then an empty line and the system lines when asked.
    static QString mailText(const QString& body, bool attachSystemInfo, const SystemInfo& info);
    // mailto:<email>?subject=...&body=... with each value percent-encoded as a query value (UTF-8);
    // invalid when the address cannot form a URL.
    static QUrl mailtoURL(const QString& email, const QString& subject, const QString& body);

private:
    QString m_email;
    std::shared_ptr<URLOpenerProtocol> m_urls;
};

} // namespace tessarune
