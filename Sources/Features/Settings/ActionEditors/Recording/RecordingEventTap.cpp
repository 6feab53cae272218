#include "Features/Settings/ActionEditors/Recording/RecordingEventTap.hpp"

#include "Data/Models/TriggerRecording.hpp"
#include "Platform/KeyEventTranslator.hpp"
#include "Platform/KeyboardCapture.hpp"
#include "Utilities/ExceptionText.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <algorithm>
#include <memory>

namespace tessarune {

bool RecordingEventTap::isModifierKey(std::uint16_t keyCode) {
    return std::ranges::find(TriggerRecording::modifierKeyCodes, keyCode) != TriggerRecording::modifierKeyCodes.end();
}

RecordingEventTap::RecordingEventTap(KeyboardCapture& keyboard)
    : m_keyboard(keyboard) {}

RecordingEventTap::~RecordingEventTap() { stop(); }

bool RecordingEventTap::start(Callback onEvent) {
    m_onEvent = std::move(onEvent);
    // Lives in the handler only: whoever starts the keyboard next (another recorder, the ring opened
    // meanwhile) drops the handler, and with it this tap's claim to give the grab back.
    const auto claim = std::make_shared<bool>(true);
    m_running = m_keyboard.start([this, claim](const CapturedKey& key) { deliver(key); },
                                 KeyboardCaptureOptions{.takeBoundTriggers = true});
    if (m_running) {
        m_claim = claim;
        AppLog::ui().info(QStringLiteral("[LurelRecorder] keyboard grab installed (recording beats desktop shortcuts)"));
    } else {
        AppLog::ui().warning(
            QStringLiteral("[LurelRecorder] keyboard grab install FAILED — falling back to local key monitor"));
        m_onEvent = nullptr;
    }
    return m_running;
}

void RecordingEventTap::stop() {
    if (m_running) {
        m_running = false;
        if (!m_claim.expired()) {
            m_keyboard.stop();
        } else {
            AppLog::ui().info(QStringLiteral("[LurelRecorder] the keyboard has another holder now: its grab is left alone"));
        }
        m_claim.reset();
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
    const bool flagsChanged = isModifierKey(translated->keyCode);
    if (!translated->keyDown && !flagsChanged) {
        return; // key-ups are not asked for
    }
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
