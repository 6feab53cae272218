/*
 * Publishes library edits to the user interface at once and then stores them, taking the change
 * back when the write fails. Each public edit wraps one GlobalLibraryEdits function in a lambda
 * and passes it to edit(), which does the waiting, copying, publishing and writing. load() shares
 * the same serial section, so reads and edits never interleave. readStore() takes no turn itself
 * and must run inside one. The controller can be destroyed during a wait, hence the QPointer
 * checks before members are touched again.
 */
#include "Data/Stores/GlobalLibraryController.hpp"

#include "Utilities/Localization.hpp"
#include "Utilities/RootInstance.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Data/Stores/WriteFailure.hpp"
#include "Data/Stores/GlobalLibraryEdits.hpp"
#include "Data/Stores/StoreWriteRunner.hpp"

#include <QPointer>

namespace tessarune {

GlobalLibraryController::GlobalLibraryController(QObject* parent)
    : QObject(parent) {}

GlobalLibraryController::~GlobalLibraryController() = default;

GlobalLibraryController& GlobalLibraryController::shared() {
    // The one the application root made.
    return RootInstance<GlobalLibraryController>::get("GlobalLibraryController");
}

// The library is assigned directly rather than through setLibrary(), as nobody can be connected to
// the new controller's signals yet. With m_store left null, the setup check turns every operation
// away.
std::unique_ptr<GlobalLibraryController> GlobalLibraryController::preview(const GlobalLibrary& library) {
    auto controller = std::make_unique<GlobalLibraryController>();
    controller->m_library = std::make_shared<const GlobalLibrary>(library);
    controller->m_setupCheck.markPreview();
    return controller;
}

// Only keeps the store; nothing is read until load() or the first edit.
void GlobalLibraryController::setup(std::shared_ptr<GlobalLibraryStoring> store) {
    m_store = std::move(store);
}

// Compares contents, not pointers: an equal library emits no signal and leaves the old snapshot in
// place. `library` must not be null; m_library never is, since it starts out as an empty library.
void GlobalLibraryController::setLibrary(LibrarySnapshot library) {
    if (*library == *m_library) {
        return;
    }
    m_library = std::move(library);
    emit libraryChanged();
}

void GlobalLibraryController::setLastWriteError(const std::optional<QString>& text) {
    if (text == m_lastWriteError) {
        return;
    }
    m_lastWriteError = text;
    emit lastWriteErrorChanged();
}

QCoro::Task<bool> GlobalLibraryController::readStore() {
    // The local copy keeps the store alive through the read, even if the controller goes away
    // meanwhile.
    const auto store = m_store;
    QPointer<GlobalLibraryController> self(this);
    std::optional<GlobalLibrary> library;
    try {
        auto loading = store->load();
        library = co_await loading;
    } catch (const std::exception& error) {
        AppLog::app().error(QStringLiteral("GlobalLibraryStore read failed: %1").arg(errorDescription(error)));
    }
    if (self && library) {
        m_loaded = true;
        setLibrary(std::make_shared<const GlobalLibrary>(*std::move(library)));
    }
    // Moving the library out leaves the optional engaged, so this still tells whether the read
    // succeeded. It can be true although the controller is gone, so callers check their own
    // pointer as well.
    co_return library.has_value();
}

// Waits for a turn so that a read cannot replace a change that is published but not yet written.
// The result is dropped: after a failed first read m_loaded stays false, and the next edit tries
// the read again.
QCoro::Task<> GlobalLibraryController::load() {
    if (!m_setupCheck.passes(m_store != nullptr, "load")) {
        co_return;
    }
    auto entering = m_section.enterFor(this);
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn) {
        co_return;
    }
    auto reading = readStore();
    co_await reading;
}

