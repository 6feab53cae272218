/*
 * Answers from the tracker's current value without suspending, so the coroutine form only serves
 * the interface.
 */
#include "Core/Services/Implementations/FrontmostAppProvider.hpp"

#include "Core/Services/Implementations/FrontmostAppTracker.hpp"

namespace tessarune {

FrontmostAppProvider::FrontmostAppProvider(std::shared_ptr<FrontmostAppTracker> tracker)
    : m_tracker(std::move(tracker)) {}

QCoro::Task<std::optional<QString>> FrontmostAppProvider::currentBundleID() {
    co_return m_tracker->current().appKey;
}

QCoro::Task<bool> FrontmostAppProvider::excluded(QStringList bundleIDs) {
    const std::optional<QString> key = m_tracker->current().appKey;
    // The key is tested before it is read, so with nothing in front even an empty list entry
    // cannot match.
    co_return key && bundleIDs.contains(*key, Qt::CaseSensitive);
}

} // namespace tessarune
