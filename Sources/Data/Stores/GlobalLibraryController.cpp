#include "Data/Stores/GlobalLibraryController.hpp"

#include "Utilities/RootInstance.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Data/Stores/WriteFailure.hpp"

#include <QPointer>

namespace tessarune {

GlobalLibraryController::GlobalLibraryController(QObject* parent)
    : QObject(parent) {}

GlobalLibraryController::~GlobalLibraryController() = default;

GlobalLibraryController& GlobalLibraryController::shared() {
    // The one the application root made.
    return RootInstance<GlobalLibraryController>::get("GlobalLibraryController");
}

std::unique_ptr<GlobalLibraryController> GlobalLibraryController::preview(const GlobalLibrary& library) {
    auto controller = std::make_unique<GlobalLibraryController>();
    controller->m_library = library;
    controller->m_setupCheck.markPreview();
    return controller;
}

void GlobalLibraryController::setup(std::shared_ptr<GlobalLibraryStore> store) {
    m_store = std::move(store);
}

void GlobalLibraryController::setLibrary(const GlobalLibrary& library) {
    if (library == m_library) {
        return;
    }
    m_library = library;
    emit libraryChanged();
}

void GlobalLibraryController::setLastWriteError(const std::optional<QString>& text) {
    if (text == m_lastWriteError) {
        return;
    }
    m_lastWriteError = text;
    emit lastWriteErrorChanged();
}

QCoro::Task<> GlobalLibraryController::load() {
    const auto store = m_store;
    if (!m_setupCheck.passes(store != nullptr, "load")) {
        co_return;
    }
    QPointer<GlobalLibraryController> self(this);
    auto loading = store->load();
    const GlobalLibrary library = co_await loading;
    if (self) {
        setLibrary(library);
    }
}

QCoro::Task<> GlobalLibraryController::runWrite(const char* operation, QString label, Body body) {
    const auto store = m_store;
    if (!m_setupCheck.passes(store != nullptr, operation)) {
        co_return;
    }
    QPointer<GlobalLibraryController> self(this);
    std::optional<GlobalLibrary> library;
    QString failure;
    try {
        auto writing = body(*store);
        library = co_await writing;
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (!self) {
        co_return;
    }
    if (library) {
        setLibrary(*library);
        setLastWriteError(std::nullopt);
    } else {
        setLastWriteError(writeFailureText(label));
        AppLog::app().error(QStringLiteral("GlobalLibraryStore write failed [%1]: %2").arg(label, failure));
    }
}

QCoro::Task<> GlobalLibraryController::addTrigger(SavedTrigger trigger) {
    auto done = runWrite("addTrigger", QStringLiteral("トリガー保存"),
                         [trigger = std::move(trigger)](GlobalLibraryStore& s) { return s.addTrigger(trigger); });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::removeTrigger(QUuid id) {
    auto done = runWrite("removeTrigger", QStringLiteral("トリガー削除"), [id](GlobalLibraryStore& s) { return s.removeTrigger(id); });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::addAction(SavedAction action) {
    auto done = runWrite("addAction", QStringLiteral("アクション保存"),
                         [action = std::move(action)](GlobalLibraryStore& s) { return s.addAction(action); });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::removeAction(QUuid id) {
    auto done = runWrite("removeAction", QStringLiteral("アクション削除"), [id](GlobalLibraryStore& s) { return s.removeAction(id); });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::setActionGroup(QUuid id, std::optional<QString> group) {
    auto done = runWrite("setActionGroup", QStringLiteral("グループへ移動"), [id, group = std::move(group)](GlobalLibraryStore& s) {
        return s.setActionGroup(id, group);
    });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::renameActionGroup(QString from, QString to) {
    auto done = runWrite("renameActionGroup", QStringLiteral("グループ名変更"), [from = std::move(from), to = std::move(to)](GlobalLibraryStore& s) {
        return s.renameActionGroup(from, to);
    });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::dissolveActionGroup(QString name) {
    auto done = runWrite("dissolveActionGroup", QStringLiteral("グループ解散"),
                         [name = std::move(name)](GlobalLibraryStore& s) { return s.dissolveActionGroup(name); });
    co_await done;
}

QCoro::Task<> GlobalLibraryController::setActionGroupOrder(std::vector<QString> order) {
    auto done = runWrite("setActionGroupOrder", QStringLiteral("グループ並べ替え"),
                         [order = std::move(order)](GlobalLibraryStore& s) { return s.setActionGroupOrder(order); });
    co_await done;
}

} // namespace tessarune
