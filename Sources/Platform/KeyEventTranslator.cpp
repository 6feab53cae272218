#include "Platform/KeyEventTranslator.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/ModifierMap.hpp"

namespace tessarune {

namespace {

KeyboardEvent withOwnModifier(std::uint16_t keyCode, std::uint64_t flags, bool keyDown) {
    // Qt flips the key's own modifier and X reports the state before the event; either way the
    // result should say whether this key is now held.
    if (const std::uint64_t own = ModifierMap::flagOfKey(keyCode)) {
        flags = keyDown ? (flags | own) : (flags & ~own);
    }
    return KeyboardEvent{keyCode, flags, keyDown, std::nullopt};
}

std::optional<KeyboardEvent> translate(std::uint32_t xKeycode, std::uint64_t flags, bool keyDown) {
    const auto keyCode = KeyCodeMap::macKeyCode(xKeycode);
    if (!keyCode) {
        return std::nullopt;
    }
    return withOwnModifier(*keyCode, flags, keyDown);
}

} // namespace

std::optional<KeyboardEvent> KeyEventTranslator::fromQt(std::uint32_t nativeScanCode,
                                                        Qt::KeyboardModifiers modifiers, bool keyDown) {
    return translate(nativeScanCode, ModifierMap::flagsFromQt(modifiers), keyDown);
}

std::optional<KeyboardEvent> KeyEventTranslator::fromX(std::uint32_t keycode, std::uint32_t state,
                                                       bool keyDown) {
    return translate(keycode, ModifierMap::flagsFromXMask(state), keyDown);
}

} // namespace tessarune

namespace tessarune {

std::optional<KeyboardEvent> KeyEventTranslator::fromCaptured(const CapturedKey& key) {
    if (!key.macKeyCode) {
        return std::nullopt;
    }
    return withOwnModifier(*key.macKeyCode, key.modifierFlags, key.pressed);
}

} // namespace tessarune
