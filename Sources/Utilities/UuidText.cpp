/*
 * Writes UUIDs in one fixed form and reads back only that form, in either letter case.
 */
#include "Utilities/UuidText.hpp"

namespace tessarune {

QString uuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(QStringView text) {
    // The shape is checked here because QUuid::fromString also takes braces.
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return std::nullopt;
            }
            continue;
        }
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    // A null result also stands for a failed parse, so it counts only when the text spells the
    // null UUID.
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000") {
        return std::nullopt;
    }
    return uuid;
}

} // namespace tessarune
