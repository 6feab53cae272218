#pragma once

#include "Platform/KeyboardCapture.hpp"

#include <set>

namespace tessarune {

// A keyboard kept in memory: tests refuse the capture, type keys and hold keys down.
class FakeKeyboardCapture final : public KeyboardCapture, public KeyStateReader {
public:
    void prepare() override { prepared = true; }
    bool start(Handler handler, KeyboardCaptureOptions options = {}) override {
        prepared = false;
        ++startCount;
        if (refuse) {
            return false;
        }
        lastOptions = options;
        m_handler = std::move(handler);
        return true;
    }
    void stop() override {
        prepared = false;
        if (m_handler) {
            ++stopCount;
        }
        m_handler = nullptr;
    }
    bool isRunning() const override { return static_cast<bool>(m_handler); }

    bool isKeyDown(std::uint16_t macKeyCode) override { return keysDown.count(macKeyCode) > 0; }

    // Delivers a key while running (a copy of the handler: it may stop the capture); false when
    // nothing captured it.
    bool type(const CapturedKey& key) {
        if (!m_handler) {
            return false;
        }
        const Handler handler = m_handler;
        handler(key);
        return true;
    }
    bool press(std::uint16_t macKeyCode, const QString& characters = {}, std::uint64_t flags = 0) {
        keysDown.insert(macKeyCode);
        return type({true, macKeyCode, characters, flags});
    }
    bool release(std::uint16_t macKeyCode) {
        keysDown.erase(macKeyCode);
        return type({false, macKeyCode, {}, 0});
    }

    bool refuse = false;
    bool prepared = false; // asked for ahead, not yet started nor withdrawn
    std::set<std::uint16_t> keysDown;
    KeyboardCaptureOptions lastOptions;
    int startCount = 0;
    int stopCount = 0;

private:
    Handler m_handler;
};

} // namespace tessarune
