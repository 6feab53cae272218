#pragma once

#include "Platform/GlobalHotkeys.hpp"
#include "Platform/GlobalKeyGrabs.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QObject>

#include <map>

namespace tessarune {

// The global hotkeys over the program's one grab table: a name holds the grab of its combination
// exactly while it is enabled and has a handler. A combination the table refuses leaves the name
// without a grab (a warning is logged); the next change of the name tries again. The user's
// combinations live in a user-defaults suite of their own, keyed by the name's text.
class GrabTableGlobalHotkeys final : public QObject, public GlobalHotkeys {
    Q_OBJECT
public:
    static constexpr const char* suiteName = "Tessarune.GlobalHotkeys";

    // `grabs` must outlive this object.
    explicit GrabTableGlobalHotkeys(GlobalKeyGrabs& grabs, QObject* parent = nullptr);
    ~GrabTableGlobalHotkeys() override;

    KeyCombo combination(const GlobalHotkeyName& name) const override;
    void setCombination(const GlobalHotkeyName& name, std::optional<KeyCombo> combination) override;

    void onKeyDown(const GlobalHotkeyName& name, Handler handler) override;
    void enable(const std::vector<GlobalHotkeyName>& names) override;
    void disable(const std::vector<GlobalHotkeyName>& names) override;
    bool isEnabled(const GlobalHotkeyName& name) const override;
    void removeAllHandlers() override;

private:
    struct Entry {
        GlobalHotkeyName name;
        std::vector<Handler> handlers;
        bool enabled = true;
        KeyGrabId grab = 0; // 0: holds none
    };

    Entry& entry(const GlobalHotkeyName& name);
    // Takes or gives back the grab so that it is held exactly while wanted.
    void update(Entry& entry);
    void release(Entry& entry);
    void pressed(const QString& text);

    GlobalKeyGrabs& m_grabs;
    UserDefaults m_defaults;
    std::map<QString, Entry> m_entries;
};

} // namespace tessarune
