#pragma once

#include <QByteArray>
#include <QImage>

namespace tessarune {

// The toolkit's readers keep more of a file than its pixels, much of it as they are first asked for
// the picture's size, before any bound is counted: a PNG reader inflates every text (up to 8 MB each,
// a thousand of them) and its colour profile, copies its other texts and palettes, and the decoded
// picture keeps every text again; a JPEG reader keeps its comments (as texts of the picture) and
// colour profile. An icon is its pixels: the rest is left out before a reader sees the data, so that
// what a decode holds is what its header states. Any thread.
namespace PlainPicture {

// `data` of `format` (as the image reader names formats) as its reader is given it. A PNG keeps its
// critical chunks and, of the ancillary ones, only those its reader reads at a fixed size
// (transparency, gamma, chromaticities, sRGB, pixel size and offset); its chunks are walked by their
// own lengths up to the end chunk, and where the data stops being a whole chunk the rest is left out
// (the reader would meet the end of the data within it), but for an end chunk cut short in its CRC,
// which the reader forgives. A JPEG loses its comments, its colour profile and every APP1 segment
// but the first, the one its orientation is read from. Other formats stand as they are. The same
// array when nothing is left out.
QByteArray of(const QByteArray& data, const QByteArray& format);

// `image` without the texts its reader set (an ICO's reader marks its pictures with one): its pixels
// copied into a picture of their own when it has any; a null image when that copy cannot be made.
QImage withoutText(QImage image);

} // namespace PlainPicture

} // namespace tessarune
