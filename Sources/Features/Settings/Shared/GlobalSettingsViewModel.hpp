#pragma once

#include "Data/Models/GlobalSettings.hpp"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessarune {

class GlobalSettingsStore;

// The program-wide settings as the Settings window shows and edits them. It reads the store once when
// made; until then its fields hold the defaults and it takes no edit. An edit is one change: it shows
// at once, and in its turn the store applies it to the settings as they are stored then, so edits
// never undo each other and never write fields they did not touch. Once every edit has been answered
// the fields are the stored settings: an edit that could not be written is undone, and its error
// stays in lastWriteError until a later write succeeds. A field announces a change only when the new
// value differs, and then once. Every load and every answered edit hands what is stored (never an
// unstored edit) to the change callbacks, in the order settings, long press, appearance, excluded
// applications. Main thread only.
class GlobalSettingsViewModel : public QObject {
    Q_OBJECT
public:
    using Change = std::function<void(GlobalSettings&)>;

    explicit GlobalSettingsViewModel(std::shared_ptr<GlobalSettingsStore> store, QObject* parent = nullptr);

    static RingAppearance defaultAppearance();

    GlobalSettings::TriggerMode triggerMode() const { return m_triggerMode; }
    const std::optional<KeyCombo>& globalHotkey() const { return m_globalHotkey; }
    int64_t longPressDurationMS() const { return m_longPressDurationMS; }
    bool optionEscape() const { return m_optionEscape; }
    bool soundEnabled() const { return m_soundEnabled; }
    const RingAppearance& ringAppearance() const { return m_ringAppearance; }
    const std::vector<QString>& excludedBundleIDs() const { return m_excludedBundleIDs; }
    const std::optional<QString>& lastWriteError() const { return m_lastWriteError; }
    bool isLoaded() const { return m_loaded; }

    // Reads the stored settings into the fields (the edits still waiting for the store shown on top).
    // The first read starts when the view model is made.
    QCoro::Task<> load();
    // One change of the settings, shown at once and written in its turn; ignored before the first
    // load. Ends once the store has answered. A failure shows in lastWriteError.
    QCoro::Task<> edit(Change change);
    void checkForUpdates();
    // Whether anything answers checkForUpdates: none where this build has no way to check.
    bool checksForUpdates() const { return bool(onCheckForUpdates); }

    std::function<void(std::optional<KeyCombo> hotkey, GlobalSettings::TriggerMode mode)> settingsDidChange;
    std::function<void(int64_t ms)> longPressDurationDidChange;
    std::function<void(const RingAppearance&)> ringAppearanceDidChange;
    std::function<void(const std::vector<QString>&)> excludedAppsDidChange;
    std::function<void()> onCheckForUpdates;

signals:
    void triggerModeChanged();
    void globalHotkeyChanged();
    void longPressDurationMSChanged();
    void optionEscapeChanged();
    void soundEnabledChanged();
    void ringAppearanceChanged();
    void excludedBundleIDsChanged();
    void lastWriteErrorChanged();
    // The first load has ended: edits are taken from now on.
    void loaded();

private:
    void setLastWriteError(std::optional<QString> value);
    // The stored settings with every unanswered edit applied, in the fields.
    void showStoredAndPending();
    void announce(const GlobalSettings& stored);

    std::shared_ptr<GlobalSettingsStore> m_store;
    GlobalSettings::TriggerMode m_triggerMode = GlobalSettings::TriggerMode::both;
    std::optional<KeyCombo> m_globalHotkey;
    int64_t m_longPressDurationMS = 200;
    bool m_optionEscape = true;
    bool m_soundEnabled = true;
    RingAppearance m_ringAppearance = defaultAppearance();
    std::vector<QString> m_excludedBundleIDs;
    std::optional<QString> m_lastWriteError;

    bool m_loaded = false;
    GlobalSettings m_stored; // as the store last answered
    std::vector<std::pair<quint64, Change>> m_pending; // asked, not answered yet, in order
    quint64 m_editsAsked = 0;
    quint64 m_editsAnswered = 0;
};

} // namespace tessarune
