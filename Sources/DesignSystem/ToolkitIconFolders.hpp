#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QEvent;

namespace tessarune {

// The toolkit looks up the icons of its own dialogs, menus and text fields in the icon theme folders
// by name: it opens a theme's index, its icon-theme.cache and the icon files, and would wait for good
// on a FIFO or a device under any of those names (nothing answers SIGTERM then). So the toolkit is
// given only the folders in which every file of the themes it reads is a regular file, at any depth,
// found by a look that lists the folders and opens none of their files. The first look runs on a
// worker at start-up (until it is in, the toolkit has no theme folder and draws its own icons), and
// the look is taken again before the alerts, the context menus and the icon import's file dialog, and
// whenever a window or dialog is shown, reading again only the folders that changed since and the
// links. A dialog reads its icons as it is made (a message box its warning sign, the file dialog's
// own message boxes too), where no wait is possible: as any dialog is made, the look is taken there
// and then, on the main thread (it blocks on no file). Main thread, but for look().
class ToolkitIconFolders : public QObject {
    Q_OBJECT
public:
    // Where the toolkit looks: the theme folders (each holds themes by name) and the folders of
    // icons outside any theme.
    struct Folders {
        QStringList themes;
        QStringList fallbacks;

        bool operator==(const Folders&) const = default;
    };
    // What one folder held when it was last listed.
    struct Listing {
        qint64 modifiedNs = 0;
        quint64 device = 0;
        quint64 inode = 0;
        QStringList folders;   // by name
        QStringList links;     // entries looked at anew each time: what a link leads to can change
        QString blocking;      // the first entry that is neither a file nor a folder
    };
    using Listings = QHash<QString, Listing>;
    struct Look {
        Folders sound;          // the folders of `wanted` where nothing would block
        QStringList blocking;   // what would, one file a folder left out
        Listings listings;      // for the next look
    };

    // Looks through `wanted` for files that are neither regular files nor folders (following links):
    // in the theme folders, in the themes named and the themes their index files name as parents, at
    // any depth; in the other folders, among their own entries. Folders whose listing in `before` is
    // still current are not listed again. Blocks on no file; any thread.
    static Look look(const Folders& wanted, const QStringList& themeNames, const Listings& before = {});

    explicit ToolkitIconFolders(QObject* parent = nullptr);
    ~ToolkitIconFolders() override;

    // The process-wide guard.
    static ToolkitIconFolders& shared();

    // Takes the toolkit's folders as the ones wanted, gives it none until the first look is in, holds
    // every context menu until a look is taken, and looks again as windows are shown. Right after the
    // application object is made.
    void guard();
    // Looks again on a worker, gives the toolkit what was found sound and then calls `then`, unless
    // `context` is gone by then.
    void whenChecked(QObject* context, std::function<void()> then);
    // The same for a coroutine: finished once the toolkit's folders are checked.
    QFuture<void> checked();
    // Looks on this thread now, and gives the toolkit what was found sound.
    void lookNow();

    // The folders the toolkit is given now.
    Folders given() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wantToolkitFolders();
    void startLook();
    void looked(const Look& look, quint64 number);
    void apply(const Look& look, quint64 number);

    Folders m_wanted;
    bool m_knowsWanted = false;
    Listings m_listings;
    QStringList m_blocking;
    bool m_looking = false;
    bool m_lookAgain = false;
    // Looks are numbered as they start: one that ends after a later one was applied gives nothing.
    quint64 m_looksStarted = 0;
    quint64 m_lookApplied = 0;
    // Called once the look is in, unless its context was given and is gone.
    struct Waiting {
        QPointer<QObject> context;
        bool bound = false;
        std::function<void()> then;
    };
    std::vector<Waiting> m_waiting;
    std::vector<Waiting> m_waitingNext;
    QEvent* m_passing = nullptr; // a context menu event let through after its look
};

} // namespace tessarune
