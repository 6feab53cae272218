#pragma once

#include "Platform/ActiveWindowWatch.hpp"

namespace tessarune {

// announce() stands for the window manager making another window active.
class FakeActiveWindowWatch final : public ActiveWindowWatch {
public:
    bool watching = true;

    bool isWatching() const override { return watching; }
    void announce() { emit activeWindowChanged(); }
};

} // namespace tessarune
