/*
 * Reads the desktop entries of the applications folders into an immutable snapshot on a worker
 * thread and answers look-ups from it. startReading() starts the worker, Snapshot::read() walks
 * the folders and builds the tables, and publish() swaps the result in on the index's own thread,
 * updates the folder watcher and announces the reading. A folder change reaches startReading()
 * through the settle timer, reload() directly; a request during a running reading leads to one
 * more after it. Workers get copies of what they need and leave the members alone.
 */
#include "Platform/Linux/XdgDesktopAppIndex.hpp"


#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessarune {

namespace {

// Gives the canonical path, links followed, so that it can be compared with the path /proc gives
// for a running process. Empty when nothing is found or the file is not executable.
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

// The content of a regular file, at most `limit` bytes. Anything else (a FIFO, a device, a socket,
// also behind a link) is never opened for reading, so no entry can hold up a reading.
std::optional<QByteArray> readRegularFile(const QString& path, qsizetype limit) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Non-blocking open, then checked again: the name may have been swapped since the stat.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<QByteArray> content;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QByteArray bytes(limit, Qt::Uninitialized);
        qsizetype filled = 0;
        // One read may return fewer bytes than asked for, so the loop goes on until the end of the
        // file, an error or the limit; an interrupted call is repeated. A longer file is cut at
        // the limit, not refused.
        while (filled < limit) {
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(limit - filled));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            filled += got;
        }
        bytes.truncate(filled);
        content = std::move(bytes);
    }
    ::close(fd);
    return content;
}

// An entry that names no TryExec program counts as present; only a named program that does not
// resolve is missing.
bool tryExecMissing(const QString& tryExec) {
    return !tryExec.isEmpty() && resolveProgram(tryExec).isEmpty();
}

// Notes `position` under `key` unless an entry already there wins: a shown entry over a NoDisplay
// one, else the one met first (the lower id).
void note(QHash<QString, qsizetype>& table, const QString& key, qsizetype position,
          const std::vector<XdgDesktopAppIndex::Snapshot::Indexed>& entries) {
    if (key.isEmpty()) {
        return;
    }
    // Callers pass positions in ascending order, so keeping the first keeps the lowest id. If
    // position 2 is NoDisplay and 5 and 7 are shown, 5 replaces 2 and 7 changes nothing.
    const auto found = table.constFind(key);
    if (found == table.constEnd() ||
        (entries[size_t(*found)].entry.noDisplay && !entries[size_t(position)].entry.noDisplay)) {
        table.insert(key, position);
    }
}

// Where a missing folder would appear: its nearest existing ancestor.
QString nearestExisting(const QString& folder) {
    // With only /home/u/.local present, /home/u/.local/share/applications gives /home/u/.local.
    // The creation of the next level then causes a reading, which moves the watch closer.
    QString path = folder;
    while (!path.isEmpty() && path != u'/' && !QFileInfo(path).isDir()) {
        path = QFileInfo(path).path();
    }
    return path;
}

} // namespace

