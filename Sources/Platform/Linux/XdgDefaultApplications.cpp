/*
 * Finds which installed application opens a given MIME type, from the desktop's mimeapps.list
 * files and mimeinfo.cache files. The environment is turned into a list of folders, most preferred
 * first; each folder's files are parsed for just the asked types, and the parsed groups are
 * searched in that same order. Order carries the preference throughout, so folders, files and ids
 * must not be sorted or merged on the way. The caller's `installed` test decides whether an id
 * counts, and nothing is kept between calls.
 */
#include "Platform/Linux/XdgDefaultApplications.hpp"

#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Utilities/SafeFileRead.hpp"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace tessarune {

namespace {

constexpr qint64 largestFile = 1 << 20;

// One file's lists of desktop-entry ids for the asked types, by group.
struct Groups {
    QHash<QString, QStringList> defaults; // [Default Applications]
    QHash<QString, QStringList> added;    // [Added Associations], [MIME Cache]
    QHash<QString, QStringList> removed;  // [Removed Associations]
};

// A file that yields no content gives empty groups, which the search treats like a file that lists
// nothing.
Groups parse(const QString& path, const QStringList& types) {
    Groups groups;
    const std::optional<QByteArray> content = SafeFileRead::regularFile(path, largestFile).value();
    if (!content) {
        return groups;
    }
    // Null until a known group header is met, and again under an unknown one, so entries there are
    // skipped.
    QHash<QString, QStringList>* group = nullptr;
    for (const QByteArray& rawLine : content->split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        if (line.startsWith('[') && line.endsWith(']')) {
            const QByteArray name = line.mid(1, line.size() - 2);
            group = name == "Default Applications"                          ? &groups.defaults
                    : name == "Added Associations" || name == "MIME Cache" ? &groups.added
                    : name == "Removed Associations"                        ? &groups.removed
                                                                            : nullptr;
            continue;
        }
        // Zero or less covers both a line without an equals sign (-1) and one with an empty key
        // (0).
        const qsizetype equals = line.indexOf('=');
        if (!group || equals <= 0) {
            continue;
        }
        const QString type = QString::fromUtf8(line.left(equals).trimmed());
        if (!types.contains(type)) {
            continue;
        }
        // Appending keeps file order and joins repeated keys; added associations and a MIME cache
        // in the same file would share one list.
        QStringList& ids = (*group)[type];
        for (const QByteArray& name : line.mid(equals + 1).split(';')) {
            const QString file = QString::fromUtf8(name.trimmed());
            // The suffix is 8 characters: "viewer.desktop;" gives the id "viewer", while the empty
            // piece after the semicolon, a bare ".desktop" and names with a slash are dropped.
            if (file.endsWith(QStringLiteral(".desktop")) && file.size() > 8 && !file.contains(u'/')) {
                ids.append(file.chopped(8));
            }
        }
    }
    return groups;
}

// "KDE:GNOME:kde" gives kde, gnome. The names become parts of file names, so one holding a slash
// is dropped.
QStringList desktopNames() {
    QStringList names;
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)) {
        const QString lower = name.toLower();
        if (!lower.contains(u'/') && !names.contains(lower)) {
            names.append(lower);
        }
    }
    return names;
}

// The fallback stands in for an unset or empty variable only; a value with nothing but relative
// paths gives an empty list.
QStringList absoluteFolders(const char* variable, const QString& fallback) {
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) {
        value = fallback;
    }
    QStringList folders;
    for (const QString& folder : value.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) {
            folders.append(QDir::cleanPath(folder));
        }
    }
    return folders;
}

// An unset, empty or relative value falls back to the home folder; `underHome` must bring its own
// leading slash.
QString home(const char* variable, const char* underHome) {
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QDir::homePath() + QLatin1String(underHome);
}

// A folder's files, parsed: its mimeapps.list files in order, then its cache.
struct Parsed {
    std::vector<Groups> lists;
    Groups cache;
};

