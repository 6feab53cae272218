#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Stores/GlobalLibraryStoring.hpp"
#include "Data/Stores/SetupCheck.hpp"
#include "Utilities/SerialSection.hpp"
#include "Utilities/SettlingWrites.hpp"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

// What the Settings window sees of the library: the library, and the text of the last failed write.
// Main thread only. Changes take turns (one serial section): each applies to the library as the
// changes before it left it, publishes the result at once, then awaits the store's write. A failed
// write sets `lastWriteError` (kept until a write succeeds), logs one line and publishes what the store
// holds again; nothing is thrown. A change that alters nothing writes nothing. Before setup() every
// operation does nothing (logged once, unless it is a preview).
class GlobalLibraryController : public QObject {
    Q_OBJECT

public:
    // True while an edit is under way or waits for its turn.
    bool editing() const { return m_section.busy(); }
    // The quit lets the edits settle until `deadline`: a failed write is made once more, after a
    // pause, when it fits. `failedWrites` names each write that failed since the last one stored.
    void settleWritesUntil(QDeadlineTimer deadline) { m_settling.until(deadline); }
    const QStringList& failedWrites() const { return m_settling.failures(); }
    // What one write of the library's file is given before the deadline.
    static constexpr std::chrono::milliseconds fileWriteLimit{1000};
    explicit GlobalLibraryController(QObject* parent = nullptr);
    ~GlobalLibraryController() override;

    static GlobalLibraryController& shared();
    // A controller of its own showing `library`, with no store: every operation does nothing.
    static std::unique_ptr<GlobalLibraryController> preview(const GlobalLibrary& library);

    const GlobalLibrary& library() const { return *m_library; }
    // The same library, kept as it is for as long as the holder keeps it: a change never edits a
    // snapshot, it publishes a new one.
    using LibrarySnapshot = std::shared_ptr<const GlobalLibrary>;
    LibrarySnapshot librarySnapshot() const { return m_library; }
    const std::optional<QString>& lastWriteError() const { return m_lastWriteError; }

    void setup(std::shared_ptr<GlobalLibraryStoring> store);
    QCoro::Task<> load();

    // These answer whether the library holds the change now: false when it could not be read or the
    // write failed.
    QCoro::Task<bool> addTrigger(SavedTrigger trigger);
    QCoro::Task<bool> removeTrigger(QUuid id);
    QCoro::Task<bool> addAction(SavedAction action);
    QCoro::Task<bool> removeAction(QUuid id);
    QCoro::Task<> setActionGroup(QUuid id, std::optional<QString> group);
    QCoro::Task<> renameActionGroup(QString from, QString to);
    QCoro::Task<> dissolveActionGroup(QString name);
    QCoro::Task<> setActionGroupOrder(std::vector<QString> order);

signals:
    void libraryChanged();
    void lastWriteErrorChanged();

private:
    // Edits the library it is given; false when there is nothing to write.
    using Change = std::function<bool(GlobalLibrary&)>;
    // True when the library holds the change: stored, or nothing to write.
    QCoro::Task<bool> edit(const char* operation, QString label, Change change);
    // Inside a turn: publishes what the store holds; false when it cannot be read.
    QCoro::Task<bool> readStore();
    void setLibrary(LibrarySnapshot library);
    void setLastWriteError(const std::optional<QString>& text);

    LibrarySnapshot m_library = std::make_shared<const GlobalLibrary>();
    std::optional<QString> m_lastWriteError;
    std::shared_ptr<GlobalLibraryStoring> m_store;
    bool m_loaded = false; // the library was read from the store at least once
    SettlingWrites m_settling;
    SerialSection m_section;
    SetupCheck m_setupCheck{"GlobalLibraryController"};
};

} // namespace tessarune
