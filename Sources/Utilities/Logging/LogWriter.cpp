#include "Utilities/Logging/LogWriter.hpp"

#include "Utilities/Logging/WriteWithoutSigpipe.hpp"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarune {

namespace {

enum class Way {
    nonBlocking, // a pipe or a terminal, opened again without blocking
    socket,      // sent to without waiting
    file,        // a file, or what never blocks
    blocking,    // a plain write on the writer's thread
};

// How long a wait for the stream to take bytes lasts before the thread looks whether it is stopped.
constexpr int pollSliceMs = 250;

struct Description {
    int fd = -1;
    Way way = Way::blocking;
};

Description describe(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return {};
    }
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
        // A description of its own: O_NONBLOCK on the one the terminal's other users share would
        // change their reads and writes too.
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (own >= 0) {
            return {own, Way::nonBlocking};
        }
    }
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return {};
    }
    if (S_ISSOCK(info.st_mode)) {
        return {copy, Way::socket};
    }
    return {copy, S_ISREG(info.st_mode) ? Way::file : Way::blocking};
}

ssize_t writeOnce(const Description& to, const char* bytes, std::size_t size) {
    if (to.way == Way::socket) {
        return ::send(to.fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    return writeWithoutSigpipe(to.fd, bytes, size);
}

} // namespace

struct LogWriter::State {
    Description stream;
    std::size_t capacity = 0;
    DropNote dropNote;

    std::mutex mutex;
    std::condition_variable queued;  // to the thread: a line, or the stop
    std::condition_variable written; // to a flush
    // A line, or the note of `noteOf` lines dropped before it (a note that cannot be written is no
    // dropped line: its lines are told by the next one).
    struct Entry {
        std::string text;
        std::uint64_t noteOf = 0;
    };
    std::deque<Entry> lines;
    std::size_t queuedBytes = 0;
    std::uint64_t gap = 0; // dropped since the last note
    std::uint64_t droppedTotal = 0;
    std::uint64_t enqueued = 0; // lines handed to the thread, notes included
    std::uint64_t done = 0;     // of them, written or given up
    std::atomic<bool> stopping{false};

    // Called with the mutex held.
    void enqueue(std::string line, std::uint64_t noteOf = 0) {
        queuedBytes += line.size();
        lines.push_back({std::move(line), noteOf});
        ++enqueued;
        queued.notify_one();
    }
    void noteTheGap() {
        if (gap > 0 && dropNote) {
            enqueue(dropNote(gap), gap);
        }
        gap = 0;
    }

    // Writes the whole line; false when the stream is broken or the writer stops first.
    bool writeAll(const std::string& line) {
        std::size_t at = 0;
        int refusedWhenReady = 0;
        while (at < line.size()) {
            const ssize_t count = writeOnce(stream, line.data() + at, line.size() - at);
            if (count > 0) {
                at += std::size_t(count);
                refusedWhenReady = 0;
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (stopping.load()) {
                    return false;
                }
                pollfd entry{stream.fd, POLLOUT, 0};
                if (::poll(&entry, 1, pollSliceMs) > 0 && ++refusedWhenReady > 3) {
                    // Said ready, then refused again: no spinning on a stream that keeps doing so.
                    ::poll(nullptr, 0, 10);
                }
                continue;
            }
            return false; // a stream gone or broken (a pipe whose reader has gone) loses the line
        }
        return true;
    }

    void run() {
        for (;;) {
            Entry line;
            {
                std::unique_lock lock(mutex);
                queued.wait(lock, [this] { return stopping.load() || !lines.empty(); });
                if (stopping.load()) {
                    break;
                }
                line = std::move(lines.front());
                lines.pop_front();
                queuedBytes -= line.text.size();
            }
            const bool taken = writeAll(line.text);
            std::lock_guard lock(mutex);
            ++done;
            if (!taken && !stopping.load()) {
                if (line.noteOf > 0) {
                    gap += line.noteOf;
                } else {
                    ++gap; // lost as one that did not fit is
                    ++droppedTotal;
                }
            }
            if (taken && lines.empty()) {
                noteTheGap(); // the stream takes bytes again
            }
            written.notify_all();
        }
        ::close(stream.fd);
    }
};

LogWriter::LogWriter(int fd, std::size_t queueBytes, DropNote dropNote)
    : m_state(std::make_shared<State>()) {
    m_state->stream = describe(fd);
    m_state->capacity = queueBytes;
    m_state->dropNote = std::move(dropNote);
    if (m_state->stream.fd < 0) {
        return; // nothing to write to: every line is dropped
    }
    // Detached: a thread held in a plain write is never waited for.
    std::thread([state = m_state] { state->run(); }).detach();
}

LogWriter::~LogWriter() {
    std::lock_guard lock(m_state->mutex);
    m_state->stopping.store(true);
    m_state->queued.notify_all();
}

void LogWriter::write(std::string line) {
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    if (state.stream.fd < 0 || state.queuedBytes + line.size() > state.capacity) {
        ++state.gap;
        ++state.droppedTotal;
        return;
    }
    state.noteTheGap();
    state.enqueue(std::move(line));
}

bool LogWriter::flush(std::chrono::milliseconds limit) {
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    const std::uint64_t target = state.enqueued;
    return state.written.wait_for(lock, limit, [&] { return state.done >= target; });
}

std::uint64_t LogWriter::dropped() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->droppedTotal;
}

void LogWriter::writeAtOnce(const char* bytes, std::size_t size) const {
    const Description& stream = m_state->stream;
    if (stream.fd < 0 || stream.way == Way::blocking) {
        return;
    }
    [[maybe_unused]] const ssize_t count = writeOnce(stream, bytes, size);
}

} // namespace tessarune
