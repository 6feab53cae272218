#pragma once

#include "TessaruneApp/PlatformServices.hpp"

#include <functional>

namespace tessarune {

// The live Linux implementations over one X connection (to $DISPLAY), the session's tools and the
// system bus. `displayLost` runs once if the X connection breaks (the server ended, the client was
// killed): without it no key, window or posting works again. Main thread only.
PlatformServices makeLivePlatform(std::function<void()> displayLost = {});

} // namespace tessarune
