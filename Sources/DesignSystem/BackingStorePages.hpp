#pragma once

class QWidget;

namespace tessarune {

// Sizes the backing store of the top-level `window` (making its native window if need be) and has
// the system fill in every page of its pixel buffer in one call. A window made anew gets a buffer of
// fresh memory, and its first painting would otherwise stop at each page for the system to supply
// it. Does nothing where the buffer is not plain memory or the system cannot do it.
void prepareBackingStore(QWidget& window);

} // namespace tessarune
