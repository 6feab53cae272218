/*
 * Sends feedback by handing a mailto address to the URL opener. `send` collects the system
 * details, lets `mailText` append them to the body if asked, has `mailtoURL` encode the result and
 * awaits the opener. An unusable recipient shows up as an empty URL, which ends the send quietly
 * before anything is opened.
 */
#include "Distribution/FeedbackSender.hpp"

#include "Distribution/AppVersion.hpp"
#include "Core/Services/Boundaries/URLOpenerProtocol.hpp"
#include "Core/Services/Implementations/URLOpenerError.hpp"

#include <QLocale>
#include <QSysInfo>
#include <QVersionNumber>

namespace tessarune {

namespace {

QString orUnknown(const QString& text) {
    return text.isEmpty() ? QStringLiteral("?") : text;
}

bool isPlainAddress(const QString& email) {
    // One address and nothing that would start a query or a fragment of its own.
    return !email.isEmpty() && !email.contains(QLatin1Char('?')) && !email.contains(QLatin1Char('#')) &&
           !email.contains(QLatin1Char('&')) && !email.contains(QLatin1Char(' ')) && email.contains(QLatin1Char('@'));
}

} // namespace

SystemInfo SystemInfo::current() {
    SystemInfo info;
    info.shortVersion = AppVersion::shortVersion();
    info.build = AppVersion::build();
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    // Only the leading numbers of the kernel release count, and missing ones read as 0:
    // "6.8-generic" gives "6.8.0".
    info.osVersion = QStringLiteral("%1.%2.%3").arg(kernel.majorVersion()).arg(kernel.minorVersion()).arg(kernel.microVersion());
    info.locale = QLocale::system().name();
    return info;
}

QString SystemInfo::appAndSystemLines() const {
    // Passing the three texts in one arg call fills the markers in a single pass, so a "%2" inside
    // a version text is not replaced in turn.
    return QStringLiteral("- App: Tessarune %1 (%2)\n- Linux: %3").arg(orUnknown(shortVersion), orUnknown(build), osVersion);
}

MailtoFeedbackSender::MailtoFeedbackSender(QString email, std::shared_ptr<URLOpenerProtocol> urls)
    : m_email(std::move(email))
    , m_urls(std::move(urls)) {}

QString MailtoFeedbackSender::mailText(const QString& body, bool attachSystemInfo, const SystemInfo& info) {
    if (!attachSystemInfo) {
        return body;
    }
    return body + QStringLiteral("\n\n---\n") + info.appAndSystemLines();
}

QUrl MailtoFeedbackSender::mailtoURL(const QString& email, const QString& subject, const QString& body) {
    // Checked first because the recipient is followed by the query: a "?" or "&" in it could
    // otherwise be taken for the start of other mail fields.
    if (!isPlainAddress(email)) {
        return {};
    }
    // Encoded by hand: QUrlQuery leaves '&', '=' and '+' in values as they are.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(email, "@") + "?subject=" +
                               QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    // Takes the bytes as already encoded, so an "&" in the subject stays "%26" and does not split
    // the query.
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QCoro::Task<> MailtoFeedbackSender::send(QString subject, QString body, bool attachSystemInfo) {
    const QUrl url = mailtoURL(m_email, subject, mailText(body, attachSystemInfo, SystemInfo::current()));
    if (!url.isValid() || !m_urls) {
        co_return;
    }
    // The coroutine's own copy keeps the opener alive while it is suspended, even if this sender
    // is destroyed meanwhile; no member is touched after the await.
    const std::shared_ptr<URLOpenerProtocol> urls = m_urls;
    try {
        auto opening = urls->open(QString::fromLatin1(url.toEncoded()));
        // Only URLOpenerError ends here; an exception of another type passes on to whoever awaits
        // the send.
        co_await opening;
    } catch (const URLOpenerError&) {
        // Logged by the opener.
    }
}

} // namespace tessarune
