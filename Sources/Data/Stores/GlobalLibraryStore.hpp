#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Data/Persistence/SettingsFile.hpp"
#include "Data/Stores/GlobalLibraryStoring.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// The library of saved actions and triggers in global_library.json. Reads and writes run one at a
// time on the store's own thread. The file is read on the first operation; a missing or unreadable
// file gives the empty library (an unreadable one is set aside before it is replaced). A failed write
// is thrown and leaves the store's copy as the file holds it, so nothing unsaved is written later.
class GlobalLibraryStore final : public GlobalLibraryStoring {
public:
    // The name of the file in the program's data folder.
    static constexpr QLatin1StringView fileName{"global_library.json"};

    explicit GlobalLibraryStore(QString jsonURL);
    ~GlobalLibraryStore() override;
    GlobalLibraryStore(const GlobalLibraryStore&) = delete;
    GlobalLibraryStore& operator=(const GlobalLibraryStore&) = delete;

    QString jsonURL() const { return m_file.path(); }

    QCoro::Task<GlobalLibrary> load() override;
    QCoro::Task<> save(GlobalLibrary library) override;

private:
    // Executor jobs only.
    void ensureLoaded();

    SettingsFile m_file;
    GlobalLibrary m_cached; // what the file holds
    bool m_loaded = false;
    SerialExecutor m_executor; // last: finishes its queued jobs before the state above goes
};

} // namespace tessarune