QStringList XdgDesktopAppIndex::applicationFolders() {
    QStringList bases;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME falls back to the folder under the home directory.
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
        // Cleaned before the comparison, so that "/usr/share/" and "/usr/share" both give
        // /usr/share/applications and the folder is listed once, at its first place.
        const QString folder = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

// The link target comes back empty when the link cannot be read, for instance because the process
// has ended; that gives no value rather than an empty path.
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

std::shared_ptr<const XdgDesktopAppIndex::Snapshot> XdgDesktopAppIndex::Snapshot::read(const QStringList& folders,
                                                                                      std::stop_token stop) {
    auto snapshot = std::make_shared<Snapshot>();
    // Ids already claimed by an earlier folder, or by an earlier file of the same folder.
    QSet<QString> seen;
    const QStringList localeKeys = DesktopEntry::userLocaleKeys(); // names in the user's language
    for (const QString& folder : folders) {
        if (stop.stop_requested()) {
            return nullptr;
        }
        // A missing folder is no error: its nearest existing ancestor is watched instead, once
        // even if several missing folders share it.
        if (!QFileInfo(folder).isDir()) {
            const QString parent = nearestExisting(folder);
            if (!parent.isEmpty() && !snapshot->watchedFolders.contains(parent)) {
                snapshot->watchedFolders.append(parent);
            }
            continue;
        }
        snapshot->watchedFolders.append(folder);
        QDirIterator subfolders(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (subfolders.hasNext()) {
            snapshot->watchedFolders.append(subfolders.next());
        }
        QStringList relativePaths;
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                           QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        const QDir base(folder);
        while (files.hasNext()) {
            relativePaths.append(base.relativeFilePath(files.next()));
        }
        // Directory iteration has no fixed order. Sorting makes the same file win at every reading
        // when two files of one folder give the same id.
        relativePaths.sort();
        for (const QString& relativePath : relativePaths) {
            if (stop.stop_requested()) {
                return nullptr;
            }
            const auto id = DesktopEntry::idForRelativePath(relativePath);
            if (!id || seen.contains(*id)) {
                continue;
            }
            const QString filePath = base.filePath(relativePath);
            const std::optional<QByteArray> content = readRegularFile(filePath, 1 << 20);
            if (!content) {
                continue;
            }
            auto entry = DesktopEntry::parse(*id, *content, localeKeys);
            if (!entry) {
                continue;
            }
            // Claimed before the hidden and TryExec checks, so an entry dropped by them still
            // hides the same id in later folders. A file that could not be read or parsed has
            // claimed nothing and lets a later one through.
            seen.insert(*id);
            if (entry->hidden || tryExecMissing(entry->tryExec)) {
                continue;
            }
            entry->filePath = filePath;
            Indexed indexed{*entry, {}};
            // Without a command the first program is empty and resolves to nothing. Exec and
            // TryExec often lead to the same file, which is kept once.
            for (const QString& program : {entry->command() ? entry->command()->program : QString(), entry->tryExec}) {
                const QString resolved = resolveProgram(program);
                if (!resolved.isEmpty() && !indexed.programPaths.contains(resolved)) {
                    indexed.programPaths.append(resolved);
                }
            }
            snapshot->entries.push_back(std::move(indexed));
        }
    }
    // find() searches by halves and needs this order. The tables below store positions, so they
    // can be filled only after the sort, and the entries must not move afterwards.
    std::sort(snapshot->entries.begin(), snapshot->entries.end(),
              [](const Indexed& a, const Indexed& b) { return a.entry.id < b.entry.id; });
    for (qsizetype position = 0; position < qsizetype(snapshot->entries.size()); ++position) {
        const Indexed& indexed = snapshot->entries[size_t(position)];
        note(snapshot->byStartupWMClass, indexed.entry.startupWMClass, position, snapshot->entries);
        note(snapshot->byFoldedId, indexed.entry.id.toCaseFolded(), position, snapshot->entries);
        for (const QString& program : indexed.programPaths) {
            note(snapshot->byProgram, program, position, snapshot->entries);
        }
    }
    return snapshot;
}

// Binary search over the sorted entries. The pointer belongs to the snapshot and is valid only
// while that is held; null when no entry has exactly this id.
const XdgDesktopAppIndex::Snapshot::Indexed* XdgDesktopAppIndex::Snapshot::find(const QString& id) const {
    const auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                        [](const Indexed& indexed, const QString& key) { return indexed.entry.id < key; });
    return found != entries.end() && found->entry.id == id ? &*found : nullptr;
}

XdgDesktopAppIndex::XdgDesktopAppIndex(QObject* parent)
    : QObject(parent)
    , m_snapshot(std::make_shared<const Snapshot>()) {
    // The promise must be started before a reading can finish it. All callers of loaded() share
    // its future, which stays finished after the first reading.
    m_firstReading.start();
    m_settle.setSingleShot(true);
    m_settle.setInterval(changeSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &XdgDesktopAppIndex::startReading);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &XdgDesktopAppIndex::folderChanged);
    startReading();
}

