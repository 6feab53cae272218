// Writes the icon picker's symbol list: every name of the symbol table, and every Phosphor glyph in
// its regular and fill weights under a dotted lower-case name ("arrow-circle-down" becomes
// "arrow.circle.down", its fill weight "arrow.circle.down.fill"); a table name wins a clash. Each
// line is "name", or "name<TAB>keyword,keyword,..." with the glyph's tags lower-cased, sorted and
// unique. Lines are sorted by byte value and joined by line feeds, none after the last.
//
// Usage: symbol_list_generator <symbols.tsv> <phosphor dist/index.mjs> <phosphor assets folder> <output>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <set>

namespace {

bool readText(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "symbol_list_generator: cannot read %s\n", qPrintable(path));
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

// Glyph name -> its tags, read from the package's icon list: each icon is an object whose "name:"
// line comes before its "tags: [ ... ]" list (on one line or over several).
QHash<QString, QStringList> readTags(const QString& source) {
    QHash<QString, QStringList> tags;
    static const QRegularExpression nameLine(QStringLiteral(R"re(^\s*name:\s*"([^"]+)")re"));
    static const QRegularExpression quoted(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QString name;
    QString list;
    bool inTags = false;
    for (const QString& line : source.split(u'\n')) {
        if (!inTags) {
            if (const auto match = nameLine.match(line); match.hasMatch()) {
                name = match.captured(1);
                continue;
            }
            const qsizetype at = line.indexOf(QStringLiteral("tags:"));
            if (at < 0 || name.isEmpty()) {
                continue;
            }
            inTags = true;
            list = line.mid(at);
        } else {
            list += line;
        }
        if (list.contains(u']')) {
            QStringList found;
            for (auto q = quoted.globalMatch(list.left(list.indexOf(u']'))); q.hasNext();) {
                found.append(q.next().captured(1));
            }
            tags.insert(name, found);
            name.clear();
            inTags = false;
        }
    }
    return tags;
}

// Tags as keywords: lower-cased, without the package's "*new*" markers, without the characters the
// line format uses as separators.
QStringList keywordsOf(const QStringList& tags) {
    std::set<QByteArray> sorted;
    for (const QString& tag : tags) {
        if (tag.startsWith(u'*')) {
            continue;
        }
        QString keyword = tag.toLower();
        keyword.replace(u',', u' ').replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        keyword = keyword.trimmed();
        if (!keyword.isEmpty()) {
            sorted.insert(keyword.toUtf8());
        }
    }
    QStringList out;
    for (const QByteArray& keyword : sorted) {
        out.append(QString::fromUtf8(keyword));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s symbols.tsv index.mjs assets-folder output\n", argv[0]);
        return 2;
    }
    QString table;
    QString source;
    if (!readText(QString::fromLocal8Bit(argv[1]), table) || !readText(QString::fromLocal8Bit(argv[2]), source)) {
        return 1;
    }
    const QHash<QString, QStringList> tags = readTags(source);
    const QDir assets(QString::fromLocal8Bit(argv[3]));

    std::map<QByteArray, QStringList> lines; // name (UTF-8 bytes) -> keywords
    for (const QString& line : table.split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 2) {
            std::fprintf(stderr, "symbol_list_generator: malformed table line: %s\n", qPrintable(line));
            return 1;
        }
        const QString& glyph = parts[1];
        lines[parts[0].toUtf8()] = glyph.startsWith(u'@') ? QStringList() : keywordsOf(tags.value(glyph));
    }
    const QStringList glyphs = assets.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    if (glyphs.isEmpty()) {
        std::fprintf(stderr, "symbol_list_generator: no glyphs in %s\n", qPrintable(assets.path()));
        return 1;
    }
    for (const QString& file : glyphs) {
        const QString glyph = file.chopped(4);
        const QString name = QString(glyph).replace(u'-', u'.').toLower();
        const QStringList keywords = keywordsOf(tags.value(glyph));
        // try_emplace: a name the table already holds keeps the table's line.
        lines.try_emplace(name.toUtf8(), keywords);
        if (QFile::exists(assets.filePath(QStringLiteral("../fill/%1-fill.svg").arg(glyph)))) {
            lines.try_emplace((name + QStringLiteral(".fill")).toUtf8(), keywords);
        }
    }

    QByteArray out;
    for (const auto& [name, keywords] : lines) {
        if (!out.isEmpty()) {
            out.append('\n');
        }
        out.append(name);
        if (!keywords.isEmpty()) {
            out.append('\t').append(keywords.join(u',').toUtf8());
        }
    }
    QSaveFile file(QString::fromLocal8Bit(argv[4]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "symbol_list_generator: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
