/*
 * Compares, hashes, counts and trims text by what a reader sees, not by its code units. Equality
 * and hashing both go through nfc(), so texts that compare equal hash alike for the same seed.
 * Counting and cutting share the same grapheme boundaries, so a cut never splits a cluster.
 */
#include "Utilities/TextNormalization.hpp"

#include <QHash>
#include <QTextBoundaryFinder>

namespace tessarune {

QString nfc(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

bool nfcEquals(const QString& a, const QString& b) {
    // Identical strings skip the two normalizations.
    return a == b || nfc(a) == nfc(b);
}

size_t nfcHash(const QString& text, size_t seed) {
    return qHash(nfc(text), seed);
}

bool nfcEquals(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || nfcEquals(*a, *b));
}

size_t nfcHash(const std::optional<QString>& text, size_t seed) {
    // Presence changes the seed, so absent and empty text take different paths.
    seed = qHash(text.has_value(), seed);
    return text ? nfcHash(*text, seed) : seed;
}

qsizetype graphemeCount(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0, so the first boundary it returns is the end of the first cluster.
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count) {
    if (count <= 0) {
        return {};
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            break;
        }
        end = next;
    }
    return text.left(end);
}

namespace {

// The Unicode White_Space property (which includes the line and paragraph separators).
bool isUnicodeWhitespace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

QString trimWhitespaceAndNewlines(const QString& text) {
    // Works on whole code points, so begin and end are not indexes into `text`.
    const auto ucs4 = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs4.size();
    while (begin < end && isUnicodeWhitespace(ucs4[begin])) {
        ++begin;
    }
    // Stopping at begin makes text of whitespace alone come out empty.
    while (end > begin && isUnicodeWhitespace(ucs4[end - 1])) {
        --end;
    }
    if (begin == 0 && end == ucs4.size()) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()) + begin, end - begin);
}

} // namespace tessarune
