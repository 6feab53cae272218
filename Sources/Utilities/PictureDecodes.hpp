#pragma once

#include <QByteArray>
#include <QFuture>
#include <QIODevice>
#include <QPromise>
#include <QSize>
#include <QtGlobal>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace tessarune {

// What bounds the decoding of a raster picture, which runs on threads of its own (see run()). A file's
// header states its size; a small file can state billions of pixels, and the decoder does the work
// (and, for a format that cannot decode at a smaller size, takes the memory) that the header states,
// whatever size is asked for. So a picture is refused before its first row when its header states
// more than these bounds (BoundedDecode::cost() counts it). A header can also state little and cost much (a stream that inflates far
// past its rows, a scan repeated thousands of times): each decode has a budget of its own thread's
// time, and ends at its next read once that is spent or once the decodes are stopped, which comes
// as the program ends. Any thread.
namespace PictureDecodes {

// The most a picture may take decoded at the size its header states: width x height x the bytes of
// a pixel, never fewer than four (drawn, every picture becomes 32-bit pixels).
constexpr qint64 mostStatedBytes = qint64(256) * 1024 * 1024;
// The most a decode may hold at once as it decodes at the size asked: the pixels it decodes (the
// whole picture in every format but JPEG, whose decoder puts a picture out at the smallest of its
// scales that is still as large as asked) and what the decoder keeps besides (the coefficients of a
// JPEG whose scans do not each cover every component, whatever the size asked). Decodes holding more
// than mostBytesWithoutTurn take turns, one at a time; small ones (an application's icon) decode side
// by side. The image reader's own allocation limit is this bound too, so that a decode nested in
// another (the picture an ICO holds, one inside an SVG) is held by it as well.
constexpr qint64 mostHeldBytes = qint64(64) * 1024 * 1024;
constexpr qint64 mostBytesWithoutTurn = qint64(4) * 1024 * 1024;
// The time of its own thread that one decode may take.
constexpr std::chrono::milliseconds budget{3000};
// The threads of run()'s pool, whatever the number of processors.
constexpr int decodeThreads = 2;

// What a picture of `size` with pixels of `bitsPerPixel` bits states it takes decoded; counted
// without overflow (the most a qint64 holds when it would not fit).
qint64 statedBytes(const QSize& size, int bitsPerPixel);

// The time the calling thread has spent so far.
std::chrono::nanoseconds threadTime();

namespace detail {
void schedule(std::function<void()> attempt);
} // namespace detail

// Whether the decode run() runs on this thread gave up waiting for the turn of the large decodes:
// it runs again where it may wait, and what it makes meanwhile is thrown away.
bool gaveUpTurn();

// Runs `decode` (which reads and decodes pictures) off the calling thread, on threads apart from the
// toolkit's global pool, whose threads the toolkit's own painting and scaling wait for: a pool of
// two. A decode there that would wait for the turn of the large decodes gives its attempt up instead
// and runs again from the start on the lane of large decodes, one thread where they wait for the
// turn in order: so the pool's threads never wait for a turn, and a small picture never waits behind
// a large one, whatever the number of processors. `decode` may run twice, so it changes nothing
// outside what it returns.
template <class Decode>
QFuture<std::invoke_result_t<Decode&>> run(Decode decode) {
    using Result = std::invoke_result_t<Decode&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    detail::schedule([promise, decode = std::move(decode)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                decode();
                if (gaveUpTurn()) {
                    return;
                }
            } else {
                Result result = decode();
                if (gaveUpTurn()) {
                    return;
                }
                promise->addResult(std::move(result));
            }
        } catch (...) {
            if (gaveUpTurn()) {
                return;
            }
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Waits at most `bound` for every decode run() has started, then ends the idle threads; false when a
// decode is still under way then.
bool waitForDone(std::chrono::milliseconds bound);

// Decodes under way end at their next read, waiting ones give up their turn, and new ones are refused.
void stop();
bool stopped();
// Decodes run again (a new application object).
void allowAgain();
// Stops the decodes and waits for them at most `bound`; false when a decode is still under way then
// (it is left behind: nothing waits for it afterwards).
bool stopAndWait(std::chrono::milliseconds bound);

// How many decodes wait for their turn now.
int waitingForTurn();

// One turn of the large decodes (those holding more than mostBytesWithoutTurn); waits for it unless
// stopped meanwhile, or, in a decode on run()'s pool, gives the attempt up when another has the turn
// (see gaveUpTurn()).
class LargeDecodeTurn {
public:
    LargeDecodeTurn();
    ~LargeDecodeTurn();
    LargeDecodeTurn(const LargeDecodeTurn&) = delete;
    LargeDecodeTurn& operator=(const LargeDecodeTurn&) = delete;

    // False when the stop came first or the attempt was given up: nothing may be decoded then.
    bool granted() const { return m_granted; }

private:
    bool m_granted = false;
};

// Picture data in memory for one decode: it reads as ended once the decodes are stopped or once the
// thread that reads it has spent `budget` since it was made. Made on the thread that decodes. Not a
// QBuffer: a reader that meets one takes its bytes straight from memory, never through its reads.
class StoppableBuffer : public QIODevice {
public:
    explicit StoppableBuffer(std::chrono::milliseconds budget = PictureDecodes::budget);

    void setData(const QByteArray& data) { m_data = data; }
    const QByteArray& data() const { return m_data; }
    // Opened unbuffered, whatever `mode` says: every read meets the stop.
    bool open(OpenMode mode) override;
    qint64 size() const override { return m_data.size(); }

    // Reads give at most this many bytes each, so that a decoder that does much with few bytes
    // meets the stop often; only for a reader that takes what a read gives and asks again.
    void setMostPerRead(qint64 bytes) { m_mostPerRead = bytes; }
    // Whether the budget ended the reading.
    bool overran() const { return m_overran; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    std::chrono::nanoseconds m_started;
    std::chrono::milliseconds m_budget;
    qint64 m_mostPerRead = 0;
    bool m_overran = false;
};

} // namespace PictureDecodes

} // namespace tessarune
