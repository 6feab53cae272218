#pragma once

#include "Core/Services/Boundaries/CGEventPostServiceProtocol.hpp"
#include "Platform/KeyEventPoster.hpp"

#include <memory>

namespace tessarune {

class Logger;

// Posts a key combination to whatever window has the keyboard focus. A named application as the
// target is only logged: the combination still goes to the focused window.
class CGEventPostService final : public CGEventPostServiceProtocol {
public:
    explicit CGEventPostService(std::shared_ptr<KeyEventPoster> poster);

    // Throws KeyComboError when the events cannot be made or posted.
    QCoro::Task<> post(KeyCombo combo, PostTarget target) override;

    // Makes the combination's events from a private source and posts them, flags exactly as stored.
    // Throws KeyComboError (cgEventCreationFailed) when the poster cannot post them.
    static void postEvents(KeyEventPoster& poster, const KeyCombo& combo);

private:
    static const Logger& logger();

    std::shared_ptr<KeyEventPoster> m_poster;
};

} // namespace tessarune
