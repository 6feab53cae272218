/*
 * Moves an index inwards from each end, then cuts once, so blanks between words stay.
 */
#include "Utilities/BlankTrim.hpp"

namespace tessarune {

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin))) {
        ++begin;
    }
    // Stops at begin, so text of blanks alone comes out empty.
    while (end > begin && isBlank(text.at(end - 1))) {
        --end;
    }
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

} // namespace tessarune
