/*
 * Reads desktop entry files into DesktopEntry values and splits their Exec lines into a program
 * and its arguments. parse() works on the file's bytes and picks the name by locale keys, which
 * localeKeys() derives from the environment's language settings, best match first. Values are
 * unescaped once while parsing; parseExec() later applies the separate quoting rules of Exec to
 * the result, so a backslash in an Exec line passes through two rounds.
 */
#include "Platform/DesktopEntry.hpp"

#include <QHash>
#include <QHashFunctions>

namespace tessarune {

namespace {

// String values: \s \n \t \r and \\ are escapes; any other backslash stays as written.
QString unescapeValue(QStringView value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar c = value[index];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || index + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value[index + 1];
        switch (next.unicode()) {
        case u's': result.append(u' '); break;
        case u'n': result.append(u'\n'); break;
        case u't': result.append(u'\t'); break;
        case u'r': result.append(u'\r'); break;
        case u'\\': result.append(u'\\'); break;
        default:
            // Both characters stay, so that an Exec value's \" or \$ reaches parseExec() intact.
            result.append(c);
            result.append(next);
            break;
        }
        // Skips the escaped character too; otherwise the second backslash of \\s would start a new
        // escape.
        ++index;
    }
    return result;
}

// Letters accepted after a percent sign in Exec; any other except a second percent sign makes
// parseExec() fail.
bool isFieldCode(QChar letter) {
    static const QString codes = QStringLiteral("fFuUdDnNickvm");
    return codes.contains(letter);
}

} // namespace

size_t qHash(const DesktopCommand& command, size_t seed) noexcept {
    return qHashMulti(seed, command.program, command.arguments);
}

size_t qHash(const DesktopEntry& entry, size_t seed) noexcept {
    // Each field hashed here must also take part in equality, or equal entries could get different
    // hashes.
    return qHashMulti(seed, entry.id, entry.name, entry.exec, entry.icon, entry.startupWMClass, entry.tryExec,
                      entry.noDisplay, entry.hidden, entry.filePath, entry.workingDirectory, entry.terminal,
                      entry.categories);
}

QStringList DesktopEntry::localeKeys(const QString& language, const QString& lcAll, const QString& lcMessages,
                                     const QString& lang) {
    const QString locale = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    // Checked before LANGUAGE is looked at, so a locale such as "C.UTF-8" turns translation off
    // even when LANGUAGE is set.
    if (locale.isEmpty() || locale == u"C" || locale.startsWith(u"C.") || locale == u"POSIX") {
        return {};
    }
    // LANGUAGE replaces the locale instead of adding to it: with LANGUAGE "de" and LANG "fr_FR" no
    // French key is produced.
    const QStringList languages = language.isEmpty() ? QStringList{locale} : language.split(u':', Qt::SkipEmptyParts);
    QStringList keys;
    const auto add = [&keys](const QString& key) {
        // Keeps the first, best-ranked place of a repeated key: "de_AT:de_DE" gives de_AT, de,
        // de_DE.
        if (!key.isEmpty() && !keys.contains(key)) {
            keys << key;
        }
    };
    for (const QString& one : languages) {
        // lang_COUNTRY.ENCODING@MODIFIER, each part but lang optional.
        const qsizetype at = one.indexOf(u'@');
        const QString modifier = at >= 0 ? one.sliced(at + 1) : QString();
        // "sr_RS.UTF-8@latin" splits into sr, RS and latin and gives sr_RS@latin, sr_RS, sr@latin,
        // sr. The encoding is dropped.
        const QString withoutModifier = (at >= 0 ? one.first(at) : one).section(u'.', 0, 0);
        const QString lang = withoutModifier.section(u'_', 0, 0);
        const QString country = withoutModifier.contains(u'_') ? withoutModifier.section(u'_', 1) : QString();
        if (lang.isEmpty() || lang == u"C" || lang == u"POSIX") {
            continue;
        }
        if (!country.isEmpty() && !modifier.isEmpty()) {
            add(lang + u'_' + country + u'@' + modifier);
        }
        if (!country.isEmpty()) {
            add(lang + u'_' + country);
        }
        if (!modifier.isEmpty()) {
            add(lang + u'@' + modifier);
        }
        add(lang);
    }
    return keys;
}

