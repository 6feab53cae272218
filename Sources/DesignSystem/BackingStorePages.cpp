/*
 * Goes from a top-level widget to its native window, its backing store and the image behind that,
 * and gives up quietly at the first step with nothing to work on.
 */
#include "DesignSystem/BackingStorePages.hpp"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace tessarune {

void prepareBackingStore(QWidget& window) {
    if (!window.isWindow()) {
        return;
    }
    // Asking for the id creates the native window, which the backing store needs.
    window.winId();
    QBackingStore* store = window.backingStore();
    if (store == nullptr) {
        return;
    }
    if (store->size() != window.size()) {
        store->resize(window.size());
    }
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (image == nullptr || image->isNull()) {
        return;
    }
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // madvise wants a page-aligned start, so it is rounded down: with 4096-byte pages, 0x7010
    // becomes 0x7000.
    const auto start = reinterpret_cast<std::uintptr_t>(image->constBits()) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(image->constBits()) + std::uintptr_t(image->sizeInBytes());
#ifdef MADV_POPULATE_WRITE
    // Only a hint: on a kernel without it the pages come one by one as before.
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)end;
#endif
}

} // namespace tessarune
