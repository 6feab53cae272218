/*
 * Turns tab-separated text into symbol entries and ranks their names against what the user typed.
 * The text comes from a Qt resource that is read and parsed on first use, and the result stays in
 * memory for the rest of the run. A search cleans the query, scores the entries one by one, drops
 * those without a score and sorts the rest, best first. Scoring tries the name before the keywords
 * and returns at the first rule that fits.
 */
#include "Features/Settings/Choosers/SymbolLibrary.hpp"

#include "Features/Settings/Choosers/SymbolKeywords.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QFile>

#include <algorithm>

namespace tessarune::SymbolLibrary {

namespace {

// Whether a component of the name (pieces between "." and "-") equals the query (700), else whether
// one starts with it (600); one pass over the name.
enum class ComponentMatch { none, prefix, equal };

// The loop runs one step past the last character so that the final piece is closed like the
// others. A prefix hit is only remembered, since a later piece may still be equal: "a.docs.doc"
// with "doc" gives equal, not prefix.
ComponentMatch componentMatch(const QString& name, const QString& query) {
    ComponentMatch best = ComponentMatch::none;
    qsizetype start = 0;
    const qsizetype size = name.size();
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || name[i] == u'.' || name[i] == u'-') {
            if (i > start) {
                const QStringView component = QStringView(name).mid(start, i - start);
                if (component == query) {
                    return ComponentMatch::equal;
                }
                if (best == ComponentMatch::none && component.startsWith(query)) {
                    best = ComponentMatch::prefix;
                }
            }
            start = i + 1;
        }
    }
    return best;
}

} // namespace

std::vector<Entry> parse(const QString& text) {
    std::vector<Entry> out;
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        Entry entry;
        if (tab < 0) {
            entry.name = line.toString();
        } else {
            // Only the first tab splits the line; a later one stays in the keyword part.
            const QStringView name = line.left(tab);
            const QStringView rest = line.mid(tab + 1);
            // "name<TAB>" and "<TAB>keywords" drop their empty piece.
            if (name.isEmpty()) {
                if (rest.isEmpty()) {
                    continue;
                }
                entry.name = rest.toString();
            } else {
                entry.name = name.toString();
                for (const QStringView keyword : rest.split(u',', Qt::SkipEmptyParts)) {
                    // Keywords go through the same normalization that search gives the query,
                    // because score compares the two directly.
                    entry.keywords.append(nfc(keyword.toString()));
                }
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// A failed open leaves the list empty for the whole run, since the static is initialized once and
// the file is not tried again.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = [] {
        QFile file(listResource.toString());
        if (!file.open(QIODevice::ReadOnly)) {
            AppLog::ui().error(QStringLiteral("The symbol list is missing from the program's resources"));
            return std::vector<Entry>();
        }
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return list;
}

const QStringList& allNames() {
    static const QStringList names = [] {
        QStringList out;
        out.reserve(static_cast<qsizetype>(entries().size()));
        for (const Entry& entry : entries()) {
            out.append(entry.name);
        }
        return out;
    }();
    return names;
}

QString prepareQuery(const QString& query) {
    return trimBlanks(query).toLower();
}

// Expects q prepared and not empty: an empty one would score 800 against any non-empty name. For
// "arrow.up.circle", "arrow" gives 800, "up" 700, "circ" 600 and "rrow" 400. A q with "." or "-"
// in it can't match a single component, so "up.c" gets 400.
std::optional<int> score(const QString& name, const QStringList& keywords, const QString& q) {
    const QString n = name.toLower();
    if (n == q) {
        return 1000;
    }
    if (n.startsWith(q)) {
        return 800;
    }
    switch (componentMatch(n, q)) {
    case ComponentMatch::equal: return 700;
    case ComponentMatch::prefix: return 600;
    case ComponentMatch::none: break;
    }
    if (n.contains(q)) {
        return 400;
    }
    // Listed keywords are compared as stored: a keyword in capitals never meets a lower-case query.
    for (const QString& keyword : keywords) {
        if (keyword == q) {
            return 360;
        }
    }
    for (const QString& keyword : keywords) {
        if (keyword.startsWith(q)) {
            return 320;
        }
    }
    for (const QString& keyword : keywords) {
        if (keyword.contains(q)) {
            return 200;
        }
    }
    if (SymbolKeywords::matches(name, q)) {
        return 280;
    }
    return std::nullopt;
}

QStringList search(const QString& query, qsizetype limit) {
    // A blank query ignores the limit and is answered from the cached names.
    if (prepareQuery(query).isEmpty()) {
        return allNames();
    }
    return search(entries(), query, limit);
}

QStringList search(const std::vector<Entry>& list, const QString& query, qsizetype limit) {
    const QString q = nfc(prepareQuery(query));
    QStringList out;
    if (q.isEmpty()) {
        out.reserve(static_cast<qsizetype>(list.size()));
        for (const Entry& entry : list) {
            out.append(entry.name);
        }
        return out;
    }
    // Points into the caller's list instead of copying names, so the list must stay unchanged
    // until the result is filled.
    struct Hit {
        const QString* name;
        int score;
    };
    std::vector<Hit> hits;
    hits.reserve(256);
    for (const Entry& entry : list) {
        if (const std::optional<int> s = score(entry.name, entry.keywords, q)) {
            hits.push_back({&entry.name, *s});
        }
    }
    // Higher scores come first, then shorter names; the stable sort leaves full ties in list
    // order. For "doc", "doc.text" precedes "doc.circle": both score 800, with 8 characters
    // against 10.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return a.name->size() < b.name->size();
    });
    // A negative limit counts as 0, and one above the number of hits gives them all.
    const auto count = std::min<qsizetype>(std::max<qsizetype>(limit, 0), static_cast<qsizetype>(hits.size()));
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        out.append(*hits[static_cast<size_t>(i)].name);
    }
    return out;
}

} // namespace tessarune::SymbolLibrary
