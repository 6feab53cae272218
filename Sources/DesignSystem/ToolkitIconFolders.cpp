#include "DesignSystem/ToolkitIconFolders.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/SafeFileRead.hpp"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QIcon>
#include <QPromise>
#include <QSet>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

namespace tessarune {

namespace {

// Deeper than any theme's size and context folders; a deeper folder is not looked into, nor read by
// the toolkit, which reads the folders a theme's index lists.
constexpr int deepestFolder = 8;
// A look that meets more entries than this stops, and the folder it was in is left out.
constexpr int mostEntries = 1'000'000;
// What the toolkit is given where no folder is sound: a resource folder (nothing there can block);
// an empty list would give it its own defaults again.
const QString noFolder = QStringLiteral(":/icons");

struct Walk {
    const ToolkitIconFolders::Listings& before;
    ToolkitIconFolders::Listings after;
    QSet<QPair<quint64, quint64>> visited; // folders by device and inode: links can make loops
    int entries = 0;
};

qint64 modifiedNs(const struct stat& seen) {
    return qint64(seen.st_mtim.tv_sec) * 1'000'000'000 + seen.st_mtim.tv_nsec;
}

bool regularOrFolder(const struct stat& seen) {
    return S_ISREG(seen.st_mode) || S_ISDIR(seen.st_mode);
}

ToolkitIconFolders::Listing list(const QString& path, const struct stat& seen, int& entries) {
    ToolkitIconFolders::Listing listing;
    listing.modifiedNs = modifiedNs(seen);
    listing.device = quint64(seen.st_dev);
    listing.inode = quint64(seen.st_ino);
    DIR* folder = ::opendir(QFile::encodeName(path).constData());
    if (folder == nullptr) {
        return listing; // unreadable: the toolkit reads nothing there either
    }
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..") {
            continue;
        }
        if (++entries > mostEntries) {
            listing.blocking = QStringLiteral("(more entries than are looked through)");
            break;
        }
        switch (entry->d_type) {
        case DT_REG:
            break;
        case DT_DIR:
            listing.folders.append(name);
            break;
        case DT_LNK:
        case DT_UNKNOWN:
            listing.links.append(name);
            break;
        default:
            if (listing.blocking.isEmpty()) {
                listing.blocking = name;
            }
            break;
        }
    }
    ::closedir(folder);
    return listing;
}

// The first file under `path` that would block, or an empty string; `depth` folders deep at most.
QString blockingUnder(const QString& path, int depth, Walk& walk) {
    struct stat seen {};
    if (::stat(QFile::encodeName(path).constData(), &seen) != 0 || !S_ISDIR(seen.st_mode)) {
        return {};
    }
    if (walk.visited.contains({quint64(seen.st_dev), quint64(seen.st_ino)})) {
        return {};
    }
    walk.visited.insert({quint64(seen.st_dev), quint64(seen.st_ino)});
    ToolkitIconFolders::Listing listing;
    const auto known = walk.before.constFind(path);
    if (known != walk.before.cend() && known->modifiedNs == modifiedNs(seen) && known->device == quint64(seen.st_dev) &&
        known->inode == quint64(seen.st_ino)) {
        listing = *known;
    } else {
        listing = list(path, seen, walk.entries);
    }
    walk.after.insert(path, listing);
    if (!listing.blocking.isEmpty()) {
        return path + u'/' + listing.blocking;
    }
    QStringList deeper = depth > 0 ? listing.folders : QStringList();
    for (const QString& name : listing.links) {
        const QString target = path + u'/' + name;
        struct stat led {};
        if (::stat(QFile::encodeName(target).constData(), &led) != 0) {
            continue; // leads nowhere: the toolkit finds no file there
        }
        if (!regularOrFolder(led)) {
            return target;
        }
        if (S_ISDIR(led.st_mode) && depth > 0) {
            deeper.append(name);
        }
    }
    for (const QString& name : deeper) {
        if (QString found = blockingUnder(path + u'/' + name, depth - 1, walk); !found.isEmpty()) {
            return found;
        }
    }
    return {};
}