XdgDesktopAppIndex::~XdgDesktopAppIndex() {
    // Stopped and joined here, so that no thread is left to run into the end of the program. What
    // a thread posted to this object is dropped with it.
    m_workers.clear();
}

void XdgDesktopAppIndex::startWorker(std::function<void(std::stop_token)> work) {
    // Erasing a worker joins its thread. Only those whose work is done are erased, so the caller
    // does not wait for a running reading.
    std::erase_if(m_workers, [](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared with the thread because the Worker itself may move within the vector.
    m_workers.push_back(Worker{done, std::jthread([work = std::move(work), done](std::stop_token stop) {
                                   work(stop);
                                   done->store(true);
                               })});
}

// Stopping the timer lets this reading stand for a pending change as well, instead of a second one
// following it.
void XdgDesktopAppIndex::reload() {
    m_settle.stop();
    startReading();
}

QFuture<void> XdgDesktopAppIndex::loaded() {
    return m_firstReading.future();
}

QFuture<std::vector<DesktopEntry>> XdgDesktopAppIndex::freshEntries() {
    // On a thread of its own, as the index's own readings are; the future holds an error when the
    // index goes first.
    auto promise = std::make_shared<QPromise<std::vector<DesktopEntry>>>();
    // Shared, since a QPromise can only be moved while std::function needs a copyable callable.
    // The result goes to the caller alone; the published snapshot stays as it is.
    QFuture<std::vector<DesktopEntry>> future = promise->future();
    promise->start();
    startWorker([folders = applicationFolders(), promise](std::stop_token stop) {
        const std::shared_ptr<const Snapshot> snapshot = Snapshot::read(folders, stop);
        if (!snapshot) {
            promise->setException(std::make_exception_ptr(std::runtime_error("the index went before the entries were read")));
            promise->finish();
            return;
        }
        std::vector<DesktopEntry> out;
        out.reserve(snapshot->entries.size());
        for (const Snapshot::Indexed& indexed : snapshot->entries) {
            out.push_back(indexed.entry);
        }
        promise->addResult(std::move(out));
        promise->finish();
    });
    return future;
}

void XdgDesktopAppIndex::folderChanged() {
    // Installing a package touches many files: wait for the folders to settle, then read once.
    if (!m_settle.isActive()) {
        m_settle.start();
    }
}

void XdgDesktopAppIndex::startReading() {
    // At most one reading for the index runs at a time. Any number of requests meanwhile set one
    // flag, and publish() starts a single further reading for them, as the running one may have
    // passed the changed folder already.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    // The thread gets the folders, nothing of this object but its address to post the result to;
    // the index joins it before it goes.
    startWorker([folders = applicationFolders(), sources = XdgDefaultApplications::sourcesFromEnvironment(),
                 index = this](std::stop_token stop) {
        std::shared_ptr<const Snapshot> snapshot = Snapshot::read(folders, stop);
        // Nothing is posted after a stop, which leaves m_reading set; a stop comes here only when
        // the index is being destroyed.
        if (!snapshot || stop.stop_requested()) {
            return;
        }
        // Installed means present in the snapshot just read, not in the published one, so that
        // defaults and entries belong to the same reading.
        DesktopDefaults defaults = XdgDefaultApplications::read(
            sources, [&snapshot](const QString& id) { return snapshot->find(id) != nullptr; });
        // Queued, so that publish() runs on the index's thread and the members need no lock.
        QMetaObject::invokeMethod(
            index, [index, snapshot, defaults = std::move(defaults)] { index->publish(snapshot, defaults); },
            Qt::QueuedConnection);
    });
}

void XdgDesktopAppIndex::publish(std::shared_ptr<const Snapshot> snapshot, DesktopDefaults defaults) {
    m_reading = false;
    m_snapshot = std::move(snapshot);
    m_defaults = std::move(defaults);
    ++m_generation;
    // Only the differences are applied, so folders that stay keep their watch without a gap. The
    // watcher's own list is compared because it drops a folder that was deleted; one created again
    // is thus added anew.
    const QStringList watched = m_watcher.directories();
    QStringList gone;
    for (const QString& folder : watched) {
        if (!m_snapshot->watchedFolders.contains(folder)) {
            gone.append(folder);
        }
    }
    if (!gone.isEmpty()) {
        m_watcher.removePaths(gone);
    }
    QStringList added;
    for (const QString& folder : m_snapshot->watchedFolders) {
        if (!watched.contains(folder)) {
            added.append(folder);
        }
    }
    if (!added.isEmpty()) {
        m_watcher.addPaths(added);
    }
    // Snapshot, defaults and generation are set by now, so whoever waited on loaded() finds them.
    // A promise finishes only once, hence the check for the first reading.
    if (m_generation == 1) {
        m_firstReading.finish();
    }
    // Cleared before the call, so that a request made during the new reading is noted again.
    // m_reading is already false here, otherwise startReading() would only set this flag.
    if (m_readAgain) {
        m_readAgain = false;
        startReading();
    }
    announceReading();
}

std::vector<DesktopEntry> XdgDesktopAppIndex::entries() {
    std::vector<DesktopEntry> result;
    result.reserve(m_snapshot->entries.size());
    for (const Snapshot::Indexed& indexed : m_snapshot->entries) {
        result.push_back(indexed.entry);
    }
    return result;
}

std::optional<DesktopEntry> XdgDesktopAppIndex::entry(const QString& id) {
    const Snapshot& snapshot = *m_snapshot;
    if (const Snapshot::Indexed* found = snapshot.find(id)) {
        return found->entry;
    }
    // standIn() must return only ids this test accepts, because the entry found for its result is
    // used without a null check.
    const auto installed = [&snapshot](const QString& candidate) { return snapshot.find(candidate) != nullptr; };
    if (const std::optional<QString> standIn = AppAliases::standIn(id, m_defaults, installed)) {
        return snapshot.find(*standIn)->entry;
    }
    return std::nullopt;
}

WindowApplication XdgDesktopAppIndex::applicationOf(const WindowInfo& window) {
    // Held for the call: a reading published meanwhile does not pull the tables away.
    const std::shared_ptr<const Snapshot> snapshot = m_snapshot;
    WindowApplication result;
    if (window.pid) {
        result.executablePath = executableOfProcess(*window.pid);
    }
    auto lookUp = [&](const QHash<QString, qsizetype>& table, const QString& key) -> std::optional<QString> {
        if (const auto found = table.constFind(key); found != table.constEnd()) {
            return snapshot->entries[size_t(*found)].entry.id;
        }
        return std::nullopt;
    };
    QStringList names;
    // The class comes before the instance, and equal names are tried once. Each pass below tries
    // both names before a weaker kind of match gets its turn, so an instance matching
    // StartupWMClass beats a class matching an id.
    for (const QString& name : {window.wmClass, window.wmInstance}) {
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    for (const QString& name : names) {
        if (auto id = lookUp(snapshot->byStartupWMClass, name)) {
            result.desktopId = id;
            return result;
        }
    }
    for (const QString& name : names) {
        if (const Snapshot::Indexed* found = snapshot->find(name)) {
            result.desktopId = found->entry.id;
            return result;
        }
    }
    // Catches names that differ only in case: the class "Gimp" finds the id "gimp", which the
    // exact search above misses.
    for (const QString& name : names) {
        if (auto id = lookUp(snapshot->byFoldedId, name.toCaseFolded())) {
            result.desktopId = id;
            return result;
        }
    }
    // The kernel names the executable by its canonical path already.
    if (result.executablePath) {
        // Tried last, since several entries can share one program and the table keeps just one of
        // them. Without a match the id stays absent, but the executable path is still returned.
        result.desktopId = lookUp(snapshot->byProgram, *result.executablePath);
    }
    return result;
}

} // namespace tessarune
