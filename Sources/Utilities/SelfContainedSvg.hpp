#pragma once

#include <QByteArray>

#include <optional>

namespace tessarune {

// The SVG renderer loads whatever file an <image> names, and blocks for good on a FIFO or a terminal
// while it does; an icon must stand on its own bytes. Any thread.
namespace SelfContainedSvg {

// `data` rewritten with every reference to something outside it dropped (an href or xlink:href that
// is neither a "#fragment" nor, on an <image>, an inline "data:" URL). Nothing when `data` is not
// plain SVG XML (a compressed file is refused too: its content cannot be checked here).
std::optional<QByteArray> from(const QByteArray& data);

} // namespace SelfContainedSvg

} // namespace tessarune
