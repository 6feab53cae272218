#pragma once

#include "Utilities/PictureDecodes.hpp"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace tessarune {

// The SVG renderer loads whatever file an <image> names, and blocks for good on a FIFO or a terminal
// while it does; an icon must stand on its own bytes, whichever road its bytes take. Any thread.
namespace SelfContainedSvg {

// `data` rewritten with every reference to something outside it dropped (an href or xlink:href that
// is neither a "#fragment" nor, on an <image>, an inline "data:" URL). An SVG document held inline is
// filtered the same way, at any depth (one nested too deep is dropped); a raster picture held inline
// is decoded under the bounds of PictureDecodes (BoundedDecode), all of them within one InlineBudget,
// and dropped past them, or written back smaller when it is larger than the renderer needs. `budget` is the time of
// the calling thread that those decodes may take together. Nothing when `data` is not plain SVG XML
// (a compressed file is refused too: its content cannot be checked here).
std::optional<QByteArray> from(const QByteArray& data, std::chrono::milliseconds budget = PictureDecodes::budget);

} // namespace SelfContainedSvg

} // namespace tessarune
