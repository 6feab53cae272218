#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/SettingsFile.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tessarune {

// The library of saved actions and triggers in global_library.json, and the rules of action groups.
// Operations run one at a time on the store's own thread. The file is read on the first operation; a
// missing or unreadable file gives the empty library (an unreadable one is set aside before it is
// replaced). Every change writes the whole file before it returns and hands back the library as the
// store now holds it; a failed write is thrown, the change stays in memory and the next write saves it.
class GlobalLibraryStore {
public:
    // The name of the file in the program's data folder.
    static constexpr QLatin1StringView fileName{"global_library.json"};

    explicit GlobalLibraryStore(QString jsonURL);
    ~GlobalLibraryStore();
    GlobalLibraryStore(const GlobalLibraryStore&) = delete;
    GlobalLibraryStore& operator=(const GlobalLibraryStore&) = delete;

    QString jsonURL() const { return m_file.path(); }

    QCoro::Task<GlobalLibrary> load();
    QCoro::Task<> save(GlobalLibrary library);

    // Replace the entry with the same id in place, else append.
    QCoro::Task<GlobalLibrary> addTrigger(SavedTrigger trigger);
    QCoro::Task<GlobalLibrary> removeTrigger(QUuid id);
    // The action's group is stored exactly as given.
    QCoro::Task<GlobalLibrary> addAction(SavedAction action);
    QCoro::Task<GlobalLibrary> removeAction(QUuid id);
    // Absent or blank: no group. An id that no action has changes nothing.
    QCoro::Task<GlobalLibrary> setActionGroup(QUuid id, std::optional<QString> group);
    // A blank new name ungroups; renaming onto a group in use merges into it. A blank old name changes
    // nothing.
    QCoro::Task<GlobalLibrary> renameActionGroup(QString from, QString to);
    QCoro::Task<GlobalLibrary> dissolveActionGroup(QString name);
    QCoro::Task<GlobalLibrary> setActionGroupOrder(std::vector<QString> order);

    // Trimmed of space separators and tabs (not line breaks); absent when nothing is left.
    static std::optional<QString> normGroup(const std::optional<QString>& name);
    // The canonical (NFC) forms of the groups in use.
    static QSet<QString> liveGroups(const std::vector<SavedAction>& actions);
    // The given order without groups out of use or repeated, then the groups used first by `actions`.
    static std::vector<QString> recomputeOrder(const std::vector<QString>& order,
                                               const std::vector<SavedAction>& actions);

private:
    template <class Change>
    QCoro::Task<GlobalLibrary> change(Change change);

    // Executor jobs only.
    void ensureLoaded();
    void persist(const GlobalLibrary& library);
    // A change that turns out to write nothing still saves what an earlier failed write left unsaved.
    GlobalLibrary unchanged();

    SettingsFile m_file;
    GlobalLibrary m_cached;
    bool m_loaded = false;
    bool m_unsaved = false; // the cached library differs from the file after a failed write
    SerialExecutor m_executor; // last: finishes its queued jobs before the state above goes
};

} // namespace tessarune
