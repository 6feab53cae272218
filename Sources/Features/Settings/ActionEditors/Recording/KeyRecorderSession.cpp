#include "Features/Settings/ActionEditors/Recording/KeyRecorderSession.hpp"

#include "Data/Models/TriggerRecording.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Recording/LocalKeyMonitor.hpp"

#include <QTimer>

#include <variant>

namespace tessarune {

KeyRecorderSession::KeyRecorderSession(KeyRecordingHub& hub, Binding binding, QObject* parent)
    : QObject(parent)
    , m_hub(&hub)
    , m_binding(std::move(binding)) {}

KeyRecorderSession::~KeyRecorderSession() {
    if (m_recording) {
        m_recording = false;
        m_monitor = nullptr; // a child: deleted with this object
        if (m_tap) {
            m_tap->stop(); // nothing is left to run a deferred stop
        }
        if (m_hub) {
            m_hub->ended(this);
        }
    }
}

std::optional<KeyCombo> KeyRecorderSession::keyCombo() const {
    return m_binding.read ? m_binding.read() : std::nullopt;
}

bool KeyRecorderSession::hasBinding() const {
    const auto combo = keyCombo();
    return combo && (combo->keyCode() != 0 || combo->modifiersRaw() != 0);
}

void KeyRecorderSession::toggle() {
    if (m_recording) {
        stop();
    } else {
        start();
    }
}

void KeyRecorderSession::start() {
    if (m_recording || !m_hub) {
        return;
    }
    m_hub->began(this);
    m_recording = true;
    m_liveModifiers = 0;
    auto handler = [this](const RecordingEventTap::Event& event) {
        return process(event.keyCode, event.flags, event.isFlagsChanged);
    };
    if (KeyboardCapture* keyboard = m_hub->keyboard()) {
        auto tap = std::make_unique<RecordingEventTap>(*keyboard);
        if (tap->start(handler)) {
            m_tap = std::move(tap);
        }
    }
    // Beside the grab too: it hears what reaches the program's windows while the grab is refused.
    m_monitor = new LocalKeyMonitor(handler, this);
    emit changed();
}

void KeyRecorderSession::stop() {
    if (!m_recording) {
        return;
    }
    m_recording = false;
    m_liveModifiers = 0;
    if (m_tap) {
        // The keyboard goes back now, before the combination is shown or written: a key typed the
        // moment it shows belongs to the window in front, and a grab still held would swallow it.
        m_tap->stop();
        // The stop may come from inside the tap's own callback: the tap itself goes on the next turn
        // of the loop. The queued call owns it until then; it goes with the hub, which must not
        // outlive the keyboard.
        std::shared_ptr<RecordingEventTap> tap(m_tap.release());
        if (m_hub) {
            QTimer::singleShot(0, m_hub, [tap]() mutable { tap.reset(); });
        }
    }
    if (m_monitor != nullptr) {
        m_monitor->remove();
        m_monitor->deleteLater();
        m_monitor = nullptr;
    }
    if (m_hub) {
        m_hub->ended(this);
    }
    emit changed();
}

bool KeyRecorderSession::process(std::uint16_t keyCode, std::uint64_t flags, bool isFlagsChanged) {
    if (!m_recording) {
        return false;
    }
    const auto meaning = TriggerRecording::interpretKey(keyCode, flags, isFlagsChanged);
    using Event = TriggerRecording::RecordedKeyEvent;
    if (const auto* live = std::get_if<Event::LiveModifiers>(&meaning.value())) {
        if (m_liveModifiers != live->flags) {
            m_liveModifiers = live->flags;
            emit changed();
        }
        return false;
    }
    if (const auto* finalize = std::get_if<Event::Finalize>(&meaning.value())) {
        if (m_accepts && !m_accepts(finalize->combo)) {
            return true;
        }
        // Stop first: writing may rebuild the owner's editor and end this object.
        const auto write = m_binding.write;
        const KeyCombo combo = finalize->combo;
        stop();
        if (write) {
            write(combo);
        }
        return true;
    }
    if (std::holds_alternative<Event::Cancel>(meaning.value())) {
        stop();
        return true;
    }
    return false; // a modifier key's own key-down
}

} // namespace tessarune
