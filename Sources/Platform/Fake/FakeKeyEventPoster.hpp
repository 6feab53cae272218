#pragma once

#include "Platform/KeyEventPoster.hpp"

#include <functional>
#include <vector>

namespace tessarune {

// Records what would be posted; `failing` makes every post fail (and record nothing).
class FakeKeyEventPoster final : public KeyEventPoster {
public:
    struct Posted {
        std::uint16_t keyCode;
        std::uint64_t flags;
        bool operator==(const Posted&) const = default;
    };

    bool failing = false;
    std::vector<Posted> posted;
    // Called after each successful post (lets a test look at other fakes at that moment).
    std::function<void(const Posted&)> onPost;

    bool post(std::uint16_t macKeyCode, std::uint64_t modifierFlags) override {
        if (failing) {
            return false;
        }
        posted.push_back({macKeyCode, modifierFlags});
        if (onPost) {
            onPost(posted.back());
        }
        return true;
    }
};

} // namespace tessarune
