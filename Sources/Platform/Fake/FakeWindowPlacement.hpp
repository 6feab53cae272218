#pragma once

#include "Platform/WindowPlacement.hpp"

namespace tessarune {

// A desktop held in memory: the active window and the monitors are set by the test, and each
// placement is recorded and moves the active window to the frame it asked for.
class FakeWindowPlacement final : public WindowPlacement {
public:
    struct Placement {
        std::uint64_t window = 0;
        ScreenRect frame;
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    bool isAvailable() const override { return available; }
    std::optional<PlacedWindow> activeWindow() override { return active; }
    std::vector<DisplayArea> displays() override { return monitors; }
    QCoro::Task<bool> place(std::uint64_t window, ScreenRect frame) override {
        placements.push_back(Placement{window, frame});
        if (!placeSucceeds) {
            co_return false;
        }
        if (active && active->id == window) {
            active->frame = frame;
        }
        co_return true;
    }

    bool available = true;
    bool placeSucceeds = true; // false: the request cannot be sent
    std::optional<PlacedWindow> active;
    std::vector<DisplayArea> monitors;
    std::vector<Placement> placements;
};

} // namespace tessarune
