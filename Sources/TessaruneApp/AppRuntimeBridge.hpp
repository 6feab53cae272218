#pragma once

#include "Data/Models/GlobalSettings.hpp"

#include <QMutex>
#include <QString>

#include <functional>
#include <vector>

namespace tessarune {

// Carries global-settings changes from the settings side to the ring runtime: one observer slot per
// kind of change. A notification with an empty slot is dropped and not kept for a later observer.
// Any thread; the observer runs outside the lock, so it may call the bridge itself.
class AppRuntimeBridge {
public:
    using TriggerModeObserver = std::function<void(GlobalSettings::TriggerMode)>;
    using LongPressObserver = std::function<void(int64_t ms)>;
    using RingAppearanceObserver = std::function<void(const RingAppearance&)>;
    using ExcludedAppsObserver = std::function<void(const std::vector<QString>&)>;

    void setTriggerModeObserver(TriggerModeObserver observer);
    void setLongPressDurationObserver(LongPressObserver observer);
    void setRingAppearanceObserver(RingAppearanceObserver observer);
    void setExcludedAppsObserver(ExcludedAppsObserver observer);

    void notifyTriggerModeChanged(GlobalSettings::TriggerMode mode);
    void notifyLongPressDurationChanged(int64_t ms);
    void notifyRingAppearanceChanged(const RingAppearance& appearance);
    void notifyExcludedAppsChanged(const std::vector<QString>& bundleIDs);

    // Empties every slot.
    void reset();

private:
    template <class Observer, class... Args>
    void notify(Observer AppRuntimeBridge::*slot, Args&&... args);

    QMutex m_lock;
    TriggerModeObserver m_onTriggerModeChanged;
    LongPressObserver m_onLongPressDurationChanged;
    RingAppearanceObserver m_onRingAppearanceChanged;
    ExcludedAppsObserver m_onExcludedAppsChanged;
};

} // namespace tessarune
