#pragma once

#include "Data/Models/GlobalSettings.hpp"
#include "Utilities/SerialSection.hpp"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class GlobalSettingsStore;

// The working copy of the program-wide settings that the Settings window reads and edits. A field
// announces a change only when the new value differs, and then once. Every load and every save
// (also a failed one) announces the values through the change callbacks, in the order settings,
// long press, appearance, excluded applications. Main thread only.
class GlobalSettingsViewModel : public QObject {
    Q_OBJECT
public:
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

    void setTriggerMode(GlobalSettings::TriggerMode value);
    void setGlobalHotkey(std::optional<KeyCombo> value);
    void setLongPressDurationMS(int64_t value);
    void setOptionEscape(bool value);
    void setSoundEnabled(bool value);
    void setRingAppearance(RingAppearance value);
    void setExcludedBundleIDs(std::vector<QString> value);

    QCoro::Task<> load();
    // A failure shows in lastWriteError; the edited values stay and are announced all the same.
    // Saves take turns; as each writes the values as they are when its turn comes, a save that
    // waited while a newer one was asked for returns without writing and leaves it to that one.
    QCoro::Task<> save();
    void checkForUpdates();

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

private:
    void setLastWriteError(std::optional<QString> value);
    void announce();

    std::shared_ptr<GlobalSettingsStore> m_store;
    GlobalSettings::TriggerMode m_triggerMode = GlobalSettings::TriggerMode::both;
    std::optional<KeyCombo> m_globalHotkey;
    int64_t m_longPressDurationMS = 200;
    bool m_optionEscape = true;
    bool m_soundEnabled = true;
    RingAppearance m_ringAppearance = defaultAppearance();
    std::vector<QString> m_excludedBundleIDs;
    std::optional<QString> m_lastWriteError;
    SerialSection m_saves;
    quint64 m_savesAsked = 0;
};

} // namespace tessarune