// The parents a theme's index names ("Inherits=" in its [Icon Theme] group), read only from a regular
// file.
QStringList parentsOf(const QString& index) {
    const auto read = SafeFileRead::regularFile(index, 1024 * 1024);
    if (read.isFailure()) {
        return {};
    }
    QStringList parents;
    bool inThemeGroup = false;
    for (const QByteArray& raw : read.value()->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inThemeGroup = line == u"[Icon Theme]";
        } else if (inThemeGroup && line.startsWith(u"Inherits") && line.section(u'=', 0, 0).trimmed() == u"Inherits") {
            for (const QString& parent : line.section(u'=', 1).split(u',', Qt::SkipEmptyParts)) {
                parents.append(parent.trimmed());
            }
        }
    }
    return parents;
}

bool isResource(const QString& path) {
    return path.startsWith(u':');
}

bool plainName(const QString& theme) {
    return !theme.isEmpty() && !theme.contains(u'/') && theme != u"." && theme != u"..";
}

} // namespace

ToolkitIconFolders::Look ToolkitIconFolders::look(const Folders& wanted, const QStringList& themeNames,
                                                  const Listings& before) {
    Walk walk{before, {}, {}, 0};
    Look result;
    QStringList themes;
    for (const QString& theme : themeNames) {
        if (plainName(theme) && !themes.contains(theme)) {
            themes.append(theme);
        }
    }
    // Parents found in any folder's index count: the toolkit reads the first index it finds.
    for (qsizetype i = 0; i < themes.size(); ++i) {
        for (const QString& folder : wanted.themes) {
            if (isResource(folder)) {
                continue;
            }
            for (const QString& parent : parentsOf(folder + u'/' + themes.at(i) + QStringLiteral("/index.theme"))) {
                if (plainName(parent) && !themes.contains(parent)) {
                    themes.append(parent);
                }
            }
        }
    }
    for (const QString& folder : wanted.themes) {
        QString blocking;
        for (const QString& theme : themes) {
            if (blocking.isEmpty() && !isResource(folder)) {
                walk.visited.clear();
                blocking = blockingUnder(folder + u'/' + theme, deepestFolder, walk);
            }
        }
        if (blocking.isEmpty()) {
            result.sound.themes.append(folder);
        } else {
            result.blocking.append(blocking);
        }
    }
    for (const QString& folder : wanted.fallbacks) {
        walk.visited.clear();
        const QString blocking = isResource(folder) ? QString() : blockingUnder(folder, 0, walk);
        if (blocking.isEmpty()) {
            result.sound.fallbacks.append(folder);
        } else {
            result.blocking.append(blocking);
        }
    }
    result.listings = std::move(walk.after);
    return result;
}

ToolkitIconFolders::ToolkitIconFolders(QObject* parent)
    : QObject(parent) {}

ToolkitIconFolders::~ToolkitIconFolders() = default;

ToolkitIconFolders& ToolkitIconFolders::shared() {
    static ToolkitIconFolders* folders = new ToolkitIconFolders(QCoreApplication::instance());
    return *folders;
}

ToolkitIconFolders::Folders ToolkitIconFolders::given() const {
    return {QIcon::themeSearchPaths(), QIcon::fallbackSearchPaths()};
}

void ToolkitIconFolders::wantToolkitFolders() {
    if (!m_knowsWanted) {
        m_wanted = given();
        m_knowsWanted = true;
    }
}

void ToolkitIconFolders::guard() {
    wantToolkitFolders();
    QIcon::setThemeSearchPaths({noFolder});
    QIcon::setFallbackSearchPaths({noFolder});
    QCoreApplication::instance()->installEventFilter(this);
    startLook();
}

void ToolkitIconFolders::whenChecked(QObject* context, std::function<void()> then) {
    wantToolkitFolders();
    // A look under way may have listed a folder before the file that would block came: the next one.
    (m_looking ? m_waitingNext : m_waiting).push_back({context, context != nullptr, std::move(then)});
    if (m_looking) {
        m_lookAgain = true;
    } else {
        startLook();
    }
}

