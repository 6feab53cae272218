#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessarune {

// Writes lines to a stream on a thread of its own, so that a reader that takes nothing (a terminal
// paused with Ctrl+S, a pipe nobody empties) never holds the thread that logs. The queue is bounded:
// a line that does not fit is dropped and counted, and the count is written as a line of its own
// (`dropNote`) where the gap is, once the stream takes bytes again. A line the stream refuses (a pipe
// whose reader has gone) is lost and counted the same way; no write raises SIGPIPE.
//
// The stream is written through a description of its own where one can be had: a pipe or a
// terminal is opened again without blocking (the terminal's other users keep theirs as it was), a
// socket is sent to without waiting, a file is written as it is. Any other stream is written with a
// plain write on the writer's thread, which may then wait; the callers never do.
class LogWriter {
public:
    using DropNote = std::function<std::string(std::uint64_t dropped)>;

    // `fd` stays the caller's; the writer works on a duplicate of it.
    LogWriter(int fd, std::size_t queueBytes, DropNote dropNote);
    // Stops the thread without waiting for the stream: what is still queued is lost.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Queues `line` (its own line feed included) and returns at once.
    void write(std::string line);
    // Waits until everything queued so far has been written, at most `limit`; false when the stream
    // did not take it all in time.
    bool flush(std::chrono::milliseconds limit);
    // Lines dropped since the writer was made.
    std::uint64_t dropped() const;

    // One attempt to write `bytes` that never waits: async-signal-safe, for a process about to end.
    // It may cut into a line the thread is writing. Nothing is tried on a stream that would block.
    void writeAtOnce(const char* bytes, std::size_t size) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tessarune
