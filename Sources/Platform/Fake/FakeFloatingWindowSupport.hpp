#pragma once

#include "Platform/FloatingWindowSupport.hpp"


namespace tessarune {

// Records the input shape it was given; the test switches the compositor on and off.
class FakeFloatingWindowSupport final : public FloatingWindowSupport {
    Q_OBJECT
public:
    using FloatingWindowSupport::FloatingWindowSupport;

    bool compositorRunning() const override { return m_compositor; }
    bool setInputShape(QWindow* window, const QRegion& region) override {
        lastWindow = window;
        inputShape = region;
        ++shapeCount;
        return true;
    }
    void setCompositorRunning(bool running) {
        if (running != m_compositor) {
            m_compositor = running;
            emit compositorRunningChanged(running);
        }
    }

    const QWindow* lastWindow = nullptr;
    QRegion inputShape;
    int shapeCount = 0;

private:
    bool m_compositor = false;
};

} // namespace tessarune
