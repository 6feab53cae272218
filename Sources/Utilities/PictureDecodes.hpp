#pragma once

#include <QBuffer>
#include <QSize>
#include <QtGlobal>

namespace tessarune {

// What bounds the decoding of a raster picture, which runs on the global thread pool. A file's header
// states its size; a small file can state billions of pixels, and the decoder does the work (and, for
// a format that cannot decode at a smaller size, takes the memory) that the header states, whatever
// size is asked for. So a picture is refused before its first row when its header states more than
// these bounds, and decodes check a stop that is set as the application object goes: the pool is
// waited for there, and a decode under way ends at its next read of the data. Any thread.
namespace PictureDecodes {

// The most a picture may take decoded at the size its header states: width x height x the bytes of
// a pixel, never fewer than four (drawn, every picture becomes 32-bit pixels).
constexpr qint64 mostStatedBytes = qint64(256) * 1024 * 1024;
// The same for a format that is decoded whole whatever size is asked (every one but JPEG: PNG, GIF,
// BMP, PPM, XPM and the like): it takes that memory. Such decodes take turns, one at a time, but for
// small ones (an application's icon), which decode side by side.
constexpr qint64 mostWholeBytes = qint64(64) * 1024 * 1024;
constexpr qint64 mostBytesWithoutTurn = qint64(4) * 1024 * 1024;

// What a picture of `size` with pixels of `bitsPerPixel` bits states it takes decoded.
qint64 statedBytes(const QSize& size, int bitsPerPixel);

// Decodes under way end at their next read, waiting ones give up their turn, and new ones are refused.
void stop();
bool stopped();
// Decodes run again (a new application object).
void allowAgain();

// How many decodes wait for their turn now.
int waitingForTurn();

// One turn of the decodes that take their whole stated size; waits for it unless stopped meanwhile.
class WholeDecodeTurn {
public:
    WholeDecodeTurn();
    ~WholeDecodeTurn();
    WholeDecodeTurn(const WholeDecodeTurn&) = delete;
    WholeDecodeTurn& operator=(const WholeDecodeTurn&) = delete;

    // False when the stop came first: nothing may be decoded then.
    bool granted() const { return m_granted; }

private:
    bool m_granted = false;
};

// Picture data in memory that reads as ended once the decodes are stopped.
class StoppableBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
};

} // namespace PictureDecodes

} // namespace tessarune
