#pragma once

#include "Data/Models/KeyboardEvent.hpp"
#include "Utilities/JsonForward.hpp"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace tessarune {

// The platform refused to make a keyboard event.
class KeyComboError : public std::exception {
public:
    enum class Kind { cgEventCreationFailed };

    explicit KeyComboError(Kind kind)
        : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    const char* what() const noexcept override { return "cgEventCreationFailed"; }

private:
    Kind m_kind;
};

// The key-down and key-up events of one combination, in posting order.
struct KeyEventPair {
    KeyboardEvent down;
    KeyboardEvent up;
};

// One key with its modifiers: a macOS virtual key code and an event-flags bit set, kept exactly as
// given (bits beyond the four modifiers included).
class KeyCombo {
public:
    constexpr KeyCombo(uint16_t keyCode, uint64_t modifiers)
        : m_keyCode(keyCode)
        , m_modifiersRaw(modifiers) {}

    static const KeyCombo cmdS;
    static const KeyCombo cmdShiftS;
    static const KeyCombo cmdShiftV;

    constexpr uint16_t keyCode() const { return m_keyCode; }
    constexpr uint64_t modifiersRaw() const { return m_modifiersRaw; }
    constexpr uint64_t modifiers() const { return m_modifiersRaw; }

    // The combination as Linux desktops write it: "Ctrl+Shift+Space" (see displayText).
    QString displayString() const;
    // The key's name as the keyboard's own ("A", "Space", "Return", "F5"), or "?" for a code without one.
    static QString charForKeyCode(uint16_t keyCode);
    // The names of the set's modifiers joined by "+" ("Ctrl+Shift"), empty for none.
    static QString modifierSymbols(uint64_t flags);
    // The one rule for every combination people read: the modifiers Ctrl, Alt, Shift, Super in that
    // order, then `last` (a key's or a button's name) when not empty, all joined by "+". Stored flags
    // keep their meaning: Command is the Ctrl key, Option Alt, Control Super; other bits add nothing.
    static QString displayText(uint64_t flags, const QString& last = {});

    // Makes (down, up) for the key code, both flagged with modifiersRaw unchanged; posts nothing.
    // Throws KeyComboError when either event cannot be made.
    KeyEventPair cgEvents(std::optional<KeyEventSource> source = std::nullopt) const;

    JsonValue toJson() const;
    static KeyCombo fromJson(const JsonReader& reader);

    friend constexpr bool operator==(const KeyCombo&, const KeyCombo&) = default;

private:
    uint16_t m_keyCode;
    uint64_t m_modifiersRaw;
};

inline constexpr KeyCombo KeyCombo::cmdS{1, EventFlags::maskCommand};
inline constexpr KeyCombo KeyCombo::cmdShiftS{1, EventFlags::maskCommand | EventFlags::maskShift};
inline constexpr KeyCombo KeyCombo::cmdShiftV{9, EventFlags::maskCommand | EventFlags::maskShift};

inline size_t qHash(const KeyCombo& combo, size_t seed = 0) noexcept {
    return qHashMulti(seed, combo.keyCode(), combo.modifiersRaw());
}

} // namespace tessarune