std::vector<Parsed> parseAll(const XdgDefaultApplications::Sources& sources, const QStringList& types) {
    std::vector<Parsed> parsed;
    for (const XdgDefaultApplications::Folder& folder : sources) {
        Parsed files;
        for (const QString& path : folder.lists) {
            files.lists.push_back(parse(path, types));
        }
        if (!folder.cache.isEmpty()) {
            files.cache = parse(folder.cache, types);
        }
        parsed.push_back(std::move(files));
    }
    return parsed;
}

// Defaults are searched through every folder before any association is looked at, so an installed
// default in the last folder beats an added association in the first. Removals do not affect
// defaults.
std::optional<QString> resolve(const std::vector<Parsed>& parsed, const QString& type,
                               const std::function<bool(const QString&)>& installed) {
    // The first installed default of the most preferred file.
    for (const Parsed& folder : parsed) {
        for (const Groups& groups : folder.lists) {
            for (const QString& id : groups.defaults.value(type)) {
                if (installed(id)) {
                    return id;
                }
            }
        }
    }
    // Else the most preferred association: a folder's added ones, then its cache; what a folder
    // removes is removed from it and from every folder after it.
    QSet<QString> removed;
    // All of a folder's removals are gathered before its associations are tried, so one in its
    // last file also hides an id added in its first. A later folder's removal cannot undo an
    // earlier folder's match.
    for (const Parsed& folder : parsed) {
        for (const Groups& groups : folder.lists) {
            for (const QString& id : groups.removed.value(type)) {
                removed.insert(id);
            }
        }
        std::vector<const Groups*> associations;
        for (const Groups& groups : folder.lists) {
            associations.push_back(&groups);
        }
        associations.push_back(&folder.cache);
        for (const Groups* groups : associations) {
            for (const QString& id : groups->added.value(type)) {
                if (!removed.contains(id) && installed(id)) {
                    return id;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace

XdgDefaultApplications::Sources XdgDefaultApplications::sourcesFromEnvironment() {
    const QStringList desktops = desktopNames();
    Sources sources;
    const auto add = [&](const QString& folder, bool withCache) {
        // The last list is always the plain mimeapps.list, so it identifies the folder. A folder
        // named twice keeps its first, more preferred place.
        if (std::any_of(sources.begin(), sources.end(), [&](const Folder& known) {
                return !known.lists.isEmpty() && known.lists.constLast() == folder + QStringLiteral("/mimeapps.list");
            })) {
            return;
        }
        Folder entry;
        // With desktops kde and gnome the order is kde-mimeapps.list, gnome-mimeapps.list,
        // mimeapps.list.
        for (const QString& desktop : desktops) {
            entry.lists.append(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"));
        }
        entry.lists.append(folder + QStringLiteral("/mimeapps.list"));
        if (withCache) {
            entry.cache = folder + QStringLiteral("/mimeinfo.cache");
        }
        sources.push_back(std::move(entry));
    };
    add(home("XDG_CONFIG_HOME", "/.config"), false);
    for (const QString& folder : absoluteFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"))) {
        add(folder, false);
    }
    // The folders the desktop entries are read from, each with its cache.
    for (const QString& folder : XdgDesktopAppIndex::applicationFolders()) {
        add(folder, true);
    }
    return sources;
}

// Both types are collected in one parse, so each file is read once for the two answers.
DesktopDefaults XdgDefaultApplications::read(const Sources& sources, const std::function<bool(const QString&)>& installed) {
    const QString browser = QString::fromLatin1(webBrowserType);
    const QString folders = QString::fromLatin1(fileManagerType);
    const std::vector<Parsed> parsed = parseAll(sources, {browser, folders});
    return {resolve(parsed, browser, installed), resolve(parsed, folders, installed)};
}

// Parses the files anew on each call; empty when no installed application is found.
std::optional<QString> XdgDefaultApplications::defaultFor(const Sources& sources, const QString& mimeType,
                                                          const std::function<bool(const QString&)>& installed) {
    return resolve(parseAll(sources, {mimeType}), mimeType, installed);
}

} // namespace tessarune
