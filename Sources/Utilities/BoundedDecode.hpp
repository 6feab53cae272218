#pragma once

#include "Utilities/PictureDecodes.hpp"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>

namespace tessarune {

// Picture data decoded under the bounds of PictureDecodes. Any thread.
namespace BoundedDecode {

// Decodes image bytes in whatever format their content shows (a file's name or a named type is no
// guarantee): SVG content is drawn from the filtered document only (SelfContainedSvg), never as it
// stands. A picture larger than a square of `largestSide` pixels comes out fitted in it, keeping its
// proportions, so that what it keeps is bounded by what it is drawn at; a raster picture whose data
// states more than the bounds of PictureDecodes is refused before it is decoded. `natural` is given
// the picture's own size, turned as its data says. A null image, and the reason in `failure`, when
// the bytes are no readable image, when the decode takes more of its thread's time than `budget`, or
// when the decodes are stopped.
QImage image(const QByteArray& data, int largestSide, QString* failure = nullptr, QSize* natural = nullptr,
             std::chrono::milliseconds budget = PictureDecodes::budget);

} // namespace BoundedDecode

} // namespace tessarune
