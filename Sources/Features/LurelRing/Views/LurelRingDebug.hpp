#pragma once

#include <optional>

namespace tessarune::LurelRingDebug {

// While set, the ring draws the item of this order as hovered wherever the pointer is. Only the
// ring self-test writes it, once before the ring is shown; read on the main thread.
inline std::optional<int> forceHoverOrder;

} // namespace tessarune::LurelRingDebug
