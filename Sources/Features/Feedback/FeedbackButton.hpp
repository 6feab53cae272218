#pragma once

#include <QPushButton>

#include <functional>

namespace tessarune {

struct SystemInfo;

// A button that opens a new mail message to the program's maker, with the program's version, the
// system's and the locale already in the text.
class FeedbackButton : public QPushButton {
    Q_OBJECT
public:
    // `openURL` hands the finished mailto: URL to the desktop.
    FeedbackButton(QString email, std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr);

    const QString& email() const { return m_email; }

    // The message text: two empty lines for the user, a separator, a heading and the information.
    static QString mailText(const SystemInfo& info);
    static QString systemInfoText(const SystemInfo& info);
    // The URL the button opens; invalid when the address cannot form one.
    static QUrl mailURL(const QString& email, const SystemInfo& info);

private:
    void sendFeedback();

    QString m_email;
    std::function<void(const QUrl&)> m_openURL;
};

} // namespace tessarune
