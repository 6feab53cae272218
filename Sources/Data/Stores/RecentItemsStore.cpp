/*
 * Holds the recent entries in memory and hands each operation to the executor as a job. The
 * coroutines wait for their job, so awaiting add guarantees that the entry is in the list.
 */
#include "Data/Stores/RecentItemsStore.hpp"

#include "Utilities/RootInstance.hpp"
#include "Utilities/TextNormalization.hpp"

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace tessarune {

RecentItemsStore::RecentItemsStore(qsizetype maxItems)
    : m_maxItems(std::max<qsizetype>(maxItems, 0))
    , m_executor(QStringLiteral("RecentItemsStore")) {}

RecentItemsStore& RecentItemsStore::shared() {
    // The one the application root made.
    return RootInstance<RecentItemsStore>::get("RecentItemsStore");
}

QCoro::Task<void> RecentItemsStore::add(data::RecentItem item) {
    // The future is made outside the co_await expression: g++ 12 destroys temporaries of a co_await
    // full-expression twice.
    auto done = m_executor.run([this, item = std::move(item)] {
        // Removing the old entry before inserting makes a repeated id move to the front with its
        // new title and timestamp.
        std::erase_if(m_items, [&](const data::RecentItem& existing) { return nfcEquals(existing.id, item.id); });
        m_items.insert(m_items.begin(), item);
        if (qsizetype(m_items.size()) > m_maxItems) {
            m_items.resize(size_t(m_maxItems));
        }
    });
    co_await done;
}

QCoro::Task<std::vector<data::RecentItem>> RecentItemsStore::all() {
    // The job returns a copy, so the caller's list is unaffected by later jobs.
    auto items = m_executor.run([this] { return m_items; });
    co_return co_await items;
}

QCoro::Task<void> RecentItemsStore::clear() {
    auto done = m_executor.run([this] { m_items.clear(); });
    co_await done;
}

} // namespace tessarune
