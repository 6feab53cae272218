/*
 * Keeps two layers: the settings as the store last answered, and the edits still waiting for an
 * answer. The visible fields are the first with the second applied, so an edit shows at once and
 * disappears again if it could not be stored. load() and edit() are coroutines that resume with
 * the store's answer, refresh the fields through showStoredAndPending() and then hand the stored
 * layer alone to the callbacks. Both check after the wait that the view model still exists.
 */
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QPointer>

#include <algorithm>

namespace tessarune {

namespace {

// Stores the value; true when it differs from the one it replaced.
template <class T>
bool assign(T& field, T value) {
    if (field == value) {
        field = std::move(value);
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

// With this object as its context, Qt drops the queued call if the view model is destroyed before
// the event loop reaches it.
GlobalSettingsViewModel::GlobalSettingsViewModel(std::shared_ptr<GlobalSettingsStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store)) {
    // From the event loop, so that the maker can install the callbacks first.
    QMetaObject::invokeMethod(
        this, [this] { startDetached(this, load(), QStringLiteral("Reading the global settings")); },
        Qt::QueuedConnection);
}

RingAppearance GlobalSettingsViewModel::defaultAppearance() {
    return RingAppearance(RingAppearance::Fields{});
}

// A second failure with the same text emits nothing, because the value has not changed.
void GlobalSettingsViewModel::setLastWriteError(std::optional<QString> value) {
    if (assign(m_lastWriteError, std::move(value))) {
        emit lastWriteErrorChanged();
    }
}

void GlobalSettingsViewModel::showStoredAndPending() {
    // Works on a copy, so m_stored stays as the store gave it: with 200 ms stored and a waiting
    // edit to 300, the fields show 300 and m_stored still holds 200. A waiting change runs again
    // on each refresh and is handed to the store too, so it must depend only on the settings it is
    // given.
    GlobalSettings shown = m_stored;
    for (const auto& [id, change] : m_pending) {
        change(shown);
    }
    // Every field first, then the signals: a listener never sees half of a change.
    const bool triggerMode = assign(m_triggerMode, shown.triggerMode);
    const bool hotkey = assign(m_globalHotkey, std::move(shown.globalHotkey));
    const bool longPress = assign(m_longPressDurationMS, shown.longPressDurationMS);
    const bool optionEscape = assign(m_optionEscape, shown.optionEscape);
    const bool sound = assign(m_soundEnabled, shown.soundEnabled);
    const bool appearance = assign(m_ringAppearance, std::move(shown.ringAppearance));
    const bool excluded = assign(m_excludedBundleIDs, std::move(shown.excludedBundleIDs));
    if (triggerMode) {
        emit triggerModeChanged();
    }
    if (hotkey) {
        emit globalHotkeyChanged();
    }
    if (longPress) {
        emit longPressDurationMSChanged();
    }
    if (optionEscape) {
        emit optionEscapeChanged();
    }
    if (sound) {
        emit soundEnabledChanged();
    }
    if (appearance) {
        emit ringAppearanceChanged();
    }
    if (excluded) {
        emit excludedBundleIDsChanged();
    }
}

QCoro::Task<> GlobalSettingsViewModel::load() {
    QPointer<GlobalSettingsViewModel> self(this);
    // The coroutine's own share keeps the store alive during the wait, even if the view model
    // goes.
    const std::shared_ptr<GlobalSettingsStore> store = m_store;
    // If 4 edits were answered here and 5 after the wait, the reading is dropped, but m_stored is
    // still announced.
    const quint64 answered = m_editsAnswered;
    auto reading = store->current();
    const GlobalSettings settings = co_await reading;
    if (!self) {
        co_return;
    }
    // An edit answered meanwhile brought settings at least as new as this reading.
    if (m_editsAnswered == answered) {
        m_stored = settings;
        showStoredAndPending();
    }
    // Later loads announce again but do not emit loaded() a second time.
    const bool first = !m_loaded;
    m_loaded = true;
    announce(m_stored);
    if (first) {
        emit loaded();
    }
}

QCoro::Task<> GlobalSettingsViewModel::edit(Change change) {
    if (!m_loaded) {
        // The controls take no edit before the settings are read; one that comes anyway would
        // start from the defaults.
        AppLog::ui().info(QStringLiteral("A global settings edit before they were read is ignored"));
        co_return;
    }
    QPointer<GlobalSettingsViewModel> self(this);
    const std::shared_ptr<GlobalSettingsStore> store = m_store;
    const quint64 id = ++m_editsAsked;
    // A copy goes in here, because the original is moved into the store's update below.
    m_pending.emplace_back(id, change);
    showStoredAndPending();

    std::optional<GlobalSettings> stored;
    std::optional<QString> failure;
    try {
        auto updating = store->update(std::move(change));
        stored = co_await updating;
    } catch (const GlobalSettingsStore::WriteFailed& error) {
        // This error carries settings to show; the other failures bring none and leave m_stored as
        // it was.
        stored = error.stored();
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        // An empty text still counts as a failure, since the optional holds a value; the message
        // is then its fixed beginning alone.
        failure = QString();
    }
    if (!self) {
        co_return;
    }
    ++m_editsAnswered;
    // Found by id and not taken from the front, so an answer removes its own edit whatever the
    // order of the answers.
    std::erase_if(m_pending, [id](const auto& pending) { return pending.first == id; });
    if (stored) {
        m_stored = std::move(*stored);
    }
    setLastWriteError(failure ? std::optional<QString>(L("設定を保存できませんでした：") + *failure) : std::nullopt);
    showStoredAndPending();
    announce(m_stored);
}

void GlobalSettingsViewModel::checkForUpdates() {
    if (onCheckForUpdates) {
        onCheckForUpdates();
    }
}

// Each callback that is set runs on every call, changed value or not: an edit of the sound alone
// calls them all, so a receiver must accept the same value again.
void GlobalSettingsViewModel::announce(const GlobalSettings& stored) {
    if (settingsDidChange) {
        settingsDidChange(stored.globalHotkey, stored.triggerMode);
    }
    if (longPressDurationDidChange) {
        longPressDurationDidChange(stored.longPressDurationMS);
    }
    if (ringAppearanceDidChange) {
        ringAppearanceDidChange(stored.ringAppearance);
    }
    if (excludedAppsDidChange) {
        excludedAppsDidChange(stored.excludedBundleIDs);
    }
}

} // namespace tessarune
