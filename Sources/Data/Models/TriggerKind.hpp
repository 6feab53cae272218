#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>

#include <cstdint>
#include <variant>

namespace tessarune {

// What a trigger listens for: a key combination, or a mouse button held with modifiers.
class TriggerKind {
public:
    struct Hotkey {
        KeyCombo combo;
        bool operator==(const Hotkey&) const = default;
    };
    struct Mouse {
        int64_t button = 0;        // any number is carried unchanged
        uint64_t modifiersRaw = 0; // CGEventFlags bits, as on KeyCombo
        bool operator==(const Mouse&) const = default;
    };
    using Value = std::variant<Hotkey, Mouse>;

    static TriggerKind hotkey(const KeyCombo& combo) { return TriggerKind(Hotkey{combo}); }
    static TriggerKind mouse(int64_t button, uint64_t modifiersRaw) {
        return TriggerKind(Mouse{button, modifiersRaw});
    }

    const Value& value() const { return m_value; }
    size_t caseIndex() const { return m_value.index(); }
    bool isHotkey() const { return std::holds_alternative<Hotkey>(m_value); }
    bool isMouse() const { return std::holds_alternative<Mouse>(m_value); }
    const KeyCombo* hotkeyCombo() const;
    const Mouse* mouseButton() const;

    // One short text: the modifiers, then the key's or the button's name ("Ctrl+ミドル"), as KeyCombo writes it.
    QString displayLabel() const;
    static QString modifierSymbols(uint64_t flags) { return KeyCombo::modifierSymbols(flags); }
    static QString mouseButtonName(int64_t button);

    JsonValue toJson() const;
    static TriggerKind fromJson(const JsonReader& reader);

    bool operator==(const TriggerKind&) const = default;

private:
    explicit TriggerKind(Value value)
        : m_value(std::move(value)) {}

    Value m_value;
};

size_t qHash(const TriggerKind& kind, size_t seed = 0) noexcept;

} // namespace tessarune
