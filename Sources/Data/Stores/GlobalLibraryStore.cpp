#include "Data/Stores/GlobalLibraryStore.hpp"

#include "Utilities/MovedResult.hpp"

#include <qcoro/qcorofuture.h>

namespace tessarune {

GlobalLibraryStore::GlobalLibraryStore(QString jsonURL)
    : m_file(std::move(jsonURL))
    , m_executor(QStringLiteral("GlobalLibraryStore")) {}

GlobalLibraryStore::~GlobalLibraryStore() = default;

void GlobalLibraryStore::ensureLoaded() {
    if (m_loaded) {
        return;
    }
    m_loaded = true; // a failed read is not retried while the process runs
    m_cached = m_file.read(&GlobalLibrary::fromJson).value_or(GlobalLibrary::empty);
}

QCoro::Task<GlobalLibrary> GlobalLibraryStore::load() {
    // The copy is made on the store's thread and handed over as it is.
    auto library = movedResult(m_executor.run([this] {
        ensureLoaded();
        return m_cached;
    }));
    co_return co_await library;
}

QCoro::Task<> GlobalLibraryStore::save(GlobalLibrary library) {
    auto done = m_executor.call([this, library = std::move(library)] {
        ensureLoaded();
        m_file.write(library.toJson());
        // Only what reached the file becomes the store's copy.
        m_cached = library;
    });
    co_await done;
}

} // namespace tessarune
