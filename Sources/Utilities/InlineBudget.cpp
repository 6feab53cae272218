/*
 * Tracks three separate limits while a document's pictures are handled: thread time since
 * construction, decoded bytes, and the summed cost of pictures kept undecoded.
 */
#include "Utilities/InlineBudget.hpp"

#include "Utilities/PictureDecodes.hpp"

#include <algorithm>

namespace tessarune {

InlineBudget::InlineBudget(std::chrono::milliseconds time)
    : m_time(time)
    , m_started(PictureDecodes::threadTime()) {}

std::chrono::milliseconds InlineBudget::left() const {
    // Whole milliseconds only: 1.9 ms spent counts as 1.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(PictureDecodes::threadTime() - m_started);
    return std::max(std::chrono::milliseconds(0), m_time - spent);
}

bool InlineBudget::take(qint64 bytes) {
    if (bytes > m_bytesLeft) {
        return false;
    }
    m_bytesLeft -= bytes;
    return true;
}

bool InlineBudget::keepAsItStands(std::chrono::nanoseconds cost) {
    // With 15 ms kept, a 5 ms picture is refused, but a later 4 ms one fits.
    if (m_keptCost + cost >= cheapDecodes) {
        return false;
    }
    m_keptCost += cost;
    return true;
}

} // namespace tessarune
