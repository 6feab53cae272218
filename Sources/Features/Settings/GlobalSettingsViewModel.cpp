/*
 * Holds the global settings in memory for the user interface and moves them to and from a shared
 * store with coroutines. The setters change only the held copy and signal when a value differs;
 * nothing reaches the store until a save. A load or save that runs to its end passes the held
 * values to optional callbacks. Saves take turns, and one overtaken by a newer request gives up
 * its write. The object may be destroyed while a coroutine waits, so a guarded pointer is checked
 * before its members are used again.
 */
#include "Features/Settings/GlobalSettingsViewModel.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"

#include <QPointer>

namespace tessarune {

namespace {

// Stores the value; true when it differs from the one it replaced.
template <class T>
bool assign(T& field, T value) {
    // An equal value is still stored, so the field holds the latest one even if the type's
    // comparison passes over some part of it; only the change signal is held back.
    if (field == value) {
        field = std::move(value);
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

GlobalSettingsViewModel::GlobalSettingsViewModel(std::shared_ptr<GlobalSettingsStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store)) {}

RingAppearance GlobalSettingsViewModel::defaultAppearance() {
    return RingAppearance(RingAppearance::Fields{});
}

// Like the other setters, this neither saves nor runs the callbacks of announce. Setting the same
// mode twice emits one signal at most.
void GlobalSettingsViewModel::setTriggerMode(GlobalSettings::TriggerMode value) {
    if (assign(m_triggerMode, value)) {
        emit triggerModeChanged();
    }
}

void GlobalSettingsViewModel::setGlobalHotkey(std::optional<KeyCombo> value) {
    if (assign(m_globalHotkey, std::move(value))) {
        emit globalHotkeyChanged();
    }
}

void GlobalSettingsViewModel::setLongPressDurationMS(int64_t value) {
    if (assign(m_longPressDurationMS, value)) {
        emit longPressDurationMSChanged();
    }
}

void GlobalSettingsViewModel::setOptionEscape(bool value) {
    if (assign(m_optionEscape, value)) {
        emit optionEscapeChanged();
    }
}

void GlobalSettingsViewModel::setSoundEnabled(bool value) {
    if (assign(m_soundEnabled, value)) {
        emit soundEnabledChanged();
    }
}

void GlobalSettingsViewModel::setRingAppearance(RingAppearance value) {
    if (assign(m_ringAppearance, std::move(value))) {
        emit ringAppearanceChanged();
    }
}

void GlobalSettingsViewModel::setExcludedBundleIDs(std::vector<QString> value) {
    if (assign(m_excludedBundleIDs, std::move(value))) {
        emit excludedBundleIDsChanged();
    }
}

void GlobalSettingsViewModel::setLastWriteError(std::optional<QString> value) {
    if (assign(m_lastWriteError, std::move(value))) {
        emit lastWriteErrorChanged();
    }
}

QCoro::Task<> GlobalSettingsViewModel::load() {
    QPointer<GlobalSettingsViewModel> self(this);
    // The local copy keeps the store alive through the wait even if this object, and m_store with
    // it, is destroyed.
    const std::shared_ptr<GlobalSettingsStore> store = m_store;
    setLastWriteError(std::nullopt);
    auto reading = store->current();
    const GlobalSettings settings = co_await reading;
    if (!self) {
        co_return;
    }
    setTriggerMode(settings.triggerMode);
    setGlobalHotkey(settings.globalHotkey);
    setLongPressDurationMS(settings.longPressDurationMS);
    setOptionEscape(settings.optionEscape);
    setSoundEnabled(settings.soundEnabled);
    setRingAppearance(settings.ringAppearance);
    setExcludedBundleIDs(settings.excludedBundleIDs);
    // Runs even if no setter saw a change, so the callbacks get the loaded values when these equal
    // the defaults.
    announce();
}

QCoro::Task<> GlobalSettingsViewModel::save() {
    QPointer<GlobalSettingsViewModel> self(this);
    const std::shared_ptr<GlobalSettingsStore> store = m_store;
    // Numbers this request so that it can tell, once its turn comes, whether a newer one was made.
    // If save 1 is writing while 2 and 3 are asked for, 2 finds the counter at 3 and returns, and
    // 3 writes.
    const quint64 asked = ++m_savesAsked;
    auto entering = m_saves.enterFor(this);
    // The turn is a local of the coroutine, so it is held until the write and the announcement are
    // over.
    const std::optional<SerialSection::Turn> turn = co_await entering;
    if (!turn || !self) {
        co_return;
    }
    if (m_savesAsked != asked) {
        co_return; // a newer save waits behind this one and writes the same values, or later ones
    }
    std::optional<QString> failure;
    try {
        // The values are read when the store runs the change, on this thread.
        auto updating = store->update([self](GlobalSettings& settings) {
            // The object may have gone before the store runs the change; the settings are then
            // left as they were.
            if (!self) {
                return;
            }
            settings.triggerMode = self->m_triggerMode;
            settings.globalHotkey = self->m_globalHotkey;
            settings.longPressDurationMS = self->m_longPressDurationMS;
            settings.optionEscape = self->m_optionEscape;
            settings.soundEnabled = self->m_soundEnabled;
            settings.ringAppearance = self->m_ringAppearance;
            settings.excludedBundleIDs = self->m_excludedBundleIDs;
        });
        co_await updating;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        // There is no message to show, but failure must still hold a value, since its presence is
        // what marks the save as failed below.
        failure = QString();
    }
    if (!self) {
        co_return;
    }
    // A successful save also clears the error of an earlier one.
    setLastWriteError(failure ? std::optional<QString>(QStringLiteral("設定を保存できませんでした：") + *failure) : std::nullopt);
    // Reached after a failed write too, so the callbacks follow the values held in memory, whether
    // or not they were stored.
    announce();
}

void GlobalSettingsViewModel::checkForUpdates() {
    if (onCheckForUpdates) {
        onCheckForUpdates();
    }
}

// Passes on the current values without checking whether they changed, so a callback may get the
// same value again. Each one is optional and is tested on its own.
void GlobalSettingsViewModel::announce() {
    if (settingsDidChange) {
        settingsDidChange(m_globalHotkey, m_triggerMode);
    }
    if (longPressDurationDidChange) {
        longPressDurationDidChange(m_longPressDurationMS);
    }
    if (ringAppearanceDidChange) {
        ringAppearanceDidChange(m_ringAppearance);
    }
    if (excludedAppsDidChange) {
        excludedAppsDidChange(m_excludedBundleIDs);
    }
}

} // namespace tessarune