QCoro::Task<bool> GlobalLibraryController::edit(const char* operation, QString label, Change change) {
    if (!m_setupCheck.passes(m_store != nullptr, operation)) {
        co_return false;
    }
    QPointer<GlobalLibraryController> self(this);
    auto entering = m_section.enterFor(this);
    // Held until this coroutine returns, which makes the read, the change, the write and any
    // restoring one step for other edits. Of two quick additions, the second copies a library that
    // already has the first, or one from which a failed first was taken back.
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn) {
        co_return false;
    }
    if (!m_loaded) {
        // A change is never written over a library that was not read.
        auto reading = readStore();
        co_await reading;
        // `self` has to be tested first, because m_loaded belongs to a controller that may no
        // longer exist.
        if (!self || !m_loaded) {
            co_return false;
        }
    }
    const LibrarySnapshot before = m_library;
    // The change works on a copy, since views may still hold the current snapshot. `before` costs
    // only a shared pointer.
    auto library = std::make_shared<GlobalLibrary>(*m_library);
    // Nothing is published or written here, and an earlier write error stays shown.
    if (!change(*library)) {
        co_return true;
    }
    // From here on the published snapshot and the pending write share this object, so it must not
    // be modified any more.
    setLibrary(library);
    const auto store = m_store;
    // While the quit settles, a failed write is made once more after a pause: the file may have
    // been in the way only for a moment.
    auto writing = runStoreWrite(m_settling,
                                 {QStringLiteral("GlobalLibraryStore"), label, fileWriteLimit, fileWriteLimit,
                                  StoreWrite::Passing::anyFailure, 2},
                                 [store, library](std::chrono::milliseconds) { return store->save(*library); });
    const StoreWriteOutcome outcome = co_await writing;
    // The caller still learns the outcome, but the error text and the failure list went with the
    // controller.
    if (!self) {
        co_return outcome.stored();
    }
    if (outcome.stored()) {
        m_settling.stored();
        setLastWriteError(std::nullopt);
        co_return true;
    }
    // readStore() leaves this text alone, so it stays visible while the library reverts.
    setLastWriteError(writeFailureText(label));
    AppLog::app().error(QStringLiteral("GlobalLibraryStore write failed [%1]: %2").arg(label, outcome.failure));
    m_settling.failed(QStringLiteral("library [%1]").arg(label));
    // The published change is not stored: show what is, or, when the store cannot say, what it held
    // before this change.
    auto reading = readStore();
    const bool read = co_await reading;
    // A successful read has already published the stored state. Example: with A stored, adding B
    // shows A and B; if the write fails, the read brings back A, and if that fails too, `before`
    // does.
    if (self && !read) {
        setLibrary(before);
    }
    co_return false;
}

// The first text names the operation for the setup check, while the translated label goes into the
// error text and the log. The lambda owns the trigger because it runs only once the turn has come.
QCoro::Task<bool> GlobalLibraryController::addTrigger(SavedTrigger trigger) {
    auto done = edit("addTrigger", L("トリガー保存"),
                     [trigger = std::move(trigger)](GlobalLibrary& l) { return GlobalLibraryEdits::addTrigger(l, trigger); });
    co_return co_await done;
}

QCoro::Task<bool> GlobalLibraryController::removeTrigger(QUuid id) {
    auto done = edit("removeTrigger", L("トリガー削除"),
                     [id](GlobalLibrary& l) { return GlobalLibraryEdits::removeTrigger(l, id); });
    co_return co_await done;
}

QCoro::Task<bool> GlobalLibraryController::addAction(SavedAction action) {
    auto done = edit("addAction", L("アクション保存"),
                     [action = std::move(action)](GlobalLibrary& l) { return GlobalLibraryEdits::addAction(l, action); });
    co_return co_await done;
}

QCoro::Task<bool> GlobalLibraryController::removeAction(QUuid id) {
    auto done = edit("removeAction", L("アクション削除"),
                     [id](GlobalLibrary& l) { return GlobalLibraryEdits::removeAction(l, id); });
    co_return co_await done;
}

// Returns no result: a failed write shows only in lastWriteError and failedWrites, and a failed
// first read only in the log.
QCoro::Task<> GlobalLibraryController::setActionGroup(QUuid id, std::optional<QString> group) {
    auto done = edit("setActionGroup", L("グループへ移動"), [id, group = std::move(group)](GlobalLibrary& l) {
        return GlobalLibraryEdits::setActionGroup(l, id, group);
    });
    co_await done;
}

// The whole rename is a single change, so it is published, stored or taken back as one.
QCoro::Task<> GlobalLibraryController::renameActionGroup(QString from, QString to) {
    auto done = edit("renameActionGroup", L("グループ名変更"), [from = std::move(from), to = std::move(to)](GlobalLibrary& l) {
        return GlobalLibraryEdits::renameActionGroup(l, from, to);
    });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::dissolveActionGroup(QString name) {
    auto done = edit("dissolveActionGroup", L("グループ解散"),
                     [name = std::move(name)](GlobalLibrary& l) { return GlobalLibraryEdits::dissolveActionGroup(l, name); });
    co_await done;
}

// `order` is fixed at the call but applied in its turn, so the library it meets may already differ
// from the one the caller saw.
QCoro::Task<> GlobalLibraryController::setActionGroupOrder(std::vector<QString> order) {
    auto done = edit("setActionGroupOrder", L("グループ並べ替え"),
                     [order = std::move(order)](GlobalLibrary& l) { return GlobalLibraryEdits::setActionGroupOrder(l, order); });
    co_await done;
}

} // namespace tessarune
