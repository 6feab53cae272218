#pragma once

#include "TessaruneApp/PlatformServices.hpp"

namespace tessarune {

// The live Linux implementations over one X connection (to $DISPLAY), the session's tools and the
// system bus. Main thread only.
PlatformServices makeLivePlatform();

} // namespace tessarune
