#pragma once

#include "Data/Models/KeyCombo.hpp"

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

// A named global hotkey: the name's text and the combination it has until the user picks another.
class GlobalHotkeyName {
public:
    GlobalHotkeyName(QString text, KeyCombo defaultCombination)
        : m_text(std::move(text))
        , m_defaultCombination(defaultCombination) {}

    const QString& text() const { return m_text; }
    KeyCombo defaultCombination() const { return m_defaultCombination; }

    friend bool operator==(const GlobalHotkeyName&, const GlobalHotkeyName&) = default;

private:
    QString m_text;
    KeyCombo m_defaultCombination;
};

inline size_t qHash(const GlobalHotkeyName& name, size_t seed = 0) noexcept {
    return qHashMulti(seed, name.text(), name.defaultCombination());
}

// Named key combinations that call their handlers when pressed anywhere in the system. Names are
// told apart by their text. A name is enabled until it is disabled; it listens while it is enabled
// and has at least one handler. Used on the main thread; handlers run there.
class GlobalHotkeys {
public:
    using Handler = std::function<void()>;

    virtual ~GlobalHotkeys() = default;

    // The user's own combination for the name, or its default when the user has none.
    virtual KeyCombo combination(const GlobalHotkeyName& name) const = 0;
    // Absent goes back to the default. The facility keeps the choice itself.
    virtual void setCombination(const GlobalHotkeyName& name, std::optional<KeyCombo> combination) = 0;

    // Called on each press of the name's combination (not while it repeats, not on release).
    virtual void onKeyDown(const GlobalHotkeyName& name, Handler handler) = 0;
    virtual void enable(const std::vector<GlobalHotkeyName>& names) = 0;
    virtual void disable(const std::vector<GlobalHotkeyName>& names) = 0;
    // Whether the name is enabled now (a name never mentioned is).
    virtual bool isEnabled(const GlobalHotkeyName& name) const = 0;
    // Of every name.
    virtual void removeAllHandlers() = 0;
};

} // namespace tessarune
