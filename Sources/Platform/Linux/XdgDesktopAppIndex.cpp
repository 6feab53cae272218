#include "Platform/Linux/XdgDesktopAppIndex.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace tessarune {

namespace {

QString resolveProgram(const QString& program) {
    if (program.isEmpty()) {
        return {};
    }
    const QString path = program.startsWith(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        return {};
    }
    const QFileInfo info(path);
    return info.isExecutable() ? info.canonicalFilePath() : QString();
}

bool tryExecMissing(const QString& tryExec) {
    return !tryExec.isEmpty() && resolveProgram(tryExec).isEmpty();
}

} // namespace

QStringList XdgDesktopAppIndex::applicationFolders() {
    QStringList bases;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    bases.append(QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share/:/usr/share/");
    }
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) {
            bases.append(dir);
        }
    }
    QStringList folders;
    for (const QString& base : bases) {
        const QString folder = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

std::optional<QString> XdgDesktopAppIndex::executableOfProcess(std::int32_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty()) {
        return std::nullopt;
    }
    return target;
}

void XdgDesktopAppIndex::reload() {
    m_entries.clear();
    QSet<QString> seen;
    for (const QString& folder : applicationFolders()) {
        QStringList relativePaths;
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                           QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        const QDir base(folder);
        while (files.hasNext()) {
            relativePaths.append(base.relativeFilePath(files.next()));
        }
        relativePaths.sort();
        for (const QString& relativePath : relativePaths) {
            const auto id = DesktopEntry::idForRelativePath(relativePath);
            if (!id || seen.contains(*id)) {
                continue;
            }
            QFile file(base.filePath(relativePath));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            auto entry = DesktopEntry::parse(*id, file.read(1 << 20));
            if (!entry) {
                continue;
            }
            seen.insert(*id);
            if (entry->hidden || tryExecMissing(entry->tryExec)) {
                continue;
            }
            entry->filePath = file.fileName();
            Indexed indexed{*entry, {}};
            for (const QString& program : {entry->command() ? entry->command()->program : QString(), entry->tryExec}) {
                const QString resolved = resolveProgram(program);
                if (!resolved.isEmpty() && !indexed.programPaths.contains(resolved)) {
                    indexed.programPaths.append(resolved);
                }
            }
            m_entries.push_back(std::move(indexed));
        }
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Indexed& a, const Indexed& b) { return a.entry.id < b.entry.id; });
    m_loaded = true;
}

void XdgDesktopAppIndex::ensureLoaded() {
    if (!m_loaded) {
        reload();
    }
}

std::vector<DesktopEntry> XdgDesktopAppIndex::entries() {
    ensureLoaded();
    std::vector<DesktopEntry> result;
    result.reserve(m_entries.size());
    for (const Indexed& indexed : m_entries) {
        result.push_back(indexed.entry);
    }
    return result;
}

std::optional<DesktopEntry> XdgDesktopAppIndex::entry(const QString& id) {
    ensureLoaded();
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                        [](const Indexed& indexed, const QString& key) { return indexed.entry.id < key; });
    if (found == m_entries.end() || found->entry.id != id) {
        return std::nullopt;
    }
    return found->entry;
}

WindowApplication XdgDesktopAppIndex::applicationOf(const WindowInfo& window) {
    ensureLoaded();
    WindowApplication result;
    if (window.pid) {
        result.executablePath = executableOfProcess(*window.pid);
    }
    // Each rule in turn; within a rule, an entry that is shown wins over a NoDisplay one.
    auto firstMatch = [this](const auto& matches) -> std::optional<QString> {
        for (bool shownOnly : {true, false}) {
            for (const Indexed& indexed : m_entries) {
                if ((!shownOnly || !indexed.entry.noDisplay) && matches(indexed)) {
                    return indexed.entry.id;
                }
            }
        }
        return std::nullopt;
    };
    QStringList names;
    for (const QString& name : {window.wmClass, window.wmInstance}) {
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    for (const QString& name : names) {
        if (auto id = firstMatch([&](const Indexed& indexed) { return indexed.entry.startupWMClass == name; })) {
            result.desktopId = id;
            return result;
        }
    }
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const QString& name : names) {
            if (auto id = firstMatch([&](const Indexed& indexed) {
                    return indexed.entry.id.compare(name, sensitivity) == 0;
                })) {
                result.desktopId = id;
                return result;
            }
        }
    }
    if (result.executablePath) {
        const QString executable = QFileInfo(*result.executablePath).canonicalFilePath();
        if (!executable.isEmpty()) {
            result.desktopId = firstMatch(
                [&](const Indexed& indexed) { return indexed.programPaths.contains(executable); });
        }
    }
    return result;
}

} // namespace tessarune
