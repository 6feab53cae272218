#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tessarune::test {

// Streams whose reader takes nothing until the test lets them go, as a program's standard error can
// be. The writing end stays in blocking mode, as a shell or a session hands it over; the test reads
// the other end without blocking, what it has read kept in `read()`.
class HeldStream {
public:
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;
    virtual ~HeldStream() {
        ::close(m_read);
        ::close(m_write);
    }

    bool made() const { return m_read >= 0 && m_write >= 0; }
    int writeEnd() const { return m_write; }
    bool writeEndBlocks() const { return (::fcntl(m_write, F_GETFL) & O_NONBLOCK) == 0; }

    // Everything read from the stream until now (a pipe's filler left out); reads what waits.
    std::string read() {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(m_read, buffer, sizeof(buffer))) > 0) {
            const std::size_t skip = std::min(m_filler, std::size_t(count));
            m_filler -= skip;
            m_text.append(buffer + skip, std::size_t(count) - skip);
        }
        return m_text;
    }
    // Reads until `text` has come; false when it did not within the ceiling.
    bool readUntil(const std::string& text, std::chrono::milliseconds ceiling = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + ceiling;
        while (read().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            pollfd entry{m_read, POLLIN, 0};
            ::poll(&entry, 1, 100);
        }
        return true;
    }

protected:
    HeldStream() = default;

    int m_read = -1;
    int m_write = -1;
    std::size_t m_filler = 0;

private:
    std::string m_text;
};

// A pipe filled to the brim that nobody reads until the test does: a stuck session log.
class FullPipe : public HeldStream {
public:
    FullPipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        m_read = ends[0];
        m_write = ends[1];
        ::fcntl(m_write, F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, 'x');
        ssize_t count = 0;
        while ((count = ::write(m_write, chunk.data(), chunk.size())) > 0) {
            m_filler += std::size_t(count);
        }
        ::fcntl(m_write, F_SETFL, 0);
        ::fcntl(m_read, F_SETFL, O_NONBLOCK);
    }
};

// A named pipe the test reads, whose reader may go away (`readerGoes`, as `head` that had its lines or
// a pager quit does) and a new one come later (`readerComes`). While nobody reads it, a write to it
// fails (EPIPE, and SIGPIPE unless the writer keeps it off).
class NamedPipe : public HeldStream {
public:
    NamedPipe() {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/named-pipe-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            return;
        }
        m_folder = folder;
        m_path = folder + "/stream";
        if (::mkfifo(m_path.c_str(), 0600) != 0) {
            return;
        }
        m_read = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_write = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    ~NamedPipe() override {
        ::unlink(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }

    void readerGoes() {
        read();
        ::close(m_read);
        m_read = -1;
    }
    bool readerComes() {
        m_read = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return m_read >= 0;
    }

private:
    std::string m_folder;
    std::string m_path;
};

// A terminal, as a program is started from: its output paused with Ctrl+S and resumed with Ctrl+Q,
// typed on its keyboard side (IXON). Bytes pass as written, no line feed made into two.
class PausableTerminal : public HeldStream {
public:
    PausableTerminal() {
        m_read = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_read < 0 || ::grantpt(m_read) != 0 || ::unlockpt(m_read) != 0) {
            return;
        }
        m_name = ::ptsname(m_read);
        m_write = ::open(m_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        ::tcgetattr(m_write, &mode);
        ::cfmakeraw(&mode);
        mode.c_iflag |= IXON;
        ::tcsetattr(m_write, TCSANOW, &mode);
        ::fcntl(m_read, F_SETFL, O_NONBLOCK);
    }

    // Ctrl+S, then until a write on the terminal is refused for it: its output is paused.
    bool pause(std::chrono::milliseconds ceiling = std::chrono::seconds(60)) {
        type('\x13');
        const int probe = ::open(m_name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const auto deadline = std::chrono::steady_clock::now() + ceiling;
        bool paused = false;
        while (!paused && std::chrono::steady_clock::now() < deadline) {
            read(); // what came before the pause
            paused = ::write(probe, "\r", 1) < 0 && errno == EAGAIN;
            if (!paused) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ::close(probe);
        return paused;
    }
    void resume() { type('\x11'); }

private:
    void type(char key) { [[maybe_unused]] const ssize_t typed = ::write(m_read, &key, 1); }

    std::string m_name;
};

} // namespace tessarune::test
