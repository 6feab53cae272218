#include "Utilities/PictureDecodes.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tessarune::PictureDecodes {

namespace {

std::atomic<bool> stopping{false};

// The one turn of whole decodes, and the stop that lets their waiters go.
std::mutex turnMutex;
std::condition_variable turnFree;
bool turnTaken = false;
int waiting = 0;

// The global pool is waited for as the application object goes, after its post routines: the stop
// comes first, so that the wait is for decodes that end at their next read.
void stopAtTheEnd() {
    allowAgain();
    qAddPostRoutine(&stop);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(stopAtTheEnd)

qint64 statedBytes(const QSize& size, int bitsPerPixel) {
    if (size.width() <= 0 || size.height() <= 0) {
        return 0;
    }
    const qint64 bytesPerPixel = std::max<qint64>(4, (qint64(bitsPerPixel) + 7) / 8);
    return qint64(size.width()) * qint64(size.height()) * bytesPerPixel;
}

void stop() {
    {
        std::lock_guard lock(turnMutex);
        stopping = true;
    }
    turnFree.notify_all();
}

bool stopped() {
    return stopping;
}

void allowAgain() {
    stopping = false;
}

int waitingForTurn() {
    std::lock_guard lock(turnMutex);
    return waiting;
}

WholeDecodeTurn::WholeDecodeTurn() {
    std::unique_lock lock(turnMutex);
    ++waiting;
    turnFree.wait(lock, [] { return !turnTaken || stopping; });
    --waiting;
    m_granted = !stopping;
    if (m_granted) {
        turnTaken = true;
    }
}

WholeDecodeTurn::~WholeDecodeTurn() {
    if (!m_granted) {
        return;
    }
    {
        std::lock_guard lock(turnMutex);
        turnTaken = false;
    }
    turnFree.notify_one();
}

qint64 StoppableBuffer::readData(char* data, qint64 maxSize) {
    if (stopped()) {
        return -1;
    }
    return QBuffer::readData(data, maxSize);
}

} // namespace tessarune::PictureDecodes
