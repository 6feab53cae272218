#pragma once

#include "Platform/DesktopMotionSettings.hpp"

namespace tessarune {

// A preference the test sets; a change emits reduceMotionChanged.
class FakeDesktopMotionSettings final : public DesktopMotionSettings {
    Q_OBJECT
public:
    using DesktopMotionSettings::DesktopMotionSettings;

    bool reduceMotion() const override { return m_reduceMotion; }
    void setReduceMotion(bool value) {
        if (value != m_reduceMotion) {
            m_reduceMotion = value;
            emit reduceMotionChanged(value);
        }
    }

private:
    bool m_reduceMotion = false;
};

} // namespace tessarune