QStringList DesktopEntry::userLocaleKeys() {
    const auto env = [](const char* name) { return qEnvironmentVariable(name); };
    return localeKeys(env("LANGUAGE"), env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
}

std::optional<DesktopEntry> DesktopEntry::parse(const QString& id, const QByteArray& content,
                                                const QStringList& localeKeys) {
    const QString text = QString::fromUtf8(content);
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    QHash<QString, QString> values;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Also removes the carriage return of files with Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            // Only the first [Desktop Entry] group counts; actions and other groups are ignored.
            inEntryGroup = line == u"[Desktop Entry]" && !sawEntryGroup;
            sawEntryGroup = sawEntryGroup || inEntryGroup;
            continue;
        }
        if (!inEntryGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without an equals sign (-1) and those with nothing before it (0).
        if (equals <= 0) {
            continue;
        }
        const QString key = line.first(equals).trimmed().toString();
        // The first occurrence of a key wins. Trimming comes before unescaping, so a leading \s
        // survives as a real space.
        if (!values.contains(key)) {
            values.insert(key, unescapeValue(line.sliced(equals + 1).trimmed()));
        }
    }
    if (!sawEntryGroup) {
        return std::nullopt;
    }
    DesktopEntry entry;
    entry.id = id;
    entry.hidden = values.value(QStringLiteral("Hidden")) == u"true";
    // A hidden entry is returned even without Type or Name, so the caller still learns that this
    // id is hidden.
    if (!entry.hidden
        && (values.value(QStringLiteral("Type")) != u"Application" || values.value(QStringLiteral("Name")).isEmpty())) {
        return std::nullopt;
    }
    entry.name = values.value(QStringLiteral("Name"));
    for (const QString& key : localeKeys) {
        // An empty translation is passed over for the next key; when none fits, the plain Name set
        // above remains.
        if (const QString localised = values.value(QStringLiteral("Name[") + key + u']'); !localised.isEmpty()) {
            entry.name = localised;
            break;
        }
    }
    entry.exec = values.value(QStringLiteral("Exec"));
    entry.icon = values.value(QStringLiteral("Icon"));
    entry.startupWMClass = values.value(QStringLiteral("StartupWMClass"));
    entry.tryExec = values.value(QStringLiteral("TryExec"));
    entry.noDisplay = values.value(QStringLiteral("NoDisplay")) == u"true";
    entry.workingDirectory = values.value(QStringLiteral("Path"));
    entry.terminal = values.value(QStringLiteral("Terminal")) == u"true";
    entry.categories = values.value(QStringLiteral("Categories")).split(u';', Qt::SkipEmptyParts);
    return entry;
}

std::optional<QString> DesktopEntry::idForRelativePath(const QString& relativePath) {
    static const QString suffix = QStringLiteral(".desktop");
    // A bare ".desktop" would leave an empty id, and an absolute path is not relative to an
    // applications directory. "kde/foo.desktop" gives "kde-foo".
    if (!relativePath.endsWith(suffix) || relativePath.size() == suffix.size() || relativePath.startsWith(u'/')) {
        return std::nullopt;
    }
    QString id = relativePath.chopped(suffix.size());
    id.replace(u'/', u'-');
    return id;
}

std::optional<DesktopCommand> DesktopEntry::command() const {
    const FieldValues values{icon, name, filePath};
    return parseExec(exec, &values);
}

