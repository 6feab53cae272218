/*
 * Feeds key presses and modifier changes to one callback while a recorder holds the keyboard.
 * start() stores the callback and starts the KeyboardCapture; captured keys then run through
 * deliver(), which translates them, filters out the releases of ordinary keys and calls the
 * callback. stop(), also run by the destructor and after a callback throws, ends this. A table
 * shared by the taps names the one that last took each keyboard, and a tap stops the capture only
 * while it is still named there.
 */
#include "Features/Settings/ActionEditors/RecordingEventTap.hpp"

#include "Data/Models/TriggerRecording.hpp"
#include "Platform/KeyEventTranslator.hpp"
#include "Platform/KeyboardCapture.hpp"
#include "Utilities/ExceptionText.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <algorithm>
#include <map>

namespace tessarune {

namespace {

// Which tap holds each keyboard now. A tap whose stop was deferred must not give back the grab of the
// tap that a recorder started after it.
std::map<const KeyboardCapture*, const RecordingEventTap*>& holders() {
    static std::map<const KeyboardCapture*, const RecordingEventTap*> table;
    return table;
}

} // namespace

bool RecordingEventTap::isModifierKey(std::uint16_t keyCode) {
    return std::ranges::find(TriggerRecording::modifierKeyCodes, keyCode) != TriggerRecording::modifierKeyCodes.end();
}

RecordingEventTap::RecordingEventTap(KeyboardCapture& keyboard)
    : m_keyboard(keyboard) {}

RecordingEventTap::~RecordingEventTap() { stop(); }

bool RecordingEventTap::start(Callback onEvent) {
    m_onEvent = std::move(onEvent);
    // On a first start m_running is still false during this call, so deliver() drops a key that
    // arrives before it returns.
    m_running = m_keyboard.start([this](const CapturedKey& key) { deliver(key); },
                                 KeyboardCaptureOptions{.takeBoundTriggers = true});
    if (m_running) {
        holders()[&m_keyboard] = this;
        AppLog::ui().info(QStringLiteral("[LurelRecorder] keyboard grab installed (recording beats desktop shortcuts)"));
    } else {
        AppLog::ui().warning(
            QStringLiteral("[LurelRecorder] keyboard grab install FAILED — falling back to local key monitor"));
        // Frees whatever the callback captured; the false result tells the caller to listen
        // another way.
        m_onEvent = nullptr;
    }
    return m_running;
}

void RecordingEventTap::stop() {
    if (m_running) {
        m_running = false;
        auto& table = holders();
        // If tap A starts, tap B starts on the same keyboard and A then stops, the table names B:
        // A clears only its own state and B keeps receiving keys.
        if (const auto held = table.find(&m_keyboard); held != table.end() && held->second == this) {
            table.erase(held);
            m_keyboard.stop();
        }
    }
    m_onEvent = nullptr;
}

void RecordingEventTap::deliver(const CapturedKey& key) {
    if (!m_running) {
        return;
    }
    const auto translated = KeyEventTranslator::fromCaptured(key);
    if (!translated) {
        return;
    }
    // Modifiers pass on press and on release, other keys on press only: modifier down, letter
    // down, letter up, modifier up gives three events.
    const bool flagsChanged = isModifierKey(translated->keyCode);
    if (!translated->keyDown && !flagsChanged) {
        return; // key-ups are not asked for
    }
    // stop() clears m_onEvent, which would destroy the function while it is still running; the
    // copy keeps it alive until the call returns.
    const Callback callback = m_onEvent; // the callback may stop the tap
    if (!callback) {
        return;
    }
    try {
        callback(Event{translated->keyCode, translated->flags, flagsChanged});
    } catch (...) {
        // Never leave the keyboard taken behind a failed callback.
        AppLog::ui().error(QStringLiteral("[LurelRecorder] recording failed, keyboard released: ") +
                           exceptionText(std::current_exception()));
        stop();
    }
}

} // namespace tessarune
