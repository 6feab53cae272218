#include "Data/Stores/GlobalLibraryStore.hpp"

#include "Utilities/TextNormalization.hpp"

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace tessarune {

namespace {

bool isGroupSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

GlobalLibraryStore::GlobalLibraryStore(QString jsonURL)
    : m_file(std::move(jsonURL))
    , m_executor(QStringLiteral("GlobalLibraryStore")) {}

GlobalLibraryStore::~GlobalLibraryStore() = default;

std::optional<QString> GlobalLibraryStore::normGroup(const std::optional<QString>& name) {
    if (!name) {
        return std::nullopt;
    }
    qsizetype begin = 0;
    qsizetype end = name->size();
    while (begin < end && isGroupSpace(name->at(begin))) {
        ++begin;
    }
    while (end > begin && isGroupSpace(name->at(end - 1))) {
        --end;
    }
    if (begin == end) {
        return std::nullopt;
    }
    return name->mid(begin, end - begin);
}

QSet<QString> GlobalLibraryStore::liveGroups(const std::vector<SavedAction>& actions) {
    QSet<QString> groups;
    for (const SavedAction& action : actions) {
        if (const auto group = normGroup(action.group())) {
            groups.insert(nfc(*group));
        }
    }
    return groups;
}

std::vector<QString> GlobalLibraryStore::recomputeOrder(const std::vector<QString>& order,
                                                        const std::vector<SavedAction>& actions) {
    const QSet<QString> live = liveGroups(actions);
    QSet<QString> kept;
    std::vector<QString> result;
    for (const QString& entry : order) {
        const QString key = nfc(entry);
        if (live.contains(key) && !kept.contains(key)) {
            kept.insert(key);
            result.push_back(entry);
        }
    }
    for (const SavedAction& action : actions) {
        if (const auto group = normGroup(action.group())) {
            const QString key = nfc(*group);
            if (!kept.contains(key)) {
                kept.insert(key);
                result.push_back(*group);
            }
        }
    }
    return result;
}

void GlobalLibraryStore::ensureLoaded() {
    if (m_loaded) {
        return;
    }
    m_loaded = true; // a failed read is not retried while the process runs
    m_cached = m_file.read(&GlobalLibrary::fromJson).value_or(GlobalLibrary::empty);
}

void GlobalLibraryStore::persist(const GlobalLibrary& library) {
    m_loaded = true;
    m_cached = library;
    m_unsaved = true;
    m_file.write(library.toJson());
    m_unsaved = false;
}

GlobalLibrary GlobalLibraryStore::unchanged() {
    if (m_unsaved) {
        persist(m_cached);
    }
    return m_cached;
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::load() {
    auto library = m_executor.call([this] {
        ensureLoaded();
        return m_cached;
    });
    co_return co_await library;
}

QCoro::Task<> GlobalLibraryStore::save(GlobalLibrary library) {
    auto done = m_executor.call([this, library = std::move(library)] { persist(library); });
    co_await done;
}

template <class Change>
QCoro::Task<GlobalLibrary> GlobalLibraryStore::change(Change change) {
    // `change` edits a copy of the library and says whether there is anything to write.
    auto result = m_executor.call([this, change = std::move(change)]() mutable {
        ensureLoaded();
        GlobalLibrary library = m_cached;
        if (!change(library)) {
            return unchanged();
        }
        persist(library);
        return m_cached;
    });
    co_return co_await result;
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::addTrigger(SavedTrigger trigger) {
    return change([trigger = std::move(trigger)](GlobalLibrary& library) {
        auto& triggers = library.savedTriggers;
        const auto it = std::find_if(triggers.begin(), triggers.end(),
                                     [&](const SavedTrigger& t) { return t.id() == trigger.id(); });
        if (it != triggers.end()) {
            *it = trigger;
        } else {
            triggers.push_back(trigger);
        }
        return true;
    });
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::removeTrigger(QUuid id) {
    return change([id](GlobalLibrary& library) {
        std::erase_if(library.savedTriggers, [&](const SavedTrigger& t) { return t.id() == id; });
        return true; // written also when nothing matched
    });
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::addAction(SavedAction action) {
    return change([action = std::move(action)](GlobalLibrary& library) {
        auto& actions = library.savedActions;
        const auto it = std::find_if(actions.begin(), actions.end(),
                                     [&](const SavedAction& a) { return a.id() == action.id(); });
        if (it != actions.end()) {
            *it = action;
        } else {
            actions.push_back(action);
        }
        library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, actions);
        return true;
    });
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::removeAction(QUuid id) {
    return change([id](GlobalLibrary& library) {
        std::erase_if(library.savedActions, [&](const SavedAction& a) { return a.id() == id; });
        library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, library.savedActions);
        return true;
    });
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::setActionGroup(QUuid id, std::optional<QString> group) {
    return change([id, group = std::move(group)](GlobalLibrary& library) {
        auto& actions = library.savedActions;
        const auto it =
            std::find_if(actions.begin(), actions.end(), [&](const SavedAction& a) { return a.id() == id; });
        if (it == actions.end()) {
            return false;
        }
        it->setGroup(normGroup(group));
        library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, actions);
        return true;
    });
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::renameActionGroup(QString from, QString to) {
    return change([from = std::move(from), to = std::move(to)](GlobalLibrary& library) {
        const std::optional<QString> oldName = normGroup(from);
        if (!oldName) {
            return false;
        }
        const std::optional<QString> newName = normGroup(to);
        for (SavedAction& action : library.savedActions) {
            const auto group = normGroup(action.group());
            if (group && nfcEquals(*group, *oldName)) {
                action.setGroup(newName);
            }
        }
        std::vector<QString> order = library.actionGroupOrder;
        const auto isOld = [&](const QString& entry) { return nfcEquals(entry, *oldName); };
        if (!newName || std::any_of(order.begin(), order.end(),
                                    [&](const QString& entry) { return nfcEquals(entry, *newName); })) {
            std::erase_if(order, isOld);
        } else if (const auto it = std::find_if(order.begin(), order.end(), isOld); it != order.end()) {
            *it = *newName;
        }
        library.actionGroupOrder = recomputeOrder(order, library.savedActions);
        return true;
    });
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::dissolveActionGroup(QString name) {
    return change([name = std::move(name)](GlobalLibrary& library) {
        const std::optional<QString> group = normGroup(name);
        if (!group) {
            return false;
        }
        for (SavedAction& action : library.savedActions) {
            const auto current = normGroup(action.group());
            if (current && nfcEquals(*current, *group)) {
                action.setGroup(std::nullopt);
            }
        }
        library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, library.savedActions);
        return true;
    });
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::setActionGroupOrder(std::vector<QString> order) {
    return change([order = std::move(order)](GlobalLibrary& library) {
        library.actionGroupOrder = recomputeOrder(order, library.savedActions);
        return true;
    });
}

} // namespace tessarune
