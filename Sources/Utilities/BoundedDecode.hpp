#pragma once

#include "Utilities/PictureDecodes.hpp"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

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

// What decoding a raster picture takes, read from its data before any row.
struct Cost {
    // The size its header states: the larger of what its reader tells and what the data holds inside
    // (a GIF's logical screen, the size an ICO's picture states in its own header).
    QSize stated;
    // What the picture takes at that size, the work its decoder goes through: width x height x the
    // bytes of a pixel, never fewer than four.
    qint64 statedBytes = 0;
    // What the decoder holds at once as it decodes at the size asked: the pixels it decodes (the whole
    // picture in every format but JPEG, whose decoder puts it out at the smallest of its scales that
    // is still as large as asked) and what it keeps besides (PictureHeader::keptBytes). The reader
    // scales what it decoded to the size asked afterwards, once the rest is let go.
    qint64 heldBytes = 0;
};

// What image() would count for `data` asked at most `largestSide` pixels a side; nothing for data
// that is no raster picture.
std::optional<Cost> cost(const QByteArray& data, int largestSide);

} // namespace BoundedDecode

} // namespace tessarune
