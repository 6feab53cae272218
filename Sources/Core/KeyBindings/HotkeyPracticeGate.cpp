#include "Core/KeyBindings/HotkeyPracticeGate.hpp"

namespace tessarune {

namespace {
// Only the modifier part of the flags counts, as in a key event's device-independent flags.
constexpr std::uint64_t practiceModifierMask = 0xFFFF0000;
} // namespace

HotkeyPracticeGate::HotkeyPracticeGate(QObject* parent)
    : QObject(parent) {}

void HotkeyPracticeGate::open(QObject* owner, std::uint16_t keyCode, std::uint64_t modifiers, Handler handler) {
    if (!owner || !handler) {
        return;
    }
    close(m_owner);
    m_owner = owner;
    m_keyCode = keyCode;
    m_modifiers = modifiers;
    m_handler = std::move(handler);
    m_ownerGone = connect(owner, &QObject::destroyed, this, [this, owner] { close(owner); });
}

void HotkeyPracticeGate::close(const QObject* owner) {
    if (!owner || owner != m_owner) {
        return;
    }
    disconnect(m_ownerGone);
    m_owner = nullptr;
    m_handler = nullptr;
}

bool HotkeyPracticeGate::isOpen() const {
    return m_owner != nullptr;
}

bool HotkeyPracticeGate::notice(std::uint16_t keyCode, std::uint64_t flags) {
    if (!m_owner || keyCode != m_keyCode || (flags & practiceModifierMask) != m_modifiers) {
        return false;
    }
    // Copied: the handler may close the gate (the practice's page goes away).
    const Handler handler = m_handler;
    handler(keyCode, flags);
    return true;
}

} // namespace tessarune
