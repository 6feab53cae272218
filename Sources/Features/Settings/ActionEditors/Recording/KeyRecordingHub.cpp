/*
 * Keeps recording to one session at a time and the ring's toggle hotkey off meanwhile. began()
 * stops the other sessions, whose stops come back through ended(), and then silences the hotkey;
 * ended() restores it once the set is empty.
 */
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"

#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecorderSession.hpp"
#include "Platform/GlobalHotkeys.hpp"

#include <vector>

namespace tessarune {

KeyRecordingHub::KeyRecordingHub(KeyboardCapture* keyboard, GlobalHotkeys* hotkeys, QObject* parent)
    : QObject(parent)
    , m_keyboard(keyboard)
    , m_hotkeys(hotkeys) {}

KeyRecordingHub::~KeyRecordingHub() {
    // Sessions outliving the hub stop now, so the hotkey goes back and the keyboard is given back.
    const std::vector<KeyRecorderSession*> recording(m_recording.begin(), m_recording.end());
    for (KeyRecorderSession* session : recording) {
        session->stop();
    }
}

void KeyRecordingHub::began(KeyRecorderSession* session) {
    // A copy, because a stop() leads to ended(), which erases from the set.
    const std::vector<KeyRecorderSession*> others(m_recording.begin(), m_recording.end());
    for (KeyRecorderSession* other : others) {
        if (other != session) {
            other->stop();
        }
    }
    // ended() has put the hotkey back by now, so the state saved is the real one; a repeated
    // began() finds the set filled and cannot save the hub's own "off".
    if (m_recording.empty() && m_hotkeys != nullptr) {
        m_ringHotkeyWasEnabled = m_hotkeys->isEnabled(RingHotkeySetup::toggleLurelRing());
        RingHotkeySetup::setRingHotkeyEnabled(*m_hotkeys, false);
    }
    m_recording.insert(session);
}

void KeyRecordingHub::ended(KeyRecorderSession* session) {
    // A session that is not in the set erases nothing, so a second call leaves the hotkey alone.
    if (m_recording.erase(session) == 0 || !m_recording.empty()) {
        return;
    }
    if (m_hotkeys != nullptr) {
        RingHotkeySetup::setRingHotkeyEnabled(*m_hotkeys, m_ringHotkeyWasEnabled);
    }
}

} // namespace tessarune
