#include "Features/LurelRing/Panel/RingKeyCaptureTap.hpp"

#include "Platform/KeyboardCapture.hpp"
#include "Utilities/ExceptionText.hpp"
#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

RingKeyCaptureTap::RingKeyCaptureTap(KeyboardCapture& keyboard)
    : m_keyboard(keyboard) {}

RingKeyCaptureTap::~RingKeyCaptureTap() { stop(); }

bool RingKeyCaptureTap::start(KeyDownHandler onKeyDown, KeyUpHandler onKeyUp) {
    m_onKeyDown = std::move(onKeyDown);
    m_onKeyUp = std::move(onKeyUp);
    // The claim lives in the handler only: whoever starts the keyboard next (a key recorder) drops
    // it, and with it this tap's right to give that grab back.
    const auto claim = std::make_shared<bool>(true);
    m_running = m_keyboard.start([this, claim](const CapturedKey& key) { deliver(key); });
    if (m_running) {
        m_claim = claim;
        AppLog::ui().info(
            QStringLiteral("[LurelRing] key capture tap installed (ring selection keys without stealing key window)"));
    } else {
        AppLog::ui().warning(QStringLiteral(
            "[LurelRing] key capture tap install FAILED — number-key selection disabled (mouse/Esc still work)"));
        m_onKeyDown = nullptr;
        m_onKeyUp = nullptr;
    }
    return m_running;
}

void RingKeyCaptureTap::stop() {
    if (m_running) {
        m_running = false;
        if (!m_claim.expired()) {
            m_keyboard.stop();
        }
        m_claim.reset();
    }
    m_onKeyDown = nullptr;
    m_onKeyUp = nullptr;
}

void RingKeyCaptureTap::deliver(const CapturedKey& key) {
    if (!m_running || !key.macKeyCode) {
        return;
    }
    try {
        if (key.pressed) {
            if (const KeyDownHandler handler = m_onKeyDown) {
                handler(*key.macKeyCode, key.characters);
            }
        } else if (const KeyUpHandler handler = m_onKeyUp) {
            handler(*key.macKeyCode);
        }
    } catch (...) {
        // Never leave the keyboard taken behind a failed handler.
        AppLog::ui().error(QStringLiteral("[LurelRing] key handler failed, keyboard released: ") +
                           exceptionText(std::current_exception()));
        stop();
    }
}

} // namespace tessarune