QFuture<void> ToolkitIconFolders::checked() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    whenChecked(nullptr, [promise] { promise->finish(); });
    return future;
}

namespace {

QStringList themesToolkitReads() {
    return {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")};
}

} // namespace

void ToolkitIconFolders::startLook() {
    m_looking = true;
    const quint64 number = ++m_looksStarted;
    auto* watcher = new QFutureWatcher<Look>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, number] {
        watcher->deleteLater();
        looked(watcher->result(), number);
    });
    watcher->setFuture(QtConcurrent::run(&ToolkitIconFolders::look, m_wanted, themesToolkitReads(), m_listings));
}

void ToolkitIconFolders::lookNow() {
    wantToolkitFolders();
    apply(look(m_wanted, themesToolkitReads(), m_listings), ++m_looksStarted);
}

void ToolkitIconFolders::looked(const Look& look, quint64 number) {
    m_looking = false;
    apply(look, number);
    std::vector<Waiting> done = std::exchange(m_waiting, {});
    if (m_lookAgain) {
        m_lookAgain = false;
        m_waiting = std::exchange(m_waitingNext, {});
        startLook();
    }
    // Last: what they do (a menu, a dialog) may ask for a look again.
    for (Waiting& waiting : done) {
        if (!waiting.bound || waiting.context) {
            waiting.then();
        }
    }
}

void ToolkitIconFolders::apply(const Look& look, quint64 number) {
    if (number < m_lookApplied) {
        return; // a later look is in already
    }
    m_lookApplied = number;
    m_listings = look.listings;
    if (look.blocking != m_blocking) {
        for (const QString& file : look.blocking) {
            if (!m_blocking.contains(file)) {
                AppLog::ui().warning(QStringLiteral("Icon file %1 is not a regular file; the toolkit's icons are not "
                                                    "looked up in its folder").arg(file));
            }
        }
        m_blocking = look.blocking;
    }
    const Folders sound{look.sound.themes.isEmpty() ? QStringList{noFolder} : look.sound.themes,
                        look.sound.fallbacks.isEmpty() ? QStringList{noFolder} : look.sound.fallbacks};
    // Setting them anew makes the toolkit look its icons up again: only when they change.
    if (QIcon::themeSearchPaths() != sound.themes) {
        QIcon::setThemeSearchPaths(sound.themes);
    }
    if (QIcon::fallbackSearchPaths() != sound.fallbacks) {
        QIcon::setFallbackSearchPaths(sound.fallbacks);
    }
}

bool ToolkitIconFolders::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return false;
    }
    if (event->type() == QEvent::Create) {
        // Sent from the widget's own constructor, before a dialog's constructor goes on to read its
        // icons (its type is already a dialog's, though the rest of it is not made yet).
        if (static_cast<QWidget*>(watched)->windowType() == Qt::Dialog) {
            lookNow();
        }
        return false;
    }
    if (event->type() == QEvent::Show) {
        // A window or dialog coming up (Settings, a confirmation) looks icons up in the theme as its
        // controls are made and later: the folders are looked at again meanwhile.
        const auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) && !m_looking) {
            startLook();
        }
        return false;
    }
    if (event->type() != QEvent::ContextMenu || event == m_passing) {
        return false;
    }
    // A text field's standard menu looks its icons up in the theme: held until the folders are looked
    // at, then handed to the same widget again.
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    QPointer<QWidget> widget = static_cast<QWidget*>(watched);
    whenChecked(widget, [this, widget, reason = asked->reason(), at = asked->pos(), global = asked->globalPos(),
                         modifiers = asked->modifiers()] {
        if (!widget) {
            return;
        }
        QContextMenuEvent again(reason, at, global, modifiers);
        QEvent* outer = std::exchange(m_passing, &again);
        QCoreApplication::sendEvent(widget, &again);
        m_passing = outer;
    });
    return true;
}

} // namespace tessarune
