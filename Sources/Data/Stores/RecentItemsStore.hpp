#pragma once

#include "Data/Stores/RecentItem.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <qcoro/qcorotask.h>

#include <vector>

namespace tessarune {

// Recently used entries, newest first, one per id, at most `maxItems`; memory only. Operations run one
// at a time on the store's own thread.
class RecentItemsStore {
public:
    explicit RecentItemsStore(qsizetype maxItems); // a negative limit counts as 0
    RecentItemsStore(const RecentItemsStore&) = delete;
    RecentItemsStore& operator=(const RecentItemsStore&) = delete;

    static RecentItemsStore& shared(); // the one the application root made (maxItems 20)

    qsizetype maxItems() const { return m_maxItems; }

    QCoro::Task<void> add(data::RecentItem item);
    QCoro::Task<std::vector<data::RecentItem>> all();
    QCoro::Task<void> clear();

private:
    const qsizetype m_maxItems;
    std::vector<data::RecentItem> m_items; // touched only by executor jobs
    SerialExecutor m_executor;             // last: stops (after its queued jobs) before m_items goes
};

} // namespace tessarune
