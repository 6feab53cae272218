#include "Utilities/PictureDecodes.hpp"

#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>

#include <time.h>

namespace tessarune::PictureDecodes {

namespace {

std::atomic<bool> stopping{false};

// The one turn of the large decodes, and the stop that lets their waiters go.
std::mutex turnMutex;
std::condition_variable turnFree;
bool turnTaken = false;
int waiting = 0;

// Set while a decode runs on the pool, where it gives up rather than wait for the turn.
thread_local bool mayGiveUp = false;
thread_local bool gaveUp = false;

// Never destroyed: a destructor would wait for a decode the quit has left behind.
QThreadPool* madePool(int threads, const QString& name) {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(threads);
    // Decodes come in bursts (a window opening): their threads need not wait half a minute for more.
    made->setExpiryTimeout(2000);
    made->setObjectName(name);
    return made;
}

QThreadPool& pool() {
    static QThreadPool* const decodes = madePool(decodeThreads, QStringLiteral("picture decodes"));
    return *decodes;
}

// The large decodes that found the turn taken, in the order they came.
QThreadPool& lane() {
    static QThreadPool* const large = madePool(1, QStringLiteral("large picture decodes"));
    return *large;
}

// The most the application object's end waits for the decodes, as the program's quit does.
constexpr std::chrono::seconds endBound{1};

// As the application object goes (if the program's quit has not done it before), the decodes stop
// and their threads end while the toolkit is still there to free what each made for itself: one that
// drew an SVG's text holds a font cache of its own. A thread left idle would end later, on its expiry,
// in the middle of the exit handlers that tear that down, and leave its cache behind. A decode that
// does not end within the bound is left behind as the quit leaves it.
void stopAndEnd() {
    stopAndWait(endBound);
}

void stopAtTheEnd() {
    allowAgain();
    QImageReader::setAllocationLimit(int(mostHeldBytes / (1024 * 1024)));
    qAddPostRoutine(&stopAndEnd);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(stopAtTheEnd)

std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

qint64 statedBytes(const QSize& size, int bitsPerPixel) {
    if (size.width() <= 0 || size.height() <= 0) {
        return 0;
    }
    const qint64 bytesPerPixel = std::max<qint64>(4, (qint64(std::max(0, bitsPerPixel)) + 7) / 8);
    qint64 bytes = 0;
    if (qMulOverflow(qint64(size.width()), qint64(size.height()), &bytes) || qMulOverflow(bytes, bytesPerPixel, &bytes)) {
        return std::numeric_limits<qint64>::max();
    }
    return bytes;
}

void detail::schedule(std::function<void()> attempt) {
    pool().start([attempt = std::move(attempt)]() mutable {
        mayGiveUp = true;
        gaveUp = false;
        attempt();
        const bool again = gaveUp;
        mayGiveUp = false;
        gaveUp = false;
        if (again) {
            lane().start(std::move(attempt));
        }
    });
}

bool gaveUpTurn() {
    return gaveUp;
}

bool waitForDone(std::chrono::milliseconds bound) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    const auto left = [&] {
        return int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    // The pool first: an attempt it gives up goes to the lane before it ends. Done, each pool has
    // also ended its threads.
    return pool().waitForDone(left()) && lane().waitForDone(left());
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

bool stopAndWait(std::chrono::milliseconds bound) {
    stop();
    return waitForDone(bound);
}

int waitingForTurn() {
    std::lock_guard lock(turnMutex);
    return waiting;
}

LargeDecodeTurn::LargeDecodeTurn() {
    std::unique_lock lock(turnMutex);
    if (mayGiveUp && (turnTaken || gaveUp)) {
        gaveUp = true;
        return;
    }
    ++waiting;
    turnFree.wait(lock, [] { return !turnTaken || stopping; });
    --waiting;
    m_granted = !stopping;
    if (m_granted) {
        turnTaken = true;
    }
}

LargeDecodeTurn::~LargeDecodeTurn() {
    if (!m_granted) {
        return;
    }
    {
        std::lock_guard lock(turnMutex);
        turnTaken = false;
    }
    turnFree.notify_one();
}

StoppableBuffer::StoppableBuffer(std::chrono::milliseconds budget)
    : m_started(threadTime())
    , m_budget(budget) {}

bool StoppableBuffer::open(OpenMode mode) {
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

qint64 StoppableBuffer::readData(char* data, qint64 maxSize) {
    if (stopped()) {
        return -1;
    }
    if (threadTime() - m_started > m_budget) {
        m_overran = true;
        return -1;
    }
    const qint64 at = pos();
    qint64 count = std::min(maxSize, qint64(m_data.size()) - at);
    if (m_mostPerRead > 0) {
        count = std::min(count, m_mostPerRead);
    }
    if (count <= 0) {
        return 0;
    }
    std::memcpy(data, m_data.constData() + at, size_t(count));
    return count;
}

} // namespace tessarune::PictureDecodes
