#pragma once

#include "Platform/ScreenSaverWatch.hpp"

namespace tessarune {

// A screensaver that the test switches on and off.
class FakeScreenSaverWatch final : public ScreenSaverWatch {
    Q_OBJECT
public:
    using ScreenSaverWatch::ScreenSaverWatch;

    void setActive(bool active) { emit activeChanged(active); }
};

} // namespace tessarune
