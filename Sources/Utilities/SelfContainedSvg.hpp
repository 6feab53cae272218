#pragma once

#include "Utilities/PictureDecodes.hpp"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>
#include <optional>

namespace tessarune {

// The SVG renderer loads whatever file an <image> names, and blocks for good on a FIFO or a terminal
// while it does; an icon must stand on its own bytes, whichever road its bytes take. Any thread.
namespace SelfContainedSvg {

// The pictures held inline by one document are kept as their own bytes while their decodes took
// less of the thread's time than this together; the others are written back decoded, so that
// parsing the document, which decodes them all, never costs much more than this and the pixels kept.
constexpr std::chrono::milliseconds cheapInlineDecode{20};

// `data` rewritten with every reference to something outside it dropped (an href or xlink:href that
// is neither a "#fragment" nor, on an <image>, an inline "data:" URL). An SVG document held inline is
// filtered the same way, at any depth (one nested too deep is dropped); a raster picture held inline
// is decoded under the bounds of PictureDecodes, all of them within one budget, and dropped past
// them, or written back smaller when it is larger than the renderer needs. `budget` is the time of
// the calling thread that those decodes may take together. Nothing when `data` is not plain SVG XML
// (a compressed file is refused too: its content cannot be checked here).
std::optional<QByteArray> from(const QByteArray& data, std::chrono::milliseconds budget = PictureDecodes::budget);

// Decodes image bytes in whatever format their content shows (a file's name or a named type is no
// guarantee): SVG content is drawn from the filtered document only, never as it stands. A picture
// larger than a square of `largestSide` pixels comes out fitted in it, keeping its proportions, so
// that what it keeps is bounded by what it is drawn at; a raster picture whose data states more than
// the bounds of PictureDecodes is refused before it is decoded. `natural` is given the picture's own
// size, turned as its data says. A null image, and the reason in `failure`, when the bytes are no
// readable image, when the decode takes more of its thread's time than `budget`, or when the decodes
// are stopped.
QImage image(const QByteArray& data, int largestSide, QString* failure = nullptr, QSize* natural = nullptr,
             std::chrono::milliseconds budget = PictureDecodes::budget);

} // namespace SelfContainedSvg

} // namespace tessarune
