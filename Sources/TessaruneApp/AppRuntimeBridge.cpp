/*
 * Passes each settings change to the observer in its slot at that moment. The notifying methods
 * all go through one template, which copies the observer under the lock and calls the copy after
 * releasing it. The setters and reset() swap slots under the same lock and let the old observers
 * be destroyed outside it.
 */
#include "TessaruneApp/AppRuntimeBridge.hpp"

namespace tessarune {

template <class Observer, class... Args>
void AppRuntimeBridge::notify(Observer AppRuntimeBridge::*slot, Args&&... args) {
    Observer copy;
    {
        QMutexLocker locker(&m_lock);
        // The copy keeps the captures alive during the call, even when another thread replaces the
        // observer meanwhile. So an observer may still be running, or about to run, after its
        // setter or reset() has returned.
        copy = this->*slot;
    }
    if (copy) {
        copy(std::forward<Args>(args)...);
    }
}

void AppRuntimeBridge::setTriggerModeObserver(TriggerModeObserver observer) {
    // Declared before the locker. If the old observer's captures were destroyed under the lock and
    // their destructors called the bridge, the thread would deadlock, as QMutex is not recursive.
    TriggerModeObserver old;
    QMutexLocker locker(&m_lock);
    old = std::exchange(m_onTriggerModeChanged, std::move(observer));
    locker.unlock(); // the old observer's captures go outside the lock
}

void AppRuntimeBridge::setLongPressDurationObserver(LongPressObserver observer) {
    LongPressObserver old;
    QMutexLocker locker(&m_lock);
    old = std::exchange(m_onLongPressDurationChanged, std::move(observer));
    locker.unlock();
}

void AppRuntimeBridge::setRingAppearanceObserver(RingAppearanceObserver observer) {
    RingAppearanceObserver old;
    QMutexLocker locker(&m_lock);
    old = std::exchange(m_onRingAppearanceChanged, std::move(observer));
    locker.unlock();
}

void AppRuntimeBridge::setExcludedAppsObserver(ExcludedAppsObserver observer) {
    ExcludedAppsObserver old;
    QMutexLocker locker(&m_lock);
    old = std::exchange(m_onExcludedAppsChanged, std::move(observer));
    locker.unlock();
}

void AppRuntimeBridge::notifyTriggerModeChanged(GlobalSettings::TriggerMode mode) {
    notify(&AppRuntimeBridge::m_onTriggerModeChanged, mode);
}

void AppRuntimeBridge::notifyLongPressDurationChanged(int64_t ms) {
    notify(&AppRuntimeBridge::m_onLongPressDurationChanged, ms);
}

void AppRuntimeBridge::notifyRingAppearanceChanged(const RingAppearance& appearance) {
    notify(&AppRuntimeBridge::m_onRingAppearanceChanged, appearance);
}

void AppRuntimeBridge::notifyExcludedAppsChanged(const std::vector<QString>& bundleIDs) {
    notify(&AppRuntimeBridge::m_onExcludedAppsChanged, bundleIDs);
}

void AppRuntimeBridge::reset() {
    TriggerModeObserver mode;
    LongPressObserver longPress;
    RingAppearanceObserver appearance;
    ExcludedAppsObserver excluded;
    // One lock covers all four slots, so no setter can get in between.
    QMutexLocker locker(&m_lock);
    mode = std::exchange(m_onTriggerModeChanged, {});
    longPress = std::exchange(m_onLongPressDurationChanged, {});
    appearance = std::exchange(m_onRingAppearanceChanged, {});
    excluded = std::exchange(m_onExcludedAppsChanged, {});
    locker.unlock();
}

} // namespace tessarune