// Walks the text once, collecting characters in `current` until an unquoted blank ends the token.
// Without `values`, all field codes are removed; with them, %i, %c and %k are filled in. For the
// name "Text Editor", `app --title %c %U` gives the program app with the arguments --title and
// "Text Editor".
std::optional<DesktopCommand> DesktopEntry::parseExec(const QString& exec, const FieldValues* values) {
    QStringList tokens;
    QString current;
    bool inToken = false;     // something (maybe an empty quoted text) makes up the current token
    bool onlyFieldCode = true; // the token so far is nothing but field codes
    bool sawFieldCode = false;
    bool sawIcon = false;     // %i: two arguments of their own, only as a whole token

    auto endToken = [&] {
        // A token made only of codes that left no text yields no argument, so %U disappears, while
        // "" stays as an empty argument and --url=%u becomes --url=.
        const bool onlyCodes = sawFieldCode && onlyFieldCode && current.isEmpty();
        if (onlyCodes && sawIcon && values && !values->icon.isEmpty()) {
            tokens << QStringLiteral("--icon") << values->icon;
        } else if (inToken && !onlyCodes) {
            tokens.append(current);
        }
        current.clear();
        inToken = false;
        onlyFieldCode = true;
        sawFieldCode = false;
        sawIcon = false;
    };
    // A percent sign at `index`: "%%" is one, a field code is removed; false on anything else.
    auto takePercent = [&](qsizetype& index) {
        if (index + 1 >= exec.size()) {
            return false;
        }
        const QChar next = exec[index + 1];
        // Moves onto the code letter; the calling loop's own increment then steps past it.
        ++index;
        inToken = true;
        if (next == u'%') {
            current.append(u'%');
            onlyFieldCode = false;
            return true;
        }
        if (!isFieldCode(next)) {
            return false;
        }
        sawFieldCode = true;
        if (values && next == u'i') {
            sawIcon = true;
        } else if (values && (next == u'c' || next == u'k')) {
            const QString& value = next == u'c' ? values->name : values->location;
            // The value is added to the current token unsplit, so spaces in it do not separate
            // arguments. An empty one leaves onlyFieldCode set, and a lone %k then adds nothing.
            if (!value.isEmpty()) {
                current.append(value);
                onlyFieldCode = false;
            }
        }
        return true;
    };

    for (qsizetype index = 0; index < exec.size(); ++index) {
        const QChar c = exec[index];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            endToken();
        } else if (c == u'"') {
            inToken = true;
            onlyFieldCode = false;
            bool closed = false;
            for (++index; index < exec.size(); ++index) {
                const QChar q = exec[index];
                if (q == u'"') {
                    closed = true;
                    break;
                }
                // Within double quotes a backslash escapes only these four characters; before any
                // other it is ordinary text.
                if (q == u'\\' && index + 1 < exec.size()
                    && QStringLiteral("\"`$\\").contains(exec[index + 1])) {
                    current.append(exec[++index]);
                } else if (q == u'%') {
                    if (!takePercent(index)) {
                        return std::nullopt;
                    }
                } else {
                    current.append(q);
                }
            }
            if (!closed) {
                return std::nullopt;
            }
        } else if (c == u'\'') {
            // Not in the rules, but common in the wild: single quotes keep their text as it is.
            inToken = true;
            onlyFieldCode = false;
            const qsizetype close = exec.indexOf(u'\'', index + 1);
            if (close < 0) {
                return std::nullopt;
            }
            // Copied without looking for escapes or field codes, so '%f' stays as those two
            // characters.
            current.append(QStringView(exec).sliced(index + 1, close - index - 1));
            index = close;
        } else if (c == u'\\' && index + 1 < exec.size()) {
            inToken = true;
            onlyFieldCode = false;
            current.append(exec[++index]);
        } else if (c == u'%') {
            if (!takePercent(index)) {
                return std::nullopt;
            }
        } else {
            inToken = true;
            onlyFieldCode = false;
            current.append(c);
        }
    }
    // The last token has no blank after it to end it.
    endToken();
    // Refuses text that leaves no program to run: blank, a lone %U, or an empty quoted first
    // token.
    if (tokens.isEmpty() || tokens.first().isEmpty()) {
        return std::nullopt;
    }
    DesktopCommand command;
    command.program = tokens.takeFirst();
    command.arguments = tokens;
    return command;
}

} // namespace tessarune
