#pragma once

#include <QtGlobal>

#include <chrono>

namespace tessarune {

// What the pictures held inline by one SVG document (and the documents inside it) may take as the
// document is filtered: the time of the filtering thread that their decodes take together, the
// decoded bytes they keep, and what those kept as their own bytes cost the renderer, which decodes
// them all again as it reads the document. One document's, on the thread that filters it.
class InlineBudget {
public:
    // The pictures are kept as their own bytes while their decodes took less of the thread's time
    // than this together; the others are written back decoded, so that parsing the document, which
    // decodes them all, never costs much more than this and the pixels kept.
    static constexpr std::chrono::milliseconds cheapDecodes{20};
    // What they may keep decoded together: four of the largest kept.
    static constexpr qint64 mostBytes = qint64(16) * 1024 * 1024;

    // `time`: the time of the calling thread that the decodes may take together.
    explicit InlineBudget(std::chrono::milliseconds time);

    std::chrono::milliseconds left() const;

    // Takes `bytes` from what is left; false, taking nothing, when they do not fit.
    bool take(qint64 bytes);

    // Whether a picture whose decode took `cost` may stay as its own bytes: while those that do cost
    // less than cheapDecodes together (taken from it then).
    bool keepAsItStands(std::chrono::nanoseconds cost);

private:
    std::chrono::milliseconds m_time;
    std::chrono::nanoseconds m_started;
    qint64 m_bytesLeft = mostBytes;
    std::chrono::nanoseconds m_keptCost{0};
};

} // namespace tessarune
