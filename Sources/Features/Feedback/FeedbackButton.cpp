/*
 * A click gathers the system facts, builds the message text from them, has MailtoFeedbackSender
 * encode address, subject and text into one URL, and passes that to the callback. The text and URL
 * steps are static and depend only on their arguments and the localized strings.
 */
#include "Features/Feedback/FeedbackButton.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/SymbolGlyphs.hpp"
#include "Distribution/FeedbackSender.hpp"
#include "Utilities/Localization.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QUrl>

namespace tessarune {

FeedbackButton::FeedbackButton(QString email, std::function<void(const QUrl&)> openURL, QWidget* parent)
    : QPushButton(L("フィードバックを送る"), parent)
    , m_email(std::move(email))
    , m_openURL(std::move(openURL)) {
    setObjectName(A11y::feedback::button);
    // Without a renderer for the symbol the button keeps its text and has no icon.
    if (QSvgRenderer* glyph = SymbolGlyphs::shared().renderer(QStringLiteral("envelope"))) {
        QPixmap pixmap(32, 32);
        // A new QPixmap holds undefined pixels, so it is cleared before the glyph is drawn over
        // it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        glyph->render(&painter);
        painter.end();
        setIcon(QIcon(pixmap));
    }
    connect(this, &QPushButton::clicked, this, &FeedbackButton::sendFeedback);
}

QString FeedbackButton::systemInfoText(const SystemInfo& info) {
    return info.appAndSystemLines() + QStringLiteral("\n- Locale: ") + info.locale;
}

QString FeedbackButton::mailText(const SystemInfo& info) {
    return L("\n\n---\n以下、システム情報（自動添付）:\n") + systemInfoText(info);
}

QUrl FeedbackButton::mailURL(const QString& email, const SystemInfo& info) {
    return MailtoFeedbackSender::mailtoURL(email, L("[Tessarune] フィードバック"), mailText(info));
}

void FeedbackButton::sendFeedback() {
    const QUrl url = mailURL(m_email, SystemInfo::current());
    // Calling an empty std::function would throw, so a missing callback, like an invalid URL,
    // makes the click do nothing.
    if (url.isValid() && m_openURL) {
        m_openURL(url);
    }
}

} // namespace tessarune
