#pragma once

#include "Data/Models/RingAppearance.hpp"

namespace tessarune {

// The live ring that the appearance pane shows while it is on screen.
class AppearancePreviewing {
public:
    virtual ~AppearancePreviewing() = default;
    // Makes sure the ring is up with this look, centred on the screen under the pointer, in front.
    virtual void show(const RingAppearance& appearance) = 0;
    // Redraws a shown ring with this look, where it is; nothing while none is shown.
    virtual void update(const RingAppearance& appearance) = 0;
    // Takes the ring away; the next show starts afresh.
    virtual void hide() = 0;
};

} // namespace tessarune
