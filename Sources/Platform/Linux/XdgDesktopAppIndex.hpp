#pragma once

#include "Platform/DesktopAppIndex.hpp"
#include "Platform/Linux/XdgDefaultApplications.hpp"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace tessarune {

// The desktop entries of the XDG data folders ($XDG_DATA_HOME/applications first, then each of
// $XDG_DATA_DIRS/applications); an id found in an earlier folder hides the same id further on.
// The folders are read on a thread of the index's own (only regular files are read) when the index
// is made, and again when they change (watched, a burst of changes gives one reading) or on
// reload(); the index stops and joins its threads when it goes, and they log nothing. Each reading
// is published as an immutable snapshot on the main thread and told once, by readings(); a look-up
// never reads a file, it answers from the snapshot in place (an empty one before the first reading
// is in). After each reading the desktop's tools are asked, through the index's own process runner,
// for its default browser and file manager (tools still running when the index goes are ended with
// it): an id of the other platform's browser, file manager or settings that no entry has is looked
// up as the application that stands in for it (AppAliases::standIn), so its items launch and show
// that application. Main thread only.
class XdgDesktopAppIndex final : public QObject, public DesktopAppIndex {
    Q_OBJECT
public:
    // How long the folders must be quiet after a change before they are read again.
    static constexpr int changeSettleMs = 500;

    explicit XdgDesktopAppIndex(QObject* parent = nullptr);
    ~XdgDesktopAppIndex() override;

    std::vector<DesktopEntry> entries() override;
    std::optional<DesktopEntry> entry(const QString& id) override;
    // Matches StartupWMClass against the window's class (then instance), then the entry id against
    // them, then the entries' programs against the process's executable (/proc/<pid>/exe).
    WindowApplication applicationOf(const WindowInfo& window) override;
    void reload() override;
    QFuture<void> loaded() override;
    QFuture<std::vector<DesktopEntry>> freshEntries() override;

    // The applications folders in the order of precedence, read from the environment.
    static QStringList applicationFolders();
    // The executable of a running process; absent when it cannot be read.
    static std::optional<QString> executableOfProcess(std::int32_t pid);

    // One reading of the folders, with the look-up tables built from it.
    struct Snapshot {
        struct Indexed {
            DesktopEntry entry;
            QStringList programPaths; // Exec's and TryExec's programs, resolved and canonical
        };
        std::vector<Indexed> entries; // by id
        // Positions in `entries`; for each key the shown entry first, then the lowest id.
        QHash<QString, qsizetype> byStartupWMClass;
        QHash<QString, qsizetype> byFoldedId;
        QHash<QString, qsizetype> byProgram;
        QStringList watchedFolders; // the folders read, and where a missing one would appear

        // Reads the folders; runs on any thread. Null when `stop` was asked for before the end.
        static std::shared_ptr<const Snapshot> read(const QStringList& folders, std::stop_token stop = {});
        const Indexed* find(const QString& id) const;
    };

    std::shared_ptr<const Snapshot> snapshot() const { return m_snapshot; }
    // The defaults read with the last published reading; empty until the first is in.
    const DesktopDefaults& desktopDefaults() const { return m_defaults; }
    // How many readings have been published.
    int generation() const { return m_generation; }

private:
    // A thread of the index's, and whether its work is done.
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };

    void startReading();
    void publish(std::shared_ptr<const Snapshot> snapshot, DesktopDefaults defaults);
    void folderChanged();
    // Runs `work` on a thread that is stopped and joined when the index goes.
    void startWorker(std::function<void(std::stop_token)> work);

    std::shared_ptr<const Snapshot> m_snapshot;
    DesktopDefaults m_defaults;
    std::vector<Worker> m_workers;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QPromise<void> m_firstReading;
    int m_generation = 0;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace tessarune
