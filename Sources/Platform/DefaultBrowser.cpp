/*
 * Extracts a desktop-entry id from answer text such as "firefox.desktop\n", which gives "firefox".
 */
#include "Platform/DefaultBrowser.hpp"

#include <QByteArray>

namespace tessarune {

std::optional<QString> DefaultBrowser::desktopIDFromAnswer(const QByteArray& answer) {
    const QString text = QString::fromUtf8(answer).trimmed();
    const QString suffix = QStringLiteral(".desktop");
    // Trimming has removed the final line break, so one still present means several lines.
    if (!text.endsWith(suffix) || text.size() == suffix.size() || text.contains(u'/') || text.contains(u'\n')) {
        return std::nullopt;
    }
    return text.chopped(suffix.size());
}

} // namespace tessarune
