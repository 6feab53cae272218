#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/SetupCheck.hpp"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

// What the Settings window sees of the library: the library as the store last returned it, and the
// text of the last failed write. Main thread only. Every change awaits the store and publishes the
// library it returns; a failed write sets `lastWriteError` and logs one line, never throws. The store
// applies each change to its latest library in its own serial queue, so overlapping changes all
// count. Before setup() every operation does nothing (logged once, unless it is a preview).
class GlobalLibraryController : public QObject {
    Q_OBJECT

public:
    explicit GlobalLibraryController(QObject* parent = nullptr);
    ~GlobalLibraryController() override;

    static GlobalLibraryController& shared();
    // A controller of its own showing `library`, with no store: every operation does nothing.
    static std::unique_ptr<GlobalLibraryController> preview(const GlobalLibrary& library);

    const GlobalLibrary& library() const { return m_library; }
    const std::optional<QString>& lastWriteError() const { return m_lastWriteError; }

    void setup(std::shared_ptr<GlobalLibraryStore> store);
    QCoro::Task<> load();

    QCoro::Task<> addTrigger(SavedTrigger trigger);
    QCoro::Task<> removeTrigger(QUuid id);
    QCoro::Task<> addAction(SavedAction action);
    QCoro::Task<> removeAction(QUuid id);
    QCoro::Task<> setActionGroup(QUuid id, std::optional<QString> group);
    QCoro::Task<> renameActionGroup(QString from, QString to);
    QCoro::Task<> dissolveActionGroup(QString name);
    QCoro::Task<> setActionGroupOrder(std::vector<QString> order);

signals:
    void libraryChanged();
    void lastWriteErrorChanged();

private:
    using Body = std::function<QCoro::Task<GlobalLibrary>(GlobalLibraryStore&)>;
    QCoro::Task<> runWrite(const char* operation, QString label, Body body);
    void setLibrary(const GlobalLibrary& library);
    void setLastWriteError(const std::optional<QString>& text);

    GlobalLibrary m_library;
    std::optional<QString> m_lastWriteError;
    std::shared_ptr<GlobalLibraryStore> m_store;
    SetupCheck m_setupCheck{"GlobalLibraryController"};
};

} // namespace tessarune
